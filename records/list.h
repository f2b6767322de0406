// The records and lists of records the session keeps, as the exported
// accessors see them: one record, one entry, the whole list, append and
// replace, each copying by the copy rule and reporting its own failures.
#ifndef KOLVARIN_RECORDS_LIST_H_
#define KOLVARIN_RECORDS_LIST_H_

#include <cstdint>
#include <new>
#include <vector>

#include "frame/error.h"
#include "records/copy.h"

namespace kolvarin::records {

// The failures of one list's readers.
struct ListFailures {
  const Failure& whole_null;  // reading the whole list into a null array
  const Failure& entry_null;  // reading one entry into a null record
  const Failure& empty;
  const Failure& bad_index;
};

// One record of the session into out; 0 with `failed` for a null out.
template <typename T>
int GetRecord(T& stored, T* out, const Failure& failed) {
  if (out == nullptr) {
    SetLastError(failed);
    return 0;
  }
  Copy(out, &stored);
  return 1;
}

// The caller's record into one record of the session; 0 with `failed` for a
// null in.
template <typename T>
int SetRecord(T& stored, T* in, const Failure& failed) {
  if (in == nullptr) {
    SetLastError(failed);
    return 0;
  }
  Copy(&stored, in);
  return 1;
}

// One entry: empty list, then index, then the out pointer.
// A list is a std::vector of records, or a list that makes each record when
// it is read (list[i] then gives a record, not a reference).
template <typename List, typename T>
int GetEntry(List& list, T* out, int index, const ListFailures& failures) {
  if (list.empty()) {
    SetLastError(failures.empty);
    return 0;
  }
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
    SetLastError(failures.bad_index);
    return 0;
  }
  if (out == nullptr) {
    SetLastError(failures.entry_null);
    return 0;
  }
  auto&& entry = list[static_cast<std::size_t>(index)];
  Copy(out, &entry);
  return 1;
}

// The whole list into out[0..size-1]: the out pointer, then empty list.
template <typename List, typename T>
int GetAll(List& list, T* out, const ListFailures& failures) {
  if (out == nullptr) {
    SetLastError(failures.whole_null);
    return 0;
  }
  if (list.empty()) {
    SetLastError(failures.empty);
    return 0;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto&& entry = list[i];
    Copy(&out[i], &entry);
  }
  return 1;
}

// Appends a copy of in and returns the new count; -1 with `failed` for a
// null in or when there is no room.  The list grows geometrically, so n
// appends cost O(n).
template <typename T>
int Append(std::vector<T>& list, T* in, const Failure& failed) {
  if (in == nullptr || list.size() >= static_cast<std::size_t>(INT32_MAX)) {
    SetLastError(failed);
    return -1;
  }
  try {
    list.emplace_back();
  } catch (const std::bad_alloc&) {
    SetLastError(failed);
    return -1;
  }
  Copy(&list.back(), in);
  return static_cast<int>(list.size());
}

// Replaces the list by in[0..n-1], appending one by one (n <= 0 empties it).
// Clearing keeps the list's storage for the next list of the session.
template <typename T>
int Replace(std::vector<T>& list, T* in, int n, const Failure& null_in, const Failure& add_failed) {
  if (in == nullptr) {
    SetLastError(null_in);
    return 0;
  }
  list.clear();
  for (int i = 0; i < n; ++i) {
    if (Append(list, &in[i], add_failed) < 0) return 0;
  }
  return 1;
}

}  // namespace kolvarin::records

#endif  // KOLVARIN_RECORDS_LIST_H_
