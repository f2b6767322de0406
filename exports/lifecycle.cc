// Load and unload of the library: the one place that starts and stops every
// layer, in dependency order.
#include <mutex>

#include "frame/error.h"
#include "frame/observers.h"
#include "frame/session.h"
#include "frame/settings.h"
#include "platform/http.h"
#include "platform/settings_file.h"
#include "xml/parser_memory.h"

namespace kolvarin {
namespace {

// Runs when the library is loaded, before any export can be called, and when
// it is unloaded.
struct Lifecycle {
  Lifecycle() {
    std::lock_guard<std::recursive_mutex> lock(GlobalLock());
    PrepareFailureTexts();
    xml::InstallParserMemory();
    platform::InitializeHttp();
    settings::LoadConfiguration(platform::ModuleDirectory(), Session());
    StartBuiltInTrace();
  }
  ~Lifecycle() {
    std::lock_guard<std::recursive_mutex> lock(GlobalLock());
    StopBuiltInTrace();
    FreeSessionLists();
    xml::ReleaseParserMemory();
    platform::ShutdownHttp();
  }
};

Lifecycle g_lifecycle;

}  // namespace
}  // namespace kolvarin
