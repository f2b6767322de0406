// The identity, the generic parameters, the location list and the result
// lists of the distance service, as the exported accessors see them.
// Every function reports its own failures in the last-error store.
#ifndef KOLVARIN_DISTANCE_LISTS_H_
#define KOLVARIN_DISTANCE_LISTS_H_

#include <string>

#include "kolvarin.h"

namespace kolvarin::distance {

int GetEnviron(Environ* out);
int SetEnviron(Environ* in);
int GetParam(Param* out);
int SetParam(Param* in);

int GetLocsCount();
int GetLocs(Loc* out);
int SetLocs(Loc* in, int n);
int ClearLocs();
int GetLoc(Loc* out, int index);
int AddLoc(Loc* in);

int GetPntsCount();
int GetPnts(Pnt* out);
int GetPnt(Pnt* out, int index);
int GetRnsCount();
int GetRns(Rn* out);
int GetRn(Rn* out, int index);
int GetTrdsCount();
int GetTrds(Trd* out);
int GetTrd(Trd* out, int index);
int GetNWInfo(NWInfo* out);

// Empties the results of the last calculation before the next one: the
// working copies, the point, node and toll lists, the per-destination toll
// lists, and NWInfo and GeoInfo (their first byte, so they count as absent).
void ClearResults();

// Writes the locations (the geocoded destinations) as a request sends them,
// from a working copy of the list made by the copy rule.
void WriteRequestLocs(std::string* body);
void WriteRequestGeoLocs(std::string* body);

int GetGeoLocsCount();
int GetGeoLocs(GeoLoc* out);
int SetGeoLocs(GeoLoc* in, int n);
int ClearGeoLocs();
int GetGeoLoc(GeoLoc* out, int index);
int AddGeoLoc(GeoLoc* in);

}  // namespace kolvarin::distance

#endif  // KOLVARIN_DISTANCE_LISTS_H_
