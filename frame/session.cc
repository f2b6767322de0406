#include "frame/session.h"

#include <cstring>

namespace kolvarin {

const char kDefaultAdminUrl[] = "http://127.0.0.1:33333/RVAdmin/Admin.asmx";

SessionState::SessionState() {
  std::strcpy(distance_environ.WSURL, kDefaultAdminUrl);
  std::strcpy(distance_environ.Host, "127.0.0.1");
  distance_environ.Port = 33333;
}

SessionState& Session() {
  static SessionState state;
  return state;
}

void FreeSessionLists() {
  SessionState& s = Session();
  // Clearing a list keeps its storage for the next list of the session; only
  // a swap with an empty list gives it back.
  std::vector<Loc>().swap(s.locs);
  std::vector<Loc>().swap(s.request_locs);
  s.pnts.Release();
  std::vector<Rn>().swap(s.rns);
  std::vector<Trd>().swap(s.trds);
  std::vector<std::vector<Trd>>().swap(s.trd_lists);
  std::vector<GeoItem>().swap(s.geo_items);
  std::vector<GeoLoc>().swap(s.geo_locs);
  std::vector<GeoLoc>().swap(s.request_geo_locs);
}

std::recursive_mutex& GlobalLock() {
  // Made during load (the load holds it), so it is destroyed after unload,
  // which holds it too.  A library that is unloaded and loaded again must
  // not leave one behind each time.
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace kolvarin
