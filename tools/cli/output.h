// What a command prints, and the one printer that writes it as aligned
// tables or as JSON.
#ifndef KOLVARIN_TOOLS_CLI_OUTPUT_H_
#define KOLVARIN_TOOLS_CLI_OUTPUT_H_

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "records.h"

namespace kolvarin_cli {

// The shape of one part of a command's output.
enum class Shape {
  kList,    // records of one type: a table; a JSON array of objects
  kRecord,  // one record, or none: a field list; a JSON object or null
  kValue,   // one value: "Name: value"; a JSON number or string
  kGroups,  // lists of records, one per destination: a table with the
            // destination's index in front; a JSON array of arrays
};

// One part of what a command prints, as its description names it.
struct Shows {
  std::string name;  // "Locs": the JSON key and the table's title
  Shape shape;
  const RecordType* type = nullptr;  // null for a value
  std::string note;                  // when it is printed, if not always
};

// One part of what a command printed.
struct Section {
  std::string name;
  const RecordType* type = nullptr;
  std::vector<std::vector<Value>> rows;  // kList, kGroups; kRecord: one row, or none when absent
  std::vector<std::size_t> group_sizes;  // kGroups: the number of rows of each list, in order
  Value value;                           // kValue
};

template <typename R>
std::vector<Value> RowOf(const R& record) {
  std::vector<Value> row;
  for (const Field& f : TypeOf<R>().fields) row.push_back(Read(f, &record));
  return row;
}

template <typename R>
Section ListOf(std::string name, const std::vector<R>& records) {
  Section s{std::move(name), &TypeOf<R>(), {}, {}, {}};
  for (const R& r : records) s.rows.push_back(RowOf(r));
  return s;
}

// One record; absent when `record` is null.
template <typename R>
Section RecordOf(std::string name, const R* record) {
  Section s{std::move(name), &TypeOf<R>(), {}, {}, {}};
  if (record != nullptr) s.rows.push_back(RowOf(*record));
  return s;
}

template <typename R>
Section GroupsOf(std::string name, const std::vector<std::vector<R>>& lists) {
  Section s{std::move(name), &TypeOf<R>(), {}, {}, {}};
  for (const std::vector<R>& list : lists) {
    for (const R& r : list) s.rows.push_back(RowOf(r));
    s.group_sizes.push_back(list.size());
  }
  return s;
}

inline Section ValueOf(std::string name, Value value) {
  return Section{std::move(name), nullptr, {}, {}, std::move(value)};
}

// Prints the sections a command produced in the order its description
// names them; a part it did not produce is left out.  A section the
// description does not name is a fault of the tool (std::logic_error).
void PrintTables(std::ostream& out, const std::vector<Shows>& shows,
                 const std::vector<Section>& sections);
void PrintJson(std::ostream& out, const std::vector<Shows>& shows,
               const std::vector<Section>& sections);

// "Loc: Node, Lon, Lat, ..." for the help of a command.
std::string DescribeShows(const Shows& shows);

}  // namespace kolvarin_cli

#endif  // KOLVARIN_TOOLS_CLI_OUTPUT_H_
