// The storage kept for answer bodies: one buffer, the largest offered up to
// kBodyStorageMax, handed to the next exchange.
#include "platform/body_storage.h"

#include <mutex>
#include <utility>

#include "platform/http.h"

namespace kolvarin::platform {
namespace {

struct BodyStorage {
  std::mutex mutex;
  std::string kept;
  bool released = false;
};

BodyStorage& Storage() {
  // Made at load by InitializeBodyStorage, so that it lives until after
  // unload has released it.
  static BodyStorage storage;
  return storage;
}

}  // namespace

void InitializeBodyStorage() { Storage(); }

std::string TakeBodyStorage() {
  BodyStorage& storage = Storage();
  std::string body;
  std::lock_guard<std::mutex> lock(storage.mutex);
  body.swap(storage.kept);
  body.clear();
  return body;
}

void KeepBodyStorage(std::string body) {
  if (body.capacity() > kBodyStorageMax) return;
  BodyStorage& storage = Storage();
  std::lock_guard<std::mutex> lock(storage.mutex);
  if (!storage.released && body.capacity() > storage.kept.capacity()) {
    storage.kept.swap(body);
  }
  // The smaller of the two goes with `body`.
}

std::size_t BodyStorageKept() {
  BodyStorage& storage = Storage();
  std::lock_guard<std::mutex> lock(storage.mutex);
  std::size_t capacity = storage.kept.capacity();
  return capacity > std::string().capacity() ? capacity : 0;
}

void ReleaseBodyStorage() {
  BodyStorage& storage = Storage();
  std::string freed;
  std::lock_guard<std::mutex> lock(storage.mutex);
  storage.released = true;
  freed.swap(storage.kept);
}

}  // namespace kolvarin::platform
