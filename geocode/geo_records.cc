/*
 * Gives callers copies of the geocoding records in the session, the same ones GeoInvoke sends and
 * fills. The identity and parameters go through shared helpers, while the item table and the
 * description have checks of their own, whose order decides which failure code a caller sees.
 */
#include "geocode/geo_records.h"

#include <new>
#include <vector>

#include "frame/error.h"
#include "frame/session.h"
#include "records/list.h"

namespace kolvarin::geocode {

int GetGeoEnviron(Environ* out) {
  return records::GetRecord(Session().geo_environ, out, failure::kGetGeoEnviron);
}

int SetGeoEnviron(Environ* in) {
  return records::SetRecord(Session().geo_environ, in, failure::kSetGeoEnviron);
}

int GetGeoParam(GeoParam* out) {
  return records::GetRecord(Session().geo_param, out, failure::kGetGeoParam);
}

int SetGeoParam(GeoParam* in) {
  return records::SetRecord(Session().geo_param, in, failure::kSetGeoParam);
}

int GetGeoItemsCount() { return static_cast<int>(Session().geo_items.size()); }

int ClearGeoItems() {
  // Swapping with an empty temporary releases the storage, which clear() would keep.
  std::vector<GeoItem>().swap(Session().geo_items);
  return 1;
}

int GetGeoItem(GeoItem* out, int index) {
  std::vector<GeoItem>& items = Session().geo_items;
  // The index is checked before out, so an empty table reports kGetGeoItems even for a null out.
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) {
    SetLastError(failure::kGetGeoItems);
    return 0;
  }
  if (out == nullptr) {
    SetLastError(failure::kGetGeoItem);
    return 0;
  }
  records::Copy(out, &items[static_cast<std::size_t>(index)]);
  return 1;
}

int AddGeoItem(GeoItem* in) {
  std::vector<GeoItem>& items = Session().geo_items;
  // ReadAnswer cuts at the same limit, so neither path grows the table past kGeoItemsMax.
  if (items.size() >= static_cast<std::size_t>(kGeoItemsMax)) {
    SetLastError(failure::kAddGeoItem);
    return -1;
  }
  return records::Append(items, in, failure::kAddGeoItem);
}

int GetGeoInfo(GeoInfo* out) {
  if (out == nullptr) {
    SetLastError(failure::kGetGeoInfo);
    return 0;
  }
  SessionState& s = Session();
  // An empty Folder marks the description as absent, whatever Note and GeoID hold.
  if (s.geo_info.Folder[0] == '\0') {
    SetLastError(failure::kNoGeoInfo);
    return 0;
  }
  records::Copy(out, &s.geo_info);
  return 1;
}

int GetGeoItems(GeoItem* out) {
  std::vector<GeoItem>& items = Session().geo_items;
  if (out == nullptr) {
    SetLastError(failure::kGetGeoItems);
    return 0;
  }
  if (items.empty()) {
    SetLastError(failure::kNoGeoItem);
    return 0;
  }
  // out needs room for GetGeoItemsCount() records, since no capacity is passed to check against.
  for (std::size_t i = 0; i < items.size(); ++i) records::Copy(&out[i], &items[i]);
  return 1;
}

}  // namespace kolvarin::geocode
