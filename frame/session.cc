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

std::recursive_mutex& GlobalLock() {
  // Never destroyed: an export may still run while the process exits.
  static auto* lock = new std::recursive_mutex();
  return *lock;
}

}  // namespace kolvarin
