// The descriptions of every operation of the library, for the tests that go
// over all of them or need one by name.
#ifndef KOLVARIN_TESTS_SUPPORT_OPERATIONS_H_
#define KOLVARIN_TESTS_SUPPORT_OPERATIONS_H_

#include <string_view>
#include <vector>

#include "admin/admin.h"
#include "distance/calculations.h"
#include "distance/invoke.h"
#include "geocode/address_search.h"
#include "geocode/geo_invoke.h"
#include "pipeline/operation.h"

namespace kolvarin_test {

// Every operation of the library, as described by its folder.
inline std::vector<const kolvarin::pipeline::Operation*> AllOperations() {
  std::vector<const kolvarin::pipeline::Operation*> all;
  for (const auto& list : {kolvarin::distance::Operations(), kolvarin::admin::Operations(),
                           kolvarin::geocode::Operations()}) {
    all.insert(all.end(), list.begin(), list.end());
  }
  all.push_back(&kolvarin::distance::InvokeOperation());
  all.push_back(&kolvarin::geocode::GeoInvokeOperation());
  return all;
}

// The operation called `name` (of the two generic commands, the first: their
// envelope and service follow the command text); null when there is none.
inline const kolvarin::pipeline::Operation* FindOperation(std::string_view name) {
  for (const kolvarin::pipeline::Operation* op : AllOperations()) {
    if (name == op->name) return op;
  }
  return nullptr;
}

}  // namespace kolvarin_test

#endif  // KOLVARIN_TESTS_SUPPORT_OPERATIONS_H_
