// The process-wide state of the library.
//
// Every exported function takes GlobalLock() and then works on Session();
// nothing is kept per caller or per thread.
#ifndef KOLVARIN_FRAME_SESSION_H_
#define KOLVARIN_FRAME_SESSION_H_

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "frame/error.h"
#include "frame/observers.h"
#include "frame/point_list.h"
#include "frame/settings.h"
#include "kolvarin.h"

namespace kolvarin {

struct LastError {
  int code = 0;
  char message[kLastErrorMessageSize] = {};
};

constexpr int kUsableNWInfosMax = 100;
constexpr int kGeoItemsMax = 10000;

struct SessionState {
  SessionState();

  // Identity and endpoint of the distance service.
  Environ distance_environ{};
  std::array<NWInfo, kUsableNWInfosMax> usable_nwinfos{};
  int usable_nwinfos_count = 0;

  // The caller's locations; results may overwrite them in place.
  std::vector<Loc> locs;
  Environ response_environ{};
  Param param{};
  std::vector<Loc> request_locs;

  // Results of the last calculating operation.
  PointList pnts;
  std::vector<Rn> rns;
  std::vector<Trd> trds;
  NWInfo nwinfo{};  // present when Folder is not empty
  std::vector<std::vector<Trd>> trd_lists;

  CAParam ca_param{};
  CA2Param ca2_param{};
  CA3Param ca3_param{};
  COWParam cow_param{};
  COW2Param cow2_param{};
  COW3Param cow3_param{};
  COW4Param cow4_param{};
  CRParam cr_param{};
  CSLParam csl_param{};

  // Geocoding side.
  Environ geo_environ{};
  GeoParam geo_param{};
  std::vector<GeoItem> geo_items;  // at most kGeoItemsMax
  GeoInfo geo_info{};              // present when Folder is not empty

  std::vector<GeoLoc> geo_locs;
  std::vector<GeoLoc> request_geo_locs;

  ProxySettings proxy;
  Timeouts timeouts;
  ExchangeLimits limits;
  ConnectionFeatures features;
  ExchangeObservers observers;
  int transport_status = 0;
  LastError last_error;
};

// The one state of the process, with the defaults of a fresh load.
SessionState& Session();

// The lock every exported function holds while it runs.  Recursive, so that a
// message-box handler may call the library again.
std::recursive_mutex& GlobalLock();

// The default administration endpoint (WSURL of a fresh load).
extern const char kDefaultAdminUrl[];

// Frees the storage of every list of the session.  Runs at unload.
void FreeSessionLists();

}  // namespace kolvarin

#endif  // KOLVARIN_FRAME_SESSION_H_
