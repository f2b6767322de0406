// The records of the generic geocoding command held in the session: the
// geocoding identity, its parameters, the item table and the data-set
// description.
#ifndef KOLVARIN_GEOCODE_GEO_RECORDS_H_
#define KOLVARIN_GEOCODE_GEO_RECORDS_H_

#include "kolvarin.h"

namespace kolvarin::geocode {

int GetGeoEnviron(Environ* out);
int SetGeoEnviron(Environ* in);
int GetGeoParam(GeoParam* out);
int SetGeoParam(GeoParam* in);
int GetGeoItemsCount();
int ClearGeoItems();
int GetGeoItem(GeoItem* out, int index);
int AddGeoItem(GeoItem* in);
int GetGeoInfo(GeoInfo* out);
int GetGeoItems(GeoItem* out);

}  // namespace kolvarin::geocode

#endif  // KOLVARIN_GEOCODE_GEO_RECORDS_H_
