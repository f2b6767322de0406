#include "xml/parser_memory.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <pugixml.hpp>
#include <unordered_map>
#include <vector>

namespace kolvarin::xml {
namespace {

// Every block carries its size in front of the memory the parser sees; the
// header keeps the malloc alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t);

struct KeptBlocks {
  std::mutex mutex;
  std::unordered_map<std::size_t, std::vector<void*>> by_size;  // whole blocks
  std::size_t bytes = 0;
  bool released = false;
};

KeptBlocks& Kept() {
  // Made at load by InstallParserMemory, so that it lives until after
  // unload has released its blocks; no document outlives a call.
  static KeptBlocks kept;
  return kept;
}

void* Allocate(std::size_t size) {
  KeptBlocks& kept = Kept();
  {
    std::lock_guard<std::mutex> lock(kept.mutex);
    auto it = kept.by_size.find(size);
    if (it != kept.by_size.end() && !it->second.empty()) {
      void* block = it->second.back();
      it->second.pop_back();
      kept.bytes -= size;
      return static_cast<char*>(block) + kHeader;
    }
  }
  if (size > static_cast<std::size_t>(-1) - kHeader) return nullptr;
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  return static_cast<char*>(block) + kHeader;
}

void Deallocate(void* memory) {
  if (memory == nullptr) return;
  void* block = static_cast<char*>(memory) - kHeader;
  std::size_t size = *static_cast<std::size_t*>(block);
  KeptBlocks& kept = Kept();
  {
    std::lock_guard<std::mutex> lock(kept.mutex);
    if (!kept.released && size <= kParserMemoryKeptMax - kept.bytes) {
      try {
        kept.by_size[size].push_back(block);
        kept.bytes += size;
        return;
      } catch (const std::bad_alloc&) {
        // No room to note it: it goes back below.
      }
    }
  }
  std::free(block);
}

}  // namespace

void InstallParserMemory() {
  Kept();
  pugi::set_memory_management_functions(Allocate, Deallocate);
}

void ReleaseParserMemory() {
  KeptBlocks& kept = Kept();
  std::unordered_map<std::size_t, std::vector<void*>> blocks;
  {
    std::lock_guard<std::mutex> lock(kept.mutex);
    kept.released = true;
    kept.bytes = 0;
    blocks.swap(kept.by_size);
  }
  for (auto& [size, list] : blocks) {
    for (void* block : list) std::free(block);
  }
}

std::size_t ParserMemoryKept() {
  KeptBlocks& kept = Kept();
  std::lock_guard<std::mutex> lock(kept.mutex);
  return kept.bytes;
}

}  // namespace kolvarin::xml
