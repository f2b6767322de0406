// Load and unload of the library.
#include <mutex>

#include "distance/lists.h"
#include "frame/session.h"
#include "geocode/geo_records.h"
#include "platform/http.h"
#include "platform/settings_file.h"
#include "transport/configuration.h"
#include "xml/parser_memory.h"

namespace kolvarin {
namespace {

// Runs when the library is loaded, before any export can be called, and when
// it is unloaded.
struct Lifecycle {
  Lifecycle() {
    std::lock_guard<std::recursive_mutex> lock(GlobalLock());
    xml::InstallParserMemory();
    platform::InitializeHttp();
    transport::LoadConfiguration(platform::ModuleDirectory(), Session());
  }
  ~Lifecycle() {
    std::lock_guard<std::recursive_mutex> lock(GlobalLock());
    distance::ClearLocs();
    distance::ClearResults();
    geocode::ClearGeoItems();
    distance::ClearGeoLocs();
    xml::ReleaseParserMemory();
    platform::ReleaseBodyStorage();
  }
};

Lifecycle g_lifecycle;

}  // namespace
}  // namespace kolvarin
