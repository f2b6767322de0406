// The command-line tool, run as a child process against the simulator of
// the services: what it prints in both formats (the JSON checked against
// what the library itself returns for the same call, the tables against
// the JSON), its failures, its usage errors, its help and its progress line.
#include <gtest/gtest.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "kolvarin.h"
#include "support/geo_responses.h"
#include "support/test_support.h"
#include "support/tinyproxy.h"

namespace kolvarin_cli_test {
namespace {

using Json = nlohmann::ordered_json;
using kolvarin_test::SetText;
using kolvarin_test::Sjis;
using kolvarin_test::TempDir;

// ---------------------------------------------------------------------------
// Running the tool.

ChildResult Kolvarin(std::vector<std::string> args,
                     std::vector<std::pair<std::string, std::string>> env = {},
                     bool stderr_on_terminal = false) {
  ChildOptions options;
  options.args = std::move(args);
  // The program itself goes in as the first argument, so callers list just what a user would type
  // after the tool's name.
  options.args.insert(options.args.begin(), KOLVARIN_CLI_PATH);
  options.env = std::move(env);
  options.stderr_on_terminal = stderr_on_terminal;
  ChildResult result = RunChild(options);
  // EXPECT is used because an ASSERT macro cannot stand in a function that returns a value. After
  // a time-out the result is still handed back, and the caller's own checks on it run too.
  EXPECT_FALSE(result.timed_out) << "the tool ran past its bound";
  return result;
}

// Text for failure messages: it puts all three results of a run together, since the reason for a
// bad status is often on standard error.
std::string Describe(const ChildResult& r) {
  return "status " + std::to_string(r.status) + "\nstdout:\n" + r.out + "\nstderr:\n" + r.err;
}

// The JSON a successful run printed.
Json JsonOf(const ChildResult& r) {
  // These checks are not fatal, so the parse is tried even after a bad status. When the output is
  // no JSON the test is marked as failed and a null value goes back to the caller.
  EXPECT_EQ(r.status, 0) << Describe(r);
  // A successful run must leave standard error empty, so a mere warning fails here as well.
  EXPECT_EQ(r.err, "");
  try {
    return Json::parse(r.out);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "no JSON: " << e.what() << "\n" << r.out;
    return Json();
  }
}

// ---------------------------------------------------------------------------
// The records as the tool must print them in JSON: every field by its name,
// in layout order; texts as UTF-8 strings, numbers as numbers.

std::string Utf8(const std::string& cp932) { return kolvarin_test::Utf8FromSjis(cp932); }

// Reads a fixed-size text field of a record. strnlen stops at the terminator or at W, so a text
// that fills its array without a terminating zero is not read past the end. The bytes are code
// page 932 and come back as UTF-8.
template <std::size_t W>
std::string U(const char (&field)[W]) {
  return Utf8(std::string(field, strnlen(field, W)));
}

// Json is ordered_json, whose objects keep the order of insertion and take that order into account
// when compared. A field the tool prints in the wrong place therefore fails the equality even if
// its value is right. Keep each of these lists in the order of the tool's output.
Json Expected(const Loc& l) {
  return Json{{"Node", U(l.Node)},
              {"Lon", U(l.Lon)},
              {"Lat", U(l.Lat)},
              {"Time", l.Time},
              {"DSec", l.DSec},
              {"Dist", l.Dist},
              {"HighwayTime", l.HighwayTime},
              {"HighwayDSec", l.HighwayDSec},
              {"HighwayDist", l.HighwayDist},
              {"Toll_SS", l.Toll_SS},
              {"Toll_S", l.Toll_S},
              {"Toll_M", l.Toll_M},
              {"Toll_L", l.Toll_L},
              {"Toll_LL", l.Toll_LL},
              {"Tag", U(l.Tag)}};
}

// A braced list whose elements are all pairs starting with a string becomes a JSON object and not
// an array; each of these overloads relies on it.
Json Expected(const Pnt& p) { return Json{{"Lon", U(p.Lon)}, {"Lat", U(p.Lat)}}; }

Json Expected(const Rn& r) {
  return Json{{"LocFlag", r.LocFlag}, {"LinkFlag", r.LinkFlag}, {"NLCode", U(r.NLCode)},
              {"Name", U(r.Name)},    {"Time", r.Time},         {"DSec", r.DSec},
              {"Dist", r.Dist},       {"ICType", r.ICType},     {"Toll_SS", r.Toll_SS},
              {"Toll_S", r.Toll_S},   {"Toll_M", r.Toll_M},     {"Toll_L", r.Toll_L},
              {"Toll_LL", r.Toll_LL}, {"Lon", U(r.Lon)},        {"Lat", U(r.Lat)}};
}

Json Expected(const Trd& t) {
  return Json{{"InRdName", U(t.InRdName)},   {"InICName", U(t.InICName)},
              {"OutRdName", U(t.OutRdName)}, {"OutICName", U(t.OutICName)},
              {"Toll_SS", t.Toll_SS},        {"Toll_S", t.Toll_S},
              {"Toll_M", t.Toll_M},          {"Toll_L", t.Toll_L},
              {"Toll_LL", t.Toll_LL},        {"Dist", t.Dist}};
}

Json Expected(const NWInfo& n) {
  return Json{{"Folder", U(n.Folder)},
              {"Note", U(n.Note)},
              {"IsDetailExist", n.IsDetailExist},
              {"IsTollExist", n.IsTollExist},
              {"NWID", U(n.NWID)},
              {"NWID_WithoutSpeed", U(n.NWID_WithoutSpeed)}};
}

Json Expected(const GeoInfo& g) {
  return Json{{"Folder", U(g.Folder)}, {"Note", U(g.Note)}, {"GeoID", U(g.GeoID)}};
}

Json Expected(const GeoAddressItem& a) {
  return Json{{"AddressLevel", a.AddressLevel},
              {"UpperAddressLevel", a.UpperAddressLevel},
              {"LowerAddressLevel", a.LowerAddressLevel},
              {"AddressCode", U(a.AddressCode)},
              {"Address", U(a.Address)},
              {"Kana", U(a.Kana)},
              {"KataKana", U(a.KataKana)},
              {"Zip", U(a.Zip)},
              {"Lon", U(a.Lon)},
              {"Lat", U(a.Lat)}};
}

Json Expected(const SearchAddressItem& s) {
  return Json{{"SearchAddress", U(s.SearchAddress)},
              {"AddressLevel", s.AddressLevel},
              {"AddressCode", U(s.AddressCode)},
              {"AnalyzedAddress", U(s.AnalyzedAddress)},
              {"RestAddress", U(s.RestAddress)},
              {"Lon", U(s.Lon)},
              {"Lat", U(s.Lat)},
              {"FullAddress", U(s.FullAddress)},
              {"Tag", U(s.Tag)}};
}

// The address is a record inside the record and stays a nested object here. Flatten dissolves it
// for the comparison with the tables.
Json Expected(const GetNearestAddressItem& n) {
  return Json{{"SearchLon", U(n.SearchLon)},     {"SearchLat", U(n.SearchLat)},
              {"FullAddress", U(n.FullAddress)}, {"AddressItem", Expected(n.AddressItem)},
              {"Distance", n.Distance},          {"Tag", U(n.Tag)}};
}

Json Expected(const UserInformation& u) {
  return Json{{"MemberKind", U(u.MemberKind)},
              {"ExpiryDate", U(u.ExpiryDate)},
              {"CalcInterval", u.CalcInterval},
              {"CalcRouteMaxLocs", u.CalcRouteMaxLocs},
              {"CalcOptRouteMaxLocs", u.CalcOptRouteMaxLocs},
              {"CalcAreaMaxTime", u.CalcAreaMaxTime},
              {"CalcAreaMaxDist", u.CalcAreaMaxDist},
              {"CalcAreaMaxLocs", u.CalcAreaMaxLocs},
              {"GeoMaxAddressLevel", u.GeoMaxAddressLevel},
              {"GeoInterval", u.GeoInterval},
              {"GeoEnumInterval", u.GeoEnumInterval},
              {"GeoMaxLocs", u.GeoMaxLocs},
              {"CalcCount", u.CalcCount},
              {"MaxCalcCount", u.MaxCalcCount},
              {"GeoCount", u.GeoCount},
              {"MaxGeoCount", u.MaxGeoCount},
              {"Expand_I32_1", u.Expand_I32_1},
              {"Expand_I32_2", u.Expand_I32_2},
              {"Expand_I32_3", u.Expand_I32_3},
              {"Expand_I32_4", u.Expand_I32_4},
              {"Expand_Str_1", U(u.Expand_Str_1)},
              {"Expand_Str_2", U(u.Expand_Str_2)},
              {"Expand_Str_3", U(u.Expand_Str_3)},
              {"Expand_Str_4", U(u.Expand_Str_4)}};
}

// Picks the overload of Expected by the record type. Starting from Json::array() makes an empty
// vector an empty list, where a default Json would be null and compare unequal to it.
template <typename R>
Json ExpectedList(const std::vector<R>& records) {
  Json list = Json::array();
  for (const R& r : records) list.push_back(Expected(r));
  return list;
}

// An absent record is null in the JSON, which the tables show as the part's name followed by
// "none".
template <typename R>
Json ExpectedPresent(const std::optional<R>& record) {
  return record ? Expected(*record) : Json(nullptr);
}

// ---------------------------------------------------------------------------
// The same calls made by this process through the library.

// The identity the tool sends with --url, --user and --uuid: the library's
// defaults for the rest.
Environ IdentityFor(const std::string& url) {
  // Value-initialisation zeroes what is not set below, so no stray bytes get into the identity.
  // The user and the UUID must stay the same as in Connect, or the tool and the library would ask
  // the service as two different accounts.
  Environ e{};
  SetText(e.UserID, "demo");
  SetText(e.UUID, "uuid-1");
  SetText(e.WSURL, url);
  SetText(e.Host, "127.0.0.1");
  e.Port = 33333;
  return e;
}

// The options that go before the command in most tests. They mirror IdentityFor and the time-outs
// of UseService; a change to one side needs the same change on the other.
std::vector<std::string> Connect(const std::string& url) {
  return {"--url", url, "--user", "demo", "--uuid", "uuid-1", "--timeout", "10000"};
}

// Sets the library's time-outs and identity for the calls that take no Environ of their own. These
// settings belong to the test process and outlast a single test, so a test calls this with its own
// simulator's address before it asks the library anything.
void UseService(const std::string& url) {
  NVX_RVWS_SetTimeout(10000, 10000, 10000);
  Environ e = IdentityFor(url);
  NVX_RVWS_SetEnviron(&e);
}

// Fetches a whole result list by the library's pattern of a count function and a function that
// fills a buffer. The vector is sized first, because the getter writes into memory the caller
// owns. With a count of zero the getter is not called at all, and the empty vector is the answer.
template <typename R>
std::vector<R> All(int (*count)(), int (*get)(R*)) {
  std::vector<R> records(static_cast<std::size_t>(count()));
  if (!records.empty()) {
    EXPECT_EQ(get(records.data()), 1);
  }
  return records;
}

// Takes its texts in UTF-8, but converts just the tag to code page 932; the other three are
// expected to be plain ASCII. The figures of the record, such as time, distance and tolls, stay
// zero, which the tests of location files compare against.
Loc MakeLoc(const std::string& lon, const std::string& lat, const std::string& tag,
            const std::string& node = "") {
  Loc l{};
  SetText(l.Lon, lon);
  SetText(l.Lat, lat);
  SetText(l.Tag, Sjis(tag));
  SetText(l.Node, node);
  return l;
}

// What one route calculation leaves in the library, copied out so that later calls cannot disturb
// it.
struct RouteResult {
  std::vector<Loc> locs;
  std::vector<Pnt> pnts;
  std::vector<Rn> rns;
  std::vector<Trd> trds;
  // Empty when the library reports no network record, which ExpectedPresent turns into null.
  std::optional<NWInfo> network;
};

// A route with the parameters the tool sends by default: every output
// asked for, every code 0.
RouteResult LibraryRoute(const std::string& url, std::vector<Loc> locs) {
  // The order matters: identity, parameters and locations are set first, the calculation uses
  // them, and the getters then read what it left behind. The locations come in by value because
  // the library takes a pointer to memory that is not const.
  UseService(url);
  CRParam p{};
  p.PntsOutput = p.RnsOutput = p.TrdsOutput = p.HighwayOutput = p.TollOutput = 1;
  NVX_RVWS_SetCRParam(&p);
  NVX_RVWS_SetLocs(locs.data(), static_cast<int>(locs.size()));
  // Not fatal, because the function returns a value. After a failure the lists are still read, and
  // the test goes on to compare whatever they hold.
  EXPECT_EQ(NVX_RVWS_CalcRoute(), 0) << NVX_KPWS_LastErrorCode();
  RouteResult r;
  r.locs = All(NVX_RVWS_GetLocsCount, NVX_RVWS_GetLocs);
  r.pnts = All(NVX_RVWS_GetPntsCount, NVX_RVWS_GetPnts);
  r.rns = All(NVX_RVWS_GetRnsCount, NVX_RVWS_GetRns);
  r.trds = All(NVX_RVWS_GetTrdsCount, NVX_RVWS_GetTrds);
  NWInfo n{};
  if (NVX_RVWS_GetNWInfo(&n) == 1) r.network = n;
  return r;
}

// ---------------------------------------------------------------------------
// The tables, read back by the columns of their headers.

std::size_t Width(const std::string& utf8) {
  // Created at the first call and kept for the life of the process. Both mbrtowc and wcwidth
  // follow the character type of the current locale, so without this the widths would depend on
  // the locale the tests are started in.
  static const locale_t utf8_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  // uselocale switches the calling thread alone; the previous locale is put back before the
  // function returns.
  const locale_t previous = uselocale(utf8_locale);
  std::size_t columns = 0;
  std::mbstate_t state{};
  for (std::size_t at = 0; at < utf8.size();) {
    wchar_t wc = 0;
    // mbrtowc returns the number of bytes used, 0 for a null character, and the two largest values
    // of size_t for an invalid or an incomplete sequence.
    std::size_t n = std::mbrtowc(&wc, utf8.data() + at, utf8.size() - at, &state);
    // Both error values are larger than any real length, so one comparison catches them. Such a
    // byte counts as one column and the state is reset, so that the next byte is decoded afresh
    // and the loop always moves on.
    if (n == 0 || n > utf8.size()) {
      state = std::mbstate_t{};
      ++columns;
      ++at;
      continue;
    }
    // wcwidth gives -1 for a character that cannot be printed, counted here as one column, and 2
    // for a wide one. So 新宿 takes 4 columns although it is 6 bytes long.
    columns += wcwidth(wc) < 0 ? 1 : static_cast<std::size_t>(wcwidth(wc));
    at += n;
  }
  uselocale(previous);
  return columns;
}

// The text of `line` from terminal column `from` up to `to` (npos: the
// end), without the blanks around it.
std::string Columns(const std::string& line, std::size_t from, std::size_t to) {
  // Walks the line character by character, because a byte offset and a terminal column part ways
  // as soon as a Japanese text stands in an earlier cell.
  std::string piece;
  std::size_t column = 0;
  for (std::size_t at = 0; at < line.size();) {
    std::size_t n = 1;
    unsigned char c = static_cast<unsigned char>(line[at]);
    // The lead byte tells the length of a UTF-8 sequence. For example 新 begins with E6, which lies
    // between E0 and F0, so three bytes are taken together. Width needs the whole character; a
    // single byte of it would be counted as an error of one column.
    if (c >= 0xF0) {
      n = 4;
    } else if (c >= 0xE0) {
      n = 3;
    } else if (c >= 0xC0) {
      n = 2;
    }
    std::string ch = line.substr(at, n);
    // A character belongs to the column where it starts, so a wide one is kept or dropped whole
    // and never split at the border of a cell.
    if (column >= from && column < to) piece += ch;
    column += Width(ch);
    at += n;
  }
  std::size_t first = piece.find_first_not_of(' ');
  // A cell of nothing but blanks counts as empty. Without this return, substr would be called with
  // npos as its start and throw.
  if (first == std::string::npos) return "";
  // For "  Tokyo  " the first letter is at 2 and the last at 6, which gives a length of 6 - 2 + 1
  // = 5.
  return piece.substr(first, piece.find_last_not_of(' ') - first + 1);
}

// The end-of-line character closes a line and does not open a new one: "a\n\nb\n" gives "a", ""
// and "b", with no empty line after the last. A last line without its end is still returned, and
// an empty text gives no lines. With '\r' the same function takes apart a line rewritten on a
// terminal.
std::vector<std::string> Lines(const std::string& text, char end_of_line = '\n') {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(end_of_line, start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The text a table shows for a JSON value.
std::string Shown(const Json& v) {
  // A string is shown without the quotes and escapes that dump would add.
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_float()) {
    char buffer[64];
    // The shortest digits that read back as the same number, so 2.0 is shown as "2", where dump
    // would write "2.0". Sixty-four characters are ample for any double in this form.
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v.get<double>());
    return std::string(buffer, r.ptr);
  }
  // Integers and the remaining kinds of value look the same in a table as in JSON.
  return v.dump();
}

// The fields of a record object as a table shows them: an embedded record's
// fields in its place.
void Flatten(const Json& object, std::vector<std::string>* names,
             std::vector<std::string>* values) {
  // Goes depth first and adds no prefix for the embedded record: {"A":1,"B":{"C":2},"D":3} gives
  // the names A, C, D and the values 1, 2, 3. Both vectors are appended to in step, so an index
  // means the same field in each.
  for (const auto& [name, value] : object.items()) {
    if (value.is_object()) {
      Flatten(value, names, values);
    } else {
      names->push_back(name);
      values->push_back(Shown(value));
    }
  }
}

// Checks that the tables show what the JSON holds, part by part and in the
// same order, every column aligned under its header.
void ExpectTablesShow(const std::string& tables, const Json& json) {
  // `at` is the next line not yet accounted for. Each part takes its own lines from there, so a
  // missing or an extra line shows up in the part where it occurs, or in the check after the loop.
  // A failed ASSERT leaves this function but not the test that called it.
  std::vector<std::string> lines = Lines(tables);
  std::size_t at = 0;
  bool first = true;
  for (const auto& [name, value] : json.items()) {
    SCOPED_TRACE("part " + name);
    // The blank line separates parts, so there is none before the first, and the final count of
    // lines rules out one after the last.
    if (!first) {
      ASSERT_LT(at, lines.size());
      EXPECT_EQ(lines[at++], "") << "a blank line between parts";
    }
    first = false;
    ASSERT_LT(at, lines.size());
    if (value.is_null()) {
      EXPECT_EQ(lines[at++], name + ": none");
    } else if (value.is_object()) {
      EXPECT_EQ(lines[at++], name);
      std::vector<std::string> names, values;
      Flatten(value, &names, &values);
      // The values of a single record start in one column, two blanks after the longest name. With
      // the names Lon and Distance the width is 8, so Lon is followed by 8 - 3 + 2 = 7 blanks and
      // Distance by 2.
      std::size_t name_width = 0;
      for (const std::string& n : names) name_width = std::max(name_width, n.size());
      for (std::size_t i = 0; i < names.size(); ++i, ++at) {
        ASSERT_LT(at, lines.size());
        std::string expected = "  " + names[i];
        // A field with an empty value ends with its name; padding it would leave blanks at the end
        // of the line.
        if (!values[i].empty()) {
          expected += std::string(name_width - names[i].size() + 2, ' ') + values[i];
        }
        EXPECT_EQ(lines[at], expected);
      }
    } else if (value.is_array()) {
      // The number in brackets is the size of the outer list. For lists per destination it counts
      // the destinations and not the rows of the table below.
      EXPECT_EQ(lines[at++], name + " (" + std::to_string(value.size()) + ")");
      // Lists of records, one per destination, make one table whose rows
      // start with the destination's index.
      Json records = Json::array();
      // Brings both shapes of list to one flat list of rows, so that the checks of header and
      // cells below serve both. A destination whose own list is empty adds no row.
      for (std::size_t d = 0; d < value.size(); ++d) {
        if (!value[d].is_array()) {
          records.push_back(value[d]);
          continue;
        }
        for (const Json& r : value[d]) {
          // The index counts from 0. It goes in before the record's fields, and since the order of
          // insertion is kept it becomes the first column.
          Json row = {{"Destination", d}};
          row.update(r);
          records.push_back(row);
        }
      }
      // Without any rows there is no header either. This also holds for a list of empty lists: two
      // destinations without sections give just a line ending in "(2)".
      if (records.empty()) continue;
      ASSERT_LT(at, lines.size());
      const std::string header = lines[at++];
      std::vector<std::string> names, unused;
      // The first record stands for all of them, as the rows of a list have the same fields in the
      // same order.
      Flatten(records[0], &names, &unused);
      // Each name starts its column; the columns are two blanks apart.
      std::vector<std::size_t> starts;
      std::size_t from = 0;
      for (const std::string& n : names) {
        // Each search starts behind the previous name, because some names are contained in others.
        // Toll_S would be found inside Toll_SS if the search began at the start of the line; begun
        // after Toll_SS, it finds the column of its own.
        std::size_t pos = header.find(n, from);
        ASSERT_NE(pos, std::string::npos) << "no column " << n << " in: " << header;
        EXPECT_TRUE(starts.empty() || header.substr(pos - 2, 2) == "  ") << header;
        // A byte offset serves as a terminal column here because the field names are plain ASCII.
        // In the rows the two differ, which is why cells are cut out with Columns.
        starts.push_back(pos);
        from = pos + n.size();
      }
      // Columns strips the blanks at both ends, so a header that comes back unchanged has none at
      // either.
      EXPECT_EQ(Columns(header, 0, std::string::npos), header) << "trailing blanks";
      for (const Json& record : records) {
        ASSERT_LT(at, lines.size());
        const std::string& row = lines[at++];
        std::vector<std::string> fields, values;
        Flatten(record, &fields, &values);
        for (std::size_t c = 0; c < starts.size(); ++c) {
          // A cell reaches up to the start of the next column, the last one to the end of the
          // line. A value that is shifted or too wide for its column spills into a neighbour and
          // makes that comparison fail.
          std::size_t end = c + 1 < starts.size() ? starts[c + 1] : std::string::npos;
          EXPECT_EQ(Columns(row, starts[c], end), values[c])
              << "column " << fields[c] << " of: " << row;
        }
      }
    } else {
      // A part that is a single value stands on one line with its name, as a count or a message
      // text does.
      EXPECT_EQ(lines[at++], name + ": " + Shown(value));
    }
  }
  EXPECT_EQ(at, lines.size()) << "lines after the last part";
}

// ---------------------------------------------------------------------------
// Output, against one simulator.

// One simulator for every test of a suite.
template <typename Base>
class WithSimulator : public Base {
 protected:
  // An exception thrown here would be reported outside any test. The text of the failure is kept
  // instead, and SetUp reports it for each test of the suite.
  static void SetUpTestSuite() {
    try {
      simulator_ = new Simulator();
    } catch (const std::exception& e) {
      start_error_ = e.what();
    }
  }
  // Deleting a null pointer does nothing, so this also works after a failed start. Resetting the
  // pointer lets SetUp notice if a later suite on the same base has no simulator of its own.
  static void TearDownTestSuite() {
    delete simulator_;
    simulator_ = nullptr;
  }
  // A fatal failure in SetUp keeps the test body from running, so a test may use Url() without
  // checking the pointer again.
  void SetUp() override { ASSERT_NE(simulator_, nullptr) << start_error_; }
  static const std::string& Url() { return simulator_->url(); }

  // There is one such pointer for each Base, not for each fixture. The two fixtures built on this
  // template use different bases and so have a simulator each. Fixtures with the same base would
  // share the pointer, one suite after the other.
  static Simulator* simulator_;
  static std::string start_error_;
};

template <typename Base>
Simulator* WithSimulator<Base>::simulator_ = nullptr;
template <typename Base>
std::string WithSimulator<Base>::start_error_;

class CliOutput : public WithSimulator<::testing::Test> {
 protected:
  // Runs a command in both formats; checks the tables against the JSON and
  // returns the JSON.
  static Json RunBoth(const std::vector<std::string>& command) {
    // The options common to all commands come first, then the command with its own, and --json
    // last, so the same list without its last element gives the tables.
    std::vector<std::string> args = Connect(Url());
    args.insert(args.end(), command.begin(), command.end());
    std::vector<std::string> json_args = args;
    json_args.push_back("--json");
    Json json = JsonOf(Kolvarin(json_args));
    // The tables come from a second run, with an exchange of its own. Comparing them with the JSON
    // of the first run relies on the simulator giving the same answer to the same request.
    ChildResult tables = Kolvarin(args);
    EXPECT_EQ(tables.status, 0) << Describe(tables);
    EXPECT_EQ(tables.err, "");
    ExpectTablesShow(tables.out, json);
    return json;
  }
};

TEST_F(CliOutput, RoutePrintsWhatTheLibraryReturns) {
  Json out = RunBoth({"route", "139.7671,35.6812,Tokyo,N1", "139.7006,35.6896,新宿"});
  RouteResult expected = LibraryRoute(Url(), {MakeLoc("139.7671", "35.6812", "Tokyo", "N1"),
                                              MakeLoc("139.7006", "35.6896", "新宿")});
  // Fatal, as the checks further down index the second location.
  ASSERT_EQ(expected.locs.size(), 2u);
  EXPECT_EQ(out["Locs"], ExpectedList(expected.locs));
  EXPECT_EQ(out["Pnts"], ExpectedList(expected.pnts));
  EXPECT_EQ(out["Rns"], ExpectedList(expected.rns));
  EXPECT_EQ(out["Trds"], ExpectedList(expected.trds));
  EXPECT_EQ(out["NWInfo"], ExpectedPresent(expected.network));
  // The parts in the order the command names them, and nothing else.
  std::vector<std::string> keys;
  // Comparing the parts one by one would not notice an additional one, so the keys are collected
  // and compared as a whole.
  for (const auto& [key, unused] : out.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"Locs", "Pnts", "Rns", "Trds", "NWInfo"}));
  // The tags went out in code page 932 and came back as they were sent.
  EXPECT_EQ(out["Locs"][1]["Tag"], "新宿");
  // Guards against agreement on nothing: two routes full of zeros would pass the comparisons
  // above.
  EXPECT_GT(out["Locs"][1]["Dist"].get<long long>(), 0);
}

// --trace writes the exchange to stderr, the account's UUID masked, and
// leaves the output as it is.
TEST_F(CliOutput, TraceShowsTheExchangeWithoutTheSecrets) {
  // The list is written out instead of using Connect because the UUID has to be a text that occurs
  // nowhere else; otherwise searching the trace for it would prove little.
  std::vector<std::string> args = {"--url",
                                   Url(),
                                   "--user",
                                   "demo",
                                   "--uuid",
                                   "uuid-hush",
                                   "--trace",
                                   "straight-line",
                                   "139.6917,35.6895",
                                   "135.5023,34.6937"};
  ChildResult traced = Kolvarin(args);
  ASSERT_EQ(traced.status, 0) << Describe(traced);
  for (const char* seen : {"trace call: CalcStraightLine", "trace request: POST ",
                           "trace response: HTTP/1.1 200", "trace result: ok"}) {
    EXPECT_NE(traced.err.find(seen), std::string::npos) << seen << "\n" << traced.err;
  }
  EXPECT_EQ(traced.err.find("uuid-hush"), std::string::npos) << traced.err;
  // Element 6 is --trace: the three options before it, each with its value, take up 0 to 5. The
  // second run is thus the same command without the trace.
  args.erase(args.begin() + 6);
  ChildResult plain = Kolvarin(args);
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.out, traced.out);
}

TEST_F(CliOutput, OptimisedRouteKeepsTheServiceOrder) {
  // A and B lie in Tokyo and C in Osaka. Going to C between the two is a detour, which gives the
  // service a reason to change the order.
  const std::vector<Loc> locs = {MakeLoc("139.7671", "35.6812", "A", "N1"),
                                 MakeLoc("135.5023", "34.6937", "C", "N3"),
                                 MakeLoc("139.7006", "35.6896", "B", "N2")};
  Json out = RunBoth({"opt-route", "139.7671,35.6812,A,N1", "135.5023,34.6937,C,N3",
                      "139.7006,35.6896,B,N2", "--pnts-output", "0"});
  // PntsOutput is left at 0 here to match the --pnts-output 0 given to the tool, so both ask the
  // same of the service.
  UseService(Url());
  CRParam p{};
  p.RnsOutput = p.TrdsOutput = p.HighwayOutput = p.TollOutput = 1;
  NVX_RVWS_SetCRParam(&p);
  // The library takes a pointer to locations that are not const, hence a copy of the constant
  // list.
  std::vector<Loc> copy = locs;
  NVX_RVWS_SetLocs(copy.data(), 3);
  ASSERT_EQ(NVX_RVWS_CalcOptRoute(), 0);
  EXPECT_EQ(out["Locs"], ExpectedList(All(NVX_RVWS_GetLocsCount, NVX_RVWS_GetLocs)));
}

TEST_F(CliOutput, SearchByTextSendsJapaneseAndPrintsIt) {
  const std::string text = "東京都新宿区西新宿";
  Json out = RunBoth({"search", text});
  UseService(Url());
  // The address functions are given the identity as an argument of each call, unlike the route
  // functions, which use the one set by UseService.
  Environ e = IdentityFor(Url());
  AddressSearchParam param{};
  SearchAddressItem item{};
  // The item serves for input and output: the search text goes in here, and after the call the
  // same record holds what was found for it.
  SetText(item.SearchAddress, Sjis(text));
  GeoInfo info{};
  ASSERT_EQ(NVX_KPWS_SearchAddress(&e, &param, 0, 1, &item, &info), 0);
  EXPECT_EQ(out["Items"], ExpectedList(std::vector<SearchAddressItem>{item}));
  // An empty Folder marks the record as not filled in, and the tool is expected to print null for
  // it.
  EXPECT_EQ(out["GeoInfo"],
            ExpectedPresent(info.Folder[0] != '\0' ? std::optional<GeoInfo>(info) : std::nullopt));
  EXPECT_NE(out["Items"][0]["FullAddress"].get<std::string>().find("新宿区"), std::string::npos)
      << out.dump();
}

TEST_F(CliOutput, NearestAddressOfPositions) {
  // Two positions in one call: the items must come back in the order in which the positions were
  // given, as the lists are compared element by element.
  Json out = RunBoth({"nearest", "139.7006,35.6896", "135.5023,34.6937"});
  UseService(Url());
  Environ e = IdentityFor(Url());
  AddressSearchParam param{};
  std::vector<GetNearestAddressItem> items(2);
  SetText(items[0].SearchLon, "139.7006");
  SetText(items[0].SearchLat, "35.6896");
  SetText(items[1].SearchLon, "135.5023");
  SetText(items[1].SearchLat, "34.6937");
  GeoInfo info{};
  ASSERT_EQ(NVX_KPWS_GetNearestAddress(&e, &param, 2, items.data(), &info), 0);
  EXPECT_EQ(out["Items"], ExpectedList(items));
  // An embedded record is an object of its own under its field's name.
  EXPECT_TRUE(out["Items"][0]["AddressItem"].is_object()) << out.dump();
  // Distance must be a JSON number; a quoted figure would be harder to use for a reader of the
  // output.
  EXPECT_TRUE(out["Items"][0]["Distance"].is_number()) << out.dump();
  EXPECT_NE(out["Items"][0]["FullAddress"].get<std::string>().find("新宿区"), std::string::npos)
      << out.dump();
}

TEST_F(CliOutput, OneWayGivesTheTollSectionsOfEachDestination) {
  Json out = RunBoth({"one-way", "--start", "139.7671,35.6812", "139.7006,35.6896,Shinjuku",
                      "135.5023,34.6937,Osaka"});
  UseService(Url());
  COW4Param p{};
  // These three are the outputs the tool asks for by default. The call below must ask for the same
  // ones, or the lists would differ for that reason alone.
  p.HighwayOutput = p.TollOutput = p.TrdsOutput = 1;
  SetText(p.StartPnt.Lon, "139.7671");
  SetText(p.StartPnt.Lat, "35.6812");
  NVX_RVWS_SetCOW4Param(&p);
  std::vector<Loc> locs = {MakeLoc("139.7006", "35.6896", "Shinjuku"),
                           MakeLoc("135.5023", "34.6937", "Osaka")};
  NVX_RVWS_SetLocs(locs.data(), 2);
  ASSERT_EQ(NVX_RVWS_CalcOneWay4(), 0) << NVX_KPWS_LastErrorCode();
  Json sections = Json::array();
  for (int d = 0; d < 2; ++d) {
    Json list = Json::array();
    Trd t{};
    // No count is asked for here: the sections of destination d are read with s = 0, 1, 2 and so
    // on until the getter returns something other than 1. A destination without toll sections thus
    // gets an empty list but keeps its place.
    for (int s = 0; NVX_RVWS_GetCOW4Trd(&t, d, s) == 1; ++s) list.push_back(Expected(t));
    sections.push_back(list);
  }
  NWInfo n{};
  ASSERT_EQ(NVX_RVWS_GetNWInfo(&n), 1);
  // The whole output is compared at once, so this also fixes the order of the parts and rules out
  // additional ones.
  EXPECT_EQ(out, Json({{"Locs", ExpectedList(All(NVX_RVWS_GetLocsCount, NVX_RVWS_GetLocs))},
                       {"NWInfo", Expected(n)},
                       {"TrdLists", sections}}));
  // Without this, two empty lists would agree and the test would show nothing about toll sections.
  EXPECT_FALSE(out["TrdLists"][1].empty()) << "the way to Osaka takes the expressway";
}

TEST_F(CliOutput, AccountInformation) {
  Json out = RunBoth({"account"});
  UseService(Url());
  UserInformation info{};
  ASSERT_EQ(NVX_RVWS_GetUserInformation(&info), 1);
  EXPECT_EQ(out["UserInformation"], Expected(info));
}

TEST_F(CliOutput, IdentityFromTheEnvironment) {
  // No identity among the arguments: address, user and UUID come from the variables alone. The
  // library's answer for the same account is the measure.
  ChildResult r =
      Kolvarin({"account", "--json"},
               {{"KOLVARIN_URL", Url()}, {"KOLVARIN_USER", "demo"}, {"KOLVARIN_UUID", "uuid-1"}});
  Json out = JsonOf(r);
  UseService(Url());
  UserInformation info{};
  ASSERT_EQ(NVX_RVWS_GetUserInformation(&info), 1);
  EXPECT_EQ(out["UserInformation"], Expected(info));
}

// ---------------------------------------------------------------------------
// The proxy options reach the library: a named proxy that asks for
// credentials carries the request when the tool gives it the right ones,
// from the options or from the environment, and the password is never
// shown.

class CliProxy : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running, so machines without the proxy program
  // report these tests as skipped and not as failed.
  void SetUp() override {
    if (kolvarin_test::TinyproxyProgram().empty()) {
      GTEST_SKIP() << "tinyproxy is not installed (Debian package tinyproxy)";
    }
    kolvarin_test::Tinyproxy::Options options;
    options.user = "proxy-user";
    options.password = kPassword;
    // Built here and not with the fixture, because it should start only once the program is known
    // to be there and needs the credentials as options.
    proxy_.emplace(options);
    ASSERT_TRUE(proxy_->ok()) << proxy_->error();
  }

  // A route through the proxy; `options` choose it.
  ChildResult Route(std::vector<std::string> options,
                    std::vector<std::pair<std::string, std::string>> env) {
    std::vector<std::string> args = Connect(simulator_.url());
    args.insert(args.end(), options.begin(), options.end());
    for (const char* a : {"route", "139.7671,35.6812", "139.7006,35.6896"}) args.push_back(a);
    ChildResult r = Kolvarin(args, std::move(env));
    // Checked after every run, whatever its outcome, so each test of the fixture also covers that
    // the password stays out of both outputs.
    EXPECT_EQ(r.out.find(kPassword), std::string::npos);
    EXPECT_EQ(r.err.find(kPassword), std::string::npos);
    return r;
  }

  // Names everything but the password. Each test supplies that in its own way, which keeps it off
  // the command line.
  std::vector<std::string> Named() const {
    return {"--proxy",      "named",        "--proxy-server",
            "127.0.0.1",    "--proxy-port", std::to_string(proxy_->port()),
            "--proxy-user", "proxy-user"};
  }

  static constexpr char kPassword[] = "s3cret-word";
  // Members are destroyed in reverse order, so the simulator outlives the proxy in front of it.
  Simulator simulator_;
  std::optional<kolvarin_test::Tinyproxy> proxy_;
  TempDir dir_;
};

TEST_F(CliProxy, PasswordFromTheEnvironment) {
  ChildResult r = Route(Named(), {{"KOLVARIN_PROXY_PASSWORD", kPassword}});
  EXPECT_EQ(r.status, 0) << Describe(r);
  EXPECT_NE(r.out.find("Locs (2)"), std::string::npos) << r.out;
  // Success alone would also be seen if the tool went straight to the service. The simulator's
  // address in the proxy's log shows that the request took the way through it.
  EXPECT_NE(proxy_->Log().find(simulator_.url()), std::string::npos) << proxy_->Log();
}

TEST_F(CliProxy, EverySettingFromTheEnvironmentPasswordFromAFile) {
  const std::string file = dir_.File("password");
  // The file ends with a newline, as editors leave it. The proxy accepts the credentials only if
  // that newline is not taken as part of the password.
  kolvarin_test::WriteFile(file, std::string(kPassword) + "\n");
  ChildResult r = Route({"--proxy-password-file", file},
                        {{"KOLVARIN_PROXY", "named"},
                         {"KOLVARIN_PROXY_SERVER", "127.0.0.1"},
                         {"KOLVARIN_PROXY_PORT", std::to_string(proxy_->port())},
                         {"KOLVARIN_PROXY_USER", "proxy-user"}});
  EXPECT_EQ(r.status, 0) << Describe(r);
  EXPECT_NE(proxy_->Log().find(simulator_.url()), std::string::npos) << proxy_->Log();
}

// (This proxy refuses credentials with the status 401.)
TEST_F(CliProxy, AWrongPasswordIsTheProxysRefusal) {
  // The environment holds a password here too, but a wrong one, so the request gets as far as the
  // proxy and is turned down there. That counts as a failure of the library, with status 1, and
  // not as a usage error.
  ChildResult r = Route(Named(), {{"KOLVARIN_PROXY_PASSWORD", "wrong"}});
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_EQ(
      r.err,
      "kolvarin: route failed: 5211 接続ステータスエラー：プロキシ設定：指定されたプロキシサーバ。"
      "エラーコード：401\n");
}

// ---------------------------------------------------------------------------
// Location files: the library's writer and loader, through the tool.

class CliCsv : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(CliCsv, SaveThenLoadGivesTheLocationsBack) {
  const std::string file = dir_.File("stops.csv");
  ChildResult saved = Kolvarin(
      {"csv", "save", file, "139.7671,35.6812,Tokyo,N1", "139.7006,35.6896,新宿,N2", "--json"});
  Json written = JsonOf(saved);
  // Compared byte for byte: the file puts the node first although the command line puts it last,
  // ends its lines with CR LF and is written in code page 932.
  EXPECT_EQ(kolvarin_test::ReadFile(file),
            Sjis("N1,139.7671,35.6812,Tokyo\r\nN2,139.7006,35.6896,新宿\r\n"));

  const Json expected = ExpectedList(std::vector<Loc>{
      MakeLoc("139.7671", "35.6812", "Tokyo", "N1"), MakeLoc("139.7006", "35.6896", "新宿", "N2")});
  EXPECT_EQ(written["Locs"], expected);
  Json loaded = JsonOf(Kolvarin({"csv", "load", file, "--json"}));
  // Loading must give back the same records with all their figures at zero, and no part besides
  // Locs.
  EXPECT_EQ(loaded, Json({{"Locs", expected}}));
  ChildResult tables = Kolvarin({"csv", "load", file});
  EXPECT_EQ(tables.status, 0) << Describe(tables);
  ExpectTablesShow(tables.out, loaded);
}

TEST_F(CliCsv, ConvertsAFileToTheFullForm) {
  const std::string in = dir_.File("in.csv");
  const std::string out = dir_.File("full.csv");
  // The input mixes a blank, a tab and commas as separators and ends with a bare LF. The doubled
  // comma must not make an empty field that pushes the tag aside.
  kolvarin_test::WriteFile(in, Sjis("N1 139.7671\t35.6812,,東京\n"));
  ChildResult r = Kolvarin({"csv", "save", out, "--locations", in, "--full"});
  EXPECT_EQ(r.status, 0) << Describe(r);
  // The full form writes every field in layout order. The eleven zeros between latitude and tag
  // are the six fields for time and distance and the five tolls, none of which the short input
  // gives.
  EXPECT_EQ(kolvarin_test::ReadFile(out),
            Sjis("N1,139.7671,35.6812,0,0,0,0,0,0,0,0,0,0,0,東京\r\n"));
}

TEST_F(CliCsv, ReplacesAFileOnlyWithForce) {
  const std::string file = dir_.File("stops.csv");
  kolvarin_test::WriteFile(file, "old\r\n");
  // First without --force: the tool must refuse, name the file and leave its content alone. The
  // second half then repeats the same command with --force, which shows that nothing but the
  // existing file stood in the way.
  ChildResult refused = Kolvarin({"csv", "save", file, "1,2,A,N"});
  EXPECT_EQ(refused.status, 1) << Describe(refused);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "kolvarin: csv save failed: 1911 Loc保存がキャンセルされました (" + file +
                             " exists; --force replaces it)\n");
  // The status alone would not show whether the file had been opened and emptied before the
  // refusal.
  EXPECT_EQ(kolvarin_test::ReadFile(file), "old\r\n");

  ChildResult forced = Kolvarin({"csv", "save", file, "1,2,A,N", "--force"});
  EXPECT_EQ(forced.status, 0) << Describe(forced);
  EXPECT_EQ(kolvarin_test::ReadFile(file), "N,1,2,A\r\n");
}

TEST_F(CliCsv, WarnsOfLocationsThatCannotBeReadBack) {
  const std::string file = dir_.File("stops.csv");
  // The first location has a node and passes silently, the second has a tag but no node, the third
  // has neither. The warnings count locations from 1, and the file is written all the same, hence
  // status 0.
  ChildResult r = Kolvarin({"csv", "save", file, "1,2,A,N", "3,4,B", "5,6"});
  EXPECT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.err,
            "kolvarin: warning: location 2 cannot be read back: Node is empty\n"
            "kolvarin: warning: location 3 cannot be read back: Node is empty\n");
}

TEST_F(CliCsv, LoadingAMissingFileFails) {
  // The name lies in a fresh temporary directory, so the file is certain not to exist.
  ChildResult r = Kolvarin({"csv", "load", dir_.File("none.csv")});
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "kolvarin: csv load failed: 1921 Loc読込ファイルが存在しません\n");
}

// ---------------------------------------------------------------------------
// Failures of the library: the code and message on standard error, exit
// status 1, nothing on standard output, in either format.

struct FailureCase {
  // Becomes part of the test's name, so it must be unique among the cases and made of letters,
  // digits and underscores.
  std::string name;
  std::vector<std::string> simulator_flags;  // empty: a port that refuses connections
  std::vector<std::string> command;
  // The complete text on standard error, compared for equality. The same text is expected in both
  // formats.
  std::string expected_err;
};

// GoogleTest finds this by argument-dependent lookup and prints the name of the case where it
// would otherwise dump the bytes of the record.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class CliFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CliFailure, ReportsTheLibrarysCodeAndMessage) {
  const FailureCase& c = GetParam();
  // One of the two is filled in, depending on the case. Both are declared outside the branches so
  // that the endpoint lives until the last run of the loop is over.
  std::optional<Simulator> simulator;
  std::optional<kolvarin_test::geo::RefusingEndpoint> refusing;
  std::string url;
  if (c.simulator_flags.empty()) {
    refusing.emplace();
    url = refusing->Url("/");
  } else {
    simulator.emplace(c.simulator_flags);
    url = simulator->url();
  }
  // Each format is a run of its own against the same endpoint. A failure must not turn into JSON
  // on standard output when --json is given.
  for (bool json : {false, true}) {
    std::vector<std::string> args = Connect(url);
    args.insert(args.end(), c.command.begin(), c.command.end());
    if (json) args.push_back("--json");
    ChildResult r = Kolvarin(args);
    EXPECT_EQ(r.status, 1) << Describe(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.expected_err);
  }
}

// The cases without flags meet a refused connection, the others a simulator told to answer with a
// failure. The same refusal reads differently by command: route and search give the connection
// error with its code, while account gives a message of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliFailure,
    ::testing::Values(
        FailureCase{"RouteRefused",
                    {},
                    {"route", "139.7671,35.6812", "139.7006,35.6896"},
                    "kolvarin: route failed: 5010 サーバ接続に失敗しました。エラーコード：12029\n"},
        FailureCase{
            "SearchRefused",
            {},
            {"search", "東京都"},
            "kolvarin: search failed: 5010 サーバ接続に失敗しました。エラーコード：12029\n"},
        FailureCase{"AccountRefused",
                    {},
                    {"account"},
                    "kolvarin: account failed: 3001 UserInfomation取得に失敗しました\n"},
        FailureCase{"RouteRefusedByTheService",
                    {"--fail-result", "7"},
                    {"route", "139.7671,35.6812", "139.7006,35.6896"},
                    "kolvarin: route failed: 4201 CalcRouteに失敗しました (service result 7)\n"},
        FailureCase{"SoapFault",
                    {"--fault"},
                    {"route", "139.7671,35.6812", "139.7006,35.6896"},
                    "kolvarin: route failed: 5200 "
                    "接続ステータスエラー：接続に失敗しました。エラーコード：500\n"}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return p.param.name; });

// ---------------------------------------------------------------------------
// Usage errors: exit status 2, a message naming the fault, nothing sent
// (the URL refuses connections: a sending tool would fail with 1).

struct UsageCase {
  std::string name;
  std::vector<std::string> command;
  // Only a part, because the parser of the command line adds text of its own around some of these
  // messages.
  std::string expected;  // a part of standard error
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class CliUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsage, ExitsWithTwoBeforeSending) {
  const UsageCase& c = GetParam();
  // Nothing answers at this address. If the tool checked its arguments only after sending, the run
  // would end as a failed connection with status 1 instead of 2.
  kolvarin_test::geo::RefusingEndpoint refusing;
  std::vector<std::string> args = Connect(refusing.Url("/"));
  args.insert(args.end(), c.command.begin(), c.command.end());
  ChildResult r = Kolvarin(args);
  EXPECT_EQ(r.status, 2) << Describe(r);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
}

// One character more than the 126 that a tag may have.
const std::string kLongTag(127, 'x');

// The options from Connect stand before each command, so even the case without a command has a
// valid service address and identity, and the fault tested is the only one in the line.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsage,
    ::testing::Values(
        UsageCase{"NoCommand", {}, "A subcommand is required"},
        UsageCase{"UnknownOption", {"route", "--frobnicate", "1,2"}, "--frobnicate"},
        UsageCase{"NoLocations", {"route"}, "kolvarin: route: no locations"},
        UsageCase{"LocationWithoutLatitude",
                  {"route", "139.7"},
                  "kolvarin: route: location \"139.7\" is not lon,lat[,tag[,node]]"},
        UsageCase{"LocationWithTooManyParts", {"route", "1,2,A,N,extra"}, "is not lon,lat"},
        UsageCase{"CharacterOutsideCodePage932",
                  {"route", "139.7,35.6,☃"},
                  "the tag of location 1 \"☃\" holds a character code page 932 cannot carry"},
        UsageCase{"TagTooLong", {"route", "1,2," + kLongTag}, "at most 126"},
        UsageCase{"SearchTextOutsideCodePage932",
                  {"search", "東京😀"},
                  "holds a character code page 932 cannot carry"},
        UsageCase{"NoSearchText", {"search"}, "texts is required"},
        UsageCase{"OptionOfAnotherGeneration",
                  {"area", "-g", "1", "--transport", "2", "--start", "1,2"},
                  "--transport applies to generation 3 only, not to 1"},
        UsageCase{"AddressOfAnotherGeneration",
                  {"one-way", "--address", "東京", "--start", "1,2", "3,4"},
                  "--address applies to generations 1 and 2 only, not to 4"},
        UsageCase{"NoStartPoint", {"area", "--area-range", "600"}, "no start point"},
        UsageCase{"NoSuchGeneration", {"area", "-g", "4", "--start", "1,2"}, "--generation"},
        UsageCase{"MessageWithoutNumber", {"message"}, "number is required"},
        UsageCase{"UnknownProxyMode", {"--proxy", "bogus", "account"}, "is no proxy mode"},
        UsageCase{"ProxyServerWithoutMode",
                  {"--proxy-server", "127.0.0.1", "account"},
                  "the proxy options need --proxy"},
        UsageCase{"CsvLoadWithoutFile", {"csv", "load"}, "file is required"}),
    [](const ::testing::TestParamInfo<UsageCase>& p) { return p.param.name; });

// ---------------------------------------------------------------------------
// Help: the tool's and every command's, each saying what it calls, what it
// prints and how it is used, with an example that works.

struct HelpCase {
  std::string path;          // "csv load"
  std::string call;          // a library function it names
  std::string part;          // a part of its output it names
  // False for the commands that work on files: their examples depend on a file being there and
  // contact no service, so there would be no address to replace.
  bool example_runs = true;  // its example runs as it stands against a service
};

void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.path; }

class CliHelp : public WithSimulator<::testing::TestWithParam<HelpCase>> {};

// Splits at white space and knows nothing of quotes. An example in the help text whose argument
// holds a blank would fall apart here, so the examples that are run must do without. "csv load"
// becomes two arguments, as on a command line.
std::vector<std::string> Words(const std::string& path) {
  std::vector<std::string> words;
  std::istringstream in(path);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

TEST_P(CliHelp, ExplainsTheCommand) {
  const HelpCase& c = GetParam();
  std::vector<std::string> args = Words(c.path);
  args.push_back("--help");
  ChildResult r = Kolvarin(args);
  EXPECT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("Usage: kolvarin " + c.path), std::string::npos) << r.out;
  // The leading line break ties each heading to the start of a line, so the same word within a
  // sentence is not taken for it.
  const std::size_t calls = r.out.find("\nCalls: ");
  const std::size_t prints = r.out.find("\nPrints:\n  ");
  const std::size_t example = r.out.find("\nExample:\n  kolvarin ");
  ASSERT_NE(calls, std::string::npos) << r.out;
  ASSERT_NE(prints, std::string::npos) << r.out;
  ASSERT_NE(example, std::string::npos) << r.out;
  EXPECT_LT(calls, prints);
  EXPECT_LT(prints, example);
  // Searched from its heading onwards, so a mention in the introduction above does not count. The
  // same goes for the part of the output below.
  EXPECT_NE(r.out.find(c.call, calls), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(c.part, prints), std::string::npos) << r.out;
  // The example runs the command it documents.
  const std::size_t named = r.out.find(" " + c.path, example);
  ASSERT_NE(named, std::string::npos) << r.out;
  // The character right after the command's name. It has to be a blank or the end of the line, or
  // "search" would also be satisfied by an example for "search-code", where a hyphen follows.
  const char after = r.out[named + 1 + c.path.size()];
  EXPECT_TRUE(after == ' ' || after == '\n') << r.out;

  // And it works, pointed at the simulator.
  if (!c.example_runs) return;
  // "\nExample:\n" is 10 characters long, so example + 10 is the start of the line with the
  // command. The text runs to the next line break, and Words drops the indentation.
  std::vector<std::string> words =
      Words(r.out.substr(example + 10, r.out.find('\n', example + 10) - example - 10));
  ASSERT_FALSE(words.empty());
  ASSERT_EQ(words[0], "kolvarin");
  // Kolvarin puts in the path of the program under test itself, so the name from the example has
  // to go.
  words.erase(words.begin());
  // The address in the example is replaced by the simulator's and the rest is left as printed, so
  // what runs is the documented command. An example without --url fails the test.
  auto url = std::find(words.begin(), words.end(), "--url");
  ASSERT_NE(url, words.end()) << "the example names no service";
  ASSERT_NE(url + 1, words.end());
  *(url + 1) = Url();
  ChildResult ran = Kolvarin(words);
  EXPECT_EQ(ran.status, 0) << Describe(ran);
}

// Every command has a case with a library function and a fragment of its output description. A new
// command needs a row here and its name in the list of the test that follows.
INSTANTIATE_TEST_SUITE_P(
    Commands, CliHelp,
    ::testing::Values(
        HelpCase{"networks", "NVX_RVWS_GetUsableNWInfosCount", "NWInfos (NWInfo list: Folder"},
        HelpCase{"servers", "NVX_RVWS_GetUsableRVServer", "GeoEnviron (Environ: UserID"},
        HelpCase{"route", "NVX_RVWS_CalcRoute", "Locs (Loc list: Node, Lon, Lat, Time"},
        HelpCase{"opt-route", "NVX_RVWS_CalcOptRoute", "Rns (Rn list: LocFlag"},
        HelpCase{"straight-line", "NVX_RVWS_CalcStraightLine", "Pnts (Pnt list: Lon, Lat)"},
        HelpCase{"area", "NVX_RVWS_CalcArea3", "PolygonDetail, generations 2 and 3"},
        HelpCase{"one-way", "NVX_RVWS_GetCOW4Trd",
                 "TrdLists (Trd lists, one per destination: InRdName"},
        HelpCase{"invoke", "NVX_RVWS_Invoke", "Param (Param: Datum"},
        HelpCase{"geo-invoke", "NVX_RVWS_GeoInvoke", "GeoItems (GeoItem list: SearchString"},
        HelpCase{"search", "NVX_KPWS_SearchAddress", "Items (SearchAddressItem list"},
        HelpCase{"full-address", "NVX_KPWS_CreateFullAddressByCd", "PrefAddress"},
        HelpCase{"search-code", "NVX_KPWS_SearchAddressCd", "AddressItem{AddressLevel"},
        HelpCase{"count-lower", "NVX_KPWS_CountLowerAddressByCd", "Count"},
        HelpCase{"enum-lower", "NVX_KPWS_EnumLowerAddressByCd", "Items (GeoAddressItem list"},
        HelpCase{"nearest", "NVX_KPWS_GetNearestAddress", "Distance, Tag)"},
        HelpCase{"zip", "NVX_KPWS_SearchZip", "Items (SearchZipItem list"},
        HelpCase{"count-zip", "NVX_KPWS_CountAddressByZip", "Count"},
        HelpCase{"enum-zip", "NVX_KPWS_EnumAddressByZip", "Items (ZipItem list"},
        HelpCase{"account", "NVX_RVWS_GetUserInformation", "UserInformation (UserInformation:"},
        HelpCase{"message", "NVX_KPWS_GetKPWSMessage", "Message"},
        HelpCase{"csv load", "NVX_RVWS_LoadLocationbyCSV", "Locs (Loc list", false},
        HelpCase{"csv save", "NVX_RVWS_SaveLocsbyCSV", "Locs (Loc list", false}),
    [](const ::testing::TestParamInfo<HelpCase>& p) {
      // Test names may hold letters, digits and underscores, so other characters are replaced:
      // "csv load" becomes csv_load and "opt-route" opt_route.
      std::string name;
      for (char ch : p.param.path) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST(CliHelpOfTheTool, ListsTheCommandsTheExitStatusesAndTheEnvironment) {
  ChildResult r = Kolvarin({"--help"});
  EXPECT_EQ(r.status, 0) << Describe(r);
  for (const char* name :
       {"networks",    "servers",    "route",      "opt-route", "straight-line", "area",
        "one-way",     "invoke",     "geo-invoke", "search",    "full-address",  "search-code",
        "count-lower", "enum-lower", "nearest",    "zip",       "count-zip",     "enum-zip",
        "account",     "message",    "csv"}) {
    // The two blanks in front and the one behind make it an entry of the list. With the blank
    // behind, "search" cannot be found in the entry for "search-code".
    EXPECT_NE(r.out.find(std::string("\n  ") + name + " "), std::string::npos) << name;
  }
  for (const char* text :
       {"Exit status: 0 success; 1 the library reported a failure", "2 a usage error",
        "KOLVARIN_URL", "KOLVARIN_PROXY_PASSWORD", "--json"}) {
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
  }
}

// ---------------------------------------------------------------------------
// The progress line: on a terminal only, and erased at the end.

TEST(CliProgress, ShowsOnATerminalWhileTheServiceIsAsked) {
  // An answer after 2.3 seconds leaves time for the lines of the first and the second second, with
  // some margin after the latter.
  Simulator slow({"--delay", "2300"});
  std::vector<std::string> args = Connect(slow.url());
  for (const char* a : {"route", "139.7671,35.6812", "139.7006,35.6896"}) args.push_back(a);

  ChildResult terminal = Kolvarin(args, {}, true);
  EXPECT_EQ(terminal.status, 0) << Describe(terminal);
  // A line each second, each over the one before, and blanks over the last.
  // It names the call that waits for the service.
  const std::string lines = "\rkolvarin: CalcRoute: 1 s\rkolvarin: CalcRoute: 2 s";
  // The second '\r' is at position 25, since "kolvarin: CalcRoute: 1 s" has 24 characters, so 25 -
  // 1 = 24 blanks are expected between two carriage returns.
  const std::string erase = "\r" + std::string(lines.find('\r', 1) - 1, ' ') + "\r";
  // Only the start and the end of the output are compared. On a slow machine a third line may come
  // in between without failing the test.
  EXPECT_EQ(terminal.err.substr(0, lines.size()), lines) << terminal.err;
  ASSERT_GE(terminal.err.size(), erase.size());
  EXPECT_EQ(terminal.err.substr(terminal.err.size() - erase.size()), erase) << terminal.err;
  EXPECT_NE(terminal.out.find("Locs (2)"), std::string::npos) << terminal.out;

  // The same command with standard error not on a terminal: although the service is just as slow,
  // no progress may appear, as it would end up in log files.
  ChildResult piped = Kolvarin(args);
  EXPECT_EQ(piped.status, 0) << Describe(piped);
  EXPECT_EQ(piped.err, "");
}

// The figures of a line of --progress: "kolvarin: NAME: sent S of T bytes,
// received R[ of E] bytes...", and what follows them.
struct ProgressFigures {
  // The value -1 marks a figure that was not read, as 0 is a real count of bytes.
  long long sent = -1;
  long long to_send = -1;
  long long received = -1;
  long long expected = -1;  // -1: not shown
  std::string rest;
};

// Returns nothing for a line that does not have this form, including one cut off in the middle, so
// callers can hand it every line of standard error and use those that parse.
std::optional<ProgressFigures> ParseProgress(const std::string& line) {
  const std::size_t at = line.find(": sent ");
  // rfind with position 0 looks at the start of the line alone and so tests for a prefix.
  if (line.rfind("kolvarin: ", 0) != 0 || at == std::string::npos) return std::nullopt;
  ProgressFigures f;
  int used = 0;
  // %n stores how many characters have been read so far and does not count as a conversion, so 3
  // is the result when all three figures are there. `used` then marks where the optional rest
  // begins.
  if (std::sscanf(line.c_str() + at, ": sent %lld of %lld bytes, received %lld%n", &f.sent,
                  &f.to_send, &f.received, &used) != 3) {
    return std::nullopt;
  }
  std::string rest = line.substr(at + static_cast<std::size_t>(used));
  int of = 0;
  // sscanf returns 1 as soon as the number is read, whether or not " bytes" follows. `of` is set
  // only after the whole pattern has matched, hence the second condition.
  if (std::sscanf(rest.c_str(), " of %lld bytes%n", &f.expected, &of) == 1 && of > 0) {
    rest = rest.substr(static_cast<std::size_t>(of));
  } else if (rest.rfind(" bytes", 0) == 0) {
    f.expected = -1;
    // " bytes" has 6 characters. From ": sent 5 of 9 bytes, received 0 bytes, 1 s" the figures 5,
    // 9 and 0 are read, `expected` stays -1 and the rest is ", 1 s".
    rest = rest.substr(6);
  } else {
    return std::nullopt;
  }
  f.rest = rest;
  return f;
}

// The number after `label` (any case) in the first head of the trace that
// begins with `head`; -1 when there is none.
long long NumberInTrace(const std::string& trace, const std::string& head,
                        const std::string& label) {
  // Lowering the ASCII letters keeps the length, so a position found in the copy is valid in the
  // original too. `head` is matched with its case as it is, while `label` has to be given in lower
  // case.
  std::string lower = trace;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::size_t at = trace.find(head);
  if (at == std::string::npos) return -1;
  at = lower.find(label, at);
  // atoll stops at the first character that is no digit, so the line break after the number does
  // no harm.
  return at == std::string::npos ? -1 : std::atoll(trace.c_str() + at + label.size());
}

// --progress: the bytes of the exchange, also where standard error is no
// terminal; the last line gives the whole request and the whole answer, as
// the trace shows them going over the wire.
TEST(CliProgress, BytesReachTheWholeRequestAndAnswer) {
  Simulator simulator;
  std::vector<std::string> args = Connect(simulator.url());
  // Both --progress and --trace write to standard error. One run thus gives the figures and the
  // heads of the same exchange to check them against.
  for (const char* a : {"--progress", "--trace", "route", "139.7671,35.6812", "135.5023,34.6937"}) {
    args.push_back(a);
  }
  ChildResult r = Kolvarin(args);
  ASSERT_EQ(r.status, 0) << Describe(r);
  const long long request = NumberInTrace(r.err, "trace request: POST ", "content-length: ");
  const long long answer = NumberInTrace(r.err, "trace response: HTTP/1.1 200", "content-length: ");
  ASSERT_GT(request, 0) << r.err;
  ASSERT_GT(answer, 1000) << r.err;
  // The last line of the output is the last state of the exchange.
  ASSERT_GE(r.err.size(), 2u);
  ASSERT_EQ(r.err.back(), '\n');
  // The progress must have the last word, after all lines of the trace; anything written later
  // would fail the prefix check that follows.
  const std::string last = Lines(r.err).back();
  EXPECT_EQ(last.rfind("kolvarin: CalcRoute: ", 0), 0u) << r.err;
  std::optional<ProgressFigures> f = ParseProgress(last);
  ASSERT_TRUE(f) << last;
  // The figures equal the Content-Length values, so they count the bodies of request and answer
  // and leave out the heads.
  EXPECT_EQ(f->sent, request);
  EXPECT_EQ(f->to_send, request);
  EXPECT_EQ(f->received, answer);
  EXPECT_EQ(f->expected, answer);
  // With the size known a percentage follows the figures. What comes after it differs from run to
  // run and is not compared.
  EXPECT_EQ(f->rest.rfind(" (100%), ", 0), 0u) << last;
}

// On a terminal the line is rewritten in place, with a spinner while the
// size of the answer is not known, and erased at the end.
TEST(CliProgress, BytesOnATerminalAreRewrittenAndErased) {
  // The delay keeps the exchange for a while in the state where the request is out and no answer
  // has begun, which is the state the spinner belongs to.
  Simulator slow({"--delay", "1500"});
  std::vector<std::string> args = Connect(slow.url());
  for (const char* a : {"--progress", "straight-line", "139.7671,35.6812", "135.5023,34.6937"}) {
    args.push_back(a);
  }
  ChildResult r = Kolvarin(args, {}, true);
  ASSERT_EQ(r.status, 0) << Describe(r);
  // A line break would move the cursor down and leave the earlier states standing on the screen.
  EXPECT_EQ(r.err.find('\n'), std::string::npos) << r.err;
  bool waiting_shown = false;
  std::size_t widest = 0;
  // Splitting at the carriage return gives each state of the line separately. The blanks that
  // erase it do not begin with the tool's name and are passed over.
  for (const std::string& piece : Lines(r.err, '\r')) {
    if (piece.rfind("kolvarin: ", 0) != 0) continue;
    widest = std::max(widest, piece.size());
    std::optional<ProgressFigures> f = ParseProgress(piece);
    ASSERT_TRUE(f) << piece;
    EXPECT_EQ(piece.rfind("kolvarin: CalcStraightLine: ", 0), 0u) << piece;
    // The request sent, the answer awaited: a spinner turns.
    if (f->sent == f->to_send && f->received == 0 && f->expected == -1 && f->rest.size() > 3 &&
        f->rest[0] == ' ' && std::string("|/-\\").find(f->rest[1]) != std::string::npos &&
        f->rest.compare(2, 2, ", ") == 0) {
      // The rest of such a line looks like " |, " followed by more: a blank, one of the four
      // spinner characters, then a comma and a blank. One sighting is enough, as how many states
      // are drawn depends on timing.
      waiting_shown = true;
    }
  }
  EXPECT_TRUE(waiting_shown) << r.err;
  // Blanks as wide as the widest line, then the cursor back at the start.
  const std::string erase = "\r" + std::string(widest, ' ') + "\r";
  // If no progress line had been seen, the expected ending would shrink to two carriage returns
  // and say nothing about erasing.
  ASSERT_GT(widest, 0u);
  ASSERT_GE(r.err.size(), erase.size());
  EXPECT_EQ(r.err.substr(r.err.size() - erase.size()), erase) << r.err;
}

// ---------------------------------------------------------------------------
// Ctrl-C cancels the call in flight: the tool ends at once with the
// library's failure of a cancelled exchange, long before the slow service
// would have answered.

TEST(CliCancel, CtrlCWhileTheAnswerIsAwaitedEndsTheCall) {
  // The times are staggered: the answer would take 120 seconds, the tool's own time-out is 100,
  // the bound on the child 60, and the tool must end within 5 seconds of the interrupt. An end in
  // time can therefore come from neither the answer nor the time-out.
  Simulator never({"--delay", "120000"});
  ChildOptions options;
  // Time-outs far beyond the bound on the tool's end below.
  options.args = {KOLVARIN_CLI_PATH, "--url", never.url(), "--user", "demo", "--timeout", "100000"};
  // --progress is needed for more than show: its figures on standard error are what tells when to
  // interrupt.
  for (const char* a : {"--progress", "route", "139.7671,35.6812", "139.7006,35.6896"}) {
    options.args.push_back(a);
  }
  // Once the whole request has gone out.
  options.interrupt_when = [](const std::string& err) {
    // Looks through the lines of standard error for one where the request is complete and no byte
    // of the answer has come. Requiring sent > 0 keeps a state of "0 of 0" from passing as a
    // finished request. A line still being written does not parse and is ignored.
    for (const std::string& line : Lines(err)) {
      std::optional<ProgressFigures> f = ParseProgress(line);
      if (f && f->sent > 0 && f->sent == f->to_send && f->received == 0) return true;
    }
    return false;
  };
  options.bound = std::chrono::seconds(60);
  ChildResult r = RunChild(options);
  // Fatal, because without the interrupt the remaining checks would describe some other ending of
  // the run.
  ASSERT_TRUE(r.interrupted) << Describe(r);
  EXPECT_FALSE(r.timed_out);
  // The tool must end in its ordinary way, with the status and message of a failed call, and with
  // nothing on standard output.
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_LT(r.after_interrupt, std::chrono::seconds(5));
  const std::string failure =
      "kolvarin: route failed: 5006 接続時エラー：レスポンスが不正です (cancelled)\n";
  // Searched for and not compared as a whole, because the progress lines stand on standard error
  // as well.
  EXPECT_NE(r.err.find(failure), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace kolvarin_cli_test
