// Readers of the geocoding records from response elements; each returns
// false when a child is missing (what was read before stays written).
#ifndef KOLVARIN_GEOCODE_GEO_XML_H_
#define KOLVARIN_GEOCODE_GEO_XML_H_

#include <pugixml.hpp>

#include "kolvarin.h"

namespace kolvarin::geocode {

bool ReadGeoItem(pugi::xml_node node, GeoItem* out);
// Folder, Note and GeoID.
bool ReadGeoInfo(pugi::xml_node node, GeoInfo* out);
bool ReadGeoAddressItem(pugi::xml_node node, GeoAddressItem* out);

}  // namespace kolvarin::geocode

#endif  // KOLVARIN_GEOCODE_GEO_XML_H_
