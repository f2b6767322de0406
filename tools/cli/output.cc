/*
 * Turns the sections a command produced into aligned tables or one JSON document. Both printers
 * first pass through Ordered, which rejects undescribed sections and puts the rest in the
 * description's order; the shape in the description then decides how a section is written. Rows
 * run parallel to the fields of their RecordType, so position i of a row belongs to field i
 * throughout. DescribeShows writes the help text from the same descriptions.
 */
#include "output.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "text.h"

namespace kolvarin_cli {
namespace {

using Json = nlohmann::ordered_json;

// The sections in the order of the description, each with what it shows.
std::vector<std::pair<const Shows*, const Section*>> Ordered(const std::vector<Shows>& shows,
                                                             const std::vector<Section>& sections) {
  // The check runs over all sections before anything is ordered, so a wrong section stops the
  // printer before it has written anything.
  for (const Section& s : sections) {
    auto it = std::find_if(shows.begin(), shows.end(),
                           [&](const Shows& sh) { return sh.name == s.name; });
    // Types are compared by address, which works because TypeOf returns the same static object
    // each time; a plain value has null on both sides.
    if (it == shows.end() || it->type != s.type) {
      throw std::logic_error("the command printed " + s.name + ", which it does not describe");
    }
  }
  std::vector<std::pair<const Shows*, const Section*>> ordered;
  // The outer loop sets the order; a part with no section adds nothing. The pairs point into the
  // caller's vectors, which must outlive the result.
  for (const Shows& sh : shows) {
    for (const Section& s : sections) {
      if (s.name == sh.name) ordered.emplace_back(&sh, &s);
    }
  }
  return ordered;
}

std::string CellText(const Value& v) {
  switch (v.kind) {
    case Value::Kind::kText:
      return v.text;
    case Value::Kind::kInteger:
      return std::to_string(v.integer);
    case Value::Kind::kReal: {
      char buffer[64];
      // The shortest digits that read back as the same double, whatever the locale: 139.5 stays
      // "139.5". to_chars writes no NUL, so the string ends at result.ptr.
      auto result = std::to_chars(buffer, buffer + sizeof buffer, v.real);
      return std::string(buffer, result.ptr);
    }
    // A value that is absent makes an empty cell here and null in JsonValue.
    case Value::Kind::kNone:
      break;
  }
  return "";
}

bool IsNumber(const Value& v) {
  return v.kind == Value::Kind::kInteger || v.kind == Value::Kind::kReal;
}

void Pad(std::ostream& out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out << ' ';
}

// An aligned table: texts to the left, numbers to the right, two blanks
// between columns, no blanks at the ends of lines.
void Table(std::ostream& out, const std::vector<std::string>& header,
           const std::vector<std::vector<Value>>& rows) {
  // A column is as wide as its widest cell, header included. `line` subtracts from these widths
  // without a check, so it must measure with DisplayWidth too, and a row may not have more cells
  // than the header.
  std::vector<std::size_t> width(header.size());
  for (std::size_t c = 0; c < header.size(); ++c) width[c] = DisplayWidth(header[c]);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      width[c] = std::max(width[c], DisplayWidth(CellText(row[c])));
    }
  }
  auto line = [&](const std::vector<std::string>& cells, const std::vector<bool>& right) {
    std::string text;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      std::size_t fill = width[c] - DisplayWidth(cells[c]);
      if (c > 0) text += "  ";
      if (right[c]) text.append(fill, ' ');
      text += cells[c];
      if (!right[c]) text.append(fill, ' ');
    }
    // Drops the fill of the last column. For a line of blanks alone the search gives npos, and
    // npos + 1 is 0, so the whole line is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    out << text << '\n';
  };
  line(header, std::vector<bool>(header.size(), false));
  for (const auto& row : rows) {
    std::vector<std::string> cells;
    std::vector<bool> right;
    for (const Value& v : row) {
      cells.push_back(CellText(v));
      // The side is chosen for each cell by its value, not for the column: an absent value in a
      // column of numbers is treated as text.
      right.push_back(IsNumber(v));
    }
    line(cells, right);
  }
}

// Takes the bare field names; the group of an embedded record does not show in a table.
std::vector<std::string> Header(const RecordType& type) {
  std::vector<std::string> header;
  for (const Field& f : type.fields) header.push_back(f.name);
  return header;
}

Json JsonValue(const Value& v) {
  switch (v.kind) {
    case Value::Kind::kText:
      return v.text;
    case Value::Kind::kInteger:
      return v.integer;
    case Value::Kind::kReal:
      return v.real;
    case Value::Kind::kNone:
      break;
  }
  return nullptr;
}

// A record as an object keyed by its field names; the fields of an
// embedded record make an object of their own under its name.
Json JsonRecord(const RecordType& type, const std::vector<Value>& row) {
  // The ordered JSON type keeps keys as they are inserted, so the output follows the order of the
  // fields.
  Json object = Json::object();
  for (std::size_t i = 0; i < type.fields.size(); ++i) {
    const Field& f = type.fields[i];
    if (f.group.empty()) {
      object[f.name] = JsonValue(row[i]);
    } else {
      // The first field of a group creates the inner object, and the later ones join it. An
      // embedded Lon thus cannot overwrite a Lon of the outer record.
      object[f.group][f.name] = JsonValue(row[i]);
    }
  }
  return object;
}

}  // namespace

void PrintTables(std::ostream& out, const std::vector<Shows>& shows,
                 const std::vector<Section>& sections) {
  bool first = true;
  for (const auto& [sh, s] : Ordered(shows, sections)) {
    if (!first) out << '\n';
    first = false;
    switch (sh->shape) {
      case Shape::kValue:
        out << s->name << ": " << CellText(s->value) << '\n';
        break;
      case Shape::kRecord: {
        if (s->rows.empty()) {
          out << s->name << ": none\n";
          break;
        }
        out << s->name << '\n';
        // Values line up two blanks after the longest name: with a longest name of 9 bytes, "Note"
        // gets 9 - 4 + 2 = 7 blanks.
        std::size_t name_width = 0;
        for (const Field& f : s->type->fields) name_width = std::max(name_width, f.name.size());
        for (std::size_t i = 0; i < s->type->fields.size(); ++i) {
          const std::string& name = s->type->fields[i].name;
          std::string text = CellText(s->rows[0][i]);
          out << "  " << name;
          // With an empty value the line ends at the name, without trailing blanks.
          if (!text.empty()) {
            Pad(out, name_width - name.size() + 2);
            out << text;
          }
          out << '\n';
        }
        break;
      }
      case Shape::kList:
        out << s->name << " (" << s->rows.size() << ")\n";
        if (!s->rows.empty()) Table(out, Header(*s->type), s->rows);
        break;
      case Shape::kGroups: {
        // Counts the lists, not the rows: three empty lists print "(3)" and no table.
        out << s->name << " (" << s->group_sizes.size() << ")\n";
        if (s->rows.empty()) break;
        std::vector<std::string> header = Header(*s->type);
        header.insert(header.begin(), "Destination");
        std::vector<std::vector<Value>> rows;
        // Runs on through all lists, since the rows lie flat one list after another. Sizes 2, 0, 1
        // give rows 0 and 1 the destination 0 and row 2 the destination 2. The sizes must add up
        // to the number of rows, as GroupsOf makes them, or the index leaves the vector.
        std::size_t next = 0;
        for (std::size_t g = 0; g < s->group_sizes.size(); ++g) {
          for (std::size_t i = 0; i < s->group_sizes[g]; ++i, ++next) {
            std::vector<Value> row = s->rows[next];
            row.insert(row.begin(), static_cast<long long>(g));
            rows.push_back(std::move(row));
          }
        }
        Table(out, header, rows);
        break;
      }
    }
  }
}

void PrintJson(std::ostream& out, const std::vector<Shows>& shows,
               const std::vector<Section>& sections) {
  Json document = Json::object();
  for (const auto& [sh, s] : Ordered(shows, sections)) {
    switch (sh->shape) {
      case Shape::kValue:
        document[s->name] = JsonValue(s->value);
        break;
      case Shape::kRecord:
        document[s->name] = s->rows.empty() ? Json(nullptr) : JsonRecord(*s->type, s->rows[0]);
        break;
      case Shape::kList: {
        Json list = Json::array();
        for (const auto& row : s->rows) list.push_back(JsonRecord(*s->type, row));
        document[s->name] = std::move(list);
        break;
      }
      case Shape::kGroups: {
        Json lists = Json::array();
        // The same flat walk as in PrintTables, but an empty list stays visible: sizes 2, 0, 1
        // give [[a, b], [], [c]].
        std::size_t next = 0;
        for (std::size_t size : s->group_sizes) {
          Json list = Json::array();
          for (std::size_t i = 0; i < size; ++i)
            list.push_back(JsonRecord(*s->type, s->rows[next++]));
          lists.push_back(std::move(list));
        }
        document[s->name] = std::move(lists);
        break;
      }
    }
  }
  // Indents by two and leaves characters beyond ASCII as they are. With `replace`, bytes that are
  // not valid UTF-8 become the replacement character; the default would throw.
  out << document.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

// Gives for example "X (SearchAddressCodeItem list: SearchAddressCode, AddressItem{AddressLevel,
// ..., Lat}, Tag)". A part without a type is just its name and note.
std::string DescribeShows(const Shows& shows) {
  std::string text = shows.name;
  if (shows.type != nullptr) {
    text += " (" + shows.type->name;
    if (shows.shape == Shape::kList) text += " list";
    if (shows.shape == Shape::kGroups) text += " lists, one per destination";
    text += ": ";
    std::string group;
    for (std::size_t i = 0; i < shows.type->fields.size(); ++i) {
      const Field& f = shows.type->fields[i];
      if (i > 0) text += ", ";
      if (f.group != group) {
        if (!f.group.empty()) text += f.group + "{";
      }
      text += f.name;
      // The brace closes at the last field or when the next field has another group, so the fields
      // of one group must stand next to each other.
      bool group_ends = !f.group.empty() && (i + 1 == shows.type->fields.size() ||
                                             shows.type->fields[i + 1].group != f.group);
      if (group_ends) text += "}";
      group = f.group;
    }
    text += ")";
  }
  if (!shows.note.empty()) text += ", " + shows.note;
  return text;
}

}  // namespace kolvarin_cli
