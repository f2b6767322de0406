/*
 * Builds the table of commands of a command-line tool: texts, the sections a command prints, and a
 * declare function that adds its options and returns the Runner that does the work. Options write
 * into an inputs record held by a shared_ptr which the Runner captures, so the caller must keep
 * the Runner while the arguments are parsed and call it afterwards. Most calculations go through
 * state kept by the library: a Runner fills the lists and parameters, makes the call, then reads
 * the results back as Sections, and that order must stay. The address searches pass identity,
 * parameters and items as arguments instead.
 */
#include "commands.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <type_traits>
#include <utility>

#include "errors.h"
#include "library.h"

namespace kolvarin_cli {
namespace {

using Runner = std::function<std::vector<Section>(Context&)>;

// ---------------------------------------------------------------------------
// What the commands print.

template <typename R>
Shows ListShows(std::string name, std::string note = "") {
  // Keeps the address of the object TypeOf<R>() refers to, so that object has to outlive the
  // Shows; Commands() holds its table until the program ends. The same goes for RecordShows.
  return Shows{std::move(name), Shape::kList, &TypeOf<R>(), std::move(note)};
}

template <typename R>
Shows RecordShows(std::string name, std::string note = "") {
  return Shows{std::move(name), Shape::kRecord, &TypeOf<R>(), std::move(note)};
}

Shows ValueShows(std::string name, std::string note = "") {
  // A plain value has no record type, so the pointer is null here: code that reads a Shows has to
  // look at the shape before it follows the pointer.
  return Shows{std::move(name), Shape::kValue, nullptr, std::move(note)};
}

// Reads the library's list as it stands at this moment. Neither this nor Pnts(), Rns() and Trds()
// is handed a result, so a Runner has to call them after its calculation, or they show what the
// library held before it.
Section Locs() {
  return ListOf("Locs", ReadAll<Loc>("GetLocs", NVX_RVWS_GetLocsCount, NVX_RVWS_GetLocs));
}
Section Pnts() {
  return ListOf("Pnts", ReadAll<Pnt>("GetPnts", NVX_RVWS_GetPntsCount, NVX_RVWS_GetPnts));
}
Section Rns() {
  return ListOf("Rns", ReadAll<Rn>("GetRns", NVX_RVWS_GetRnsCount, NVX_RVWS_GetRns));
}
Section Trds() {
  return ListOf("Trds", ReadAll<Trd>("GetTrds", NVX_RVWS_GetTrdsCount, NVX_RVWS_GetTrds));
}
Section NetworkOfResult() {
  std::optional<NWInfo> network = ReadPresent(NVX_RVWS_GetNWInfo);
  // A missing network becomes a null record, not an empty one. The pointer leads into the local
  // optional, so it is good only until this function returns.
  return RecordOf("NWInfo", network ? &*network : nullptr);
}
// The data set an address search names, when it names one.
Section DataSet(const GeoInfo& info) {
  // An empty Folder is taken as the sign that no data set was named. Callers start from a zeroed
  // GeoInfo, so a search that leaves it untouched gives a null record.
  return RecordOf("GeoInfo", info.Folder[0] != '\0' ? &info : nullptr);
}

// ---------------------------------------------------------------------------
// Options.

const char kParameters[] = "Parameters (the service's codes, sent unchanged)";

// An integer field of a parameter record as an option, showing its default.
template <typename T>
CLI::Option* Number(CLI::App& app, const std::string& flag, T& field, const std::string& help) {
  // The default shown is the value the field holds at this moment, so a field's starting value has
  // to be set before Number is called for it. The option keeps a reference to the field, which
  // must live until parsing is done. The option is returned so that a caller can pass it on to
  // GenerationLimits::Limit.
  return app.add_option(flag, field, help)->capture_default_str()->group(kParameters);
}

// Locations from arguments ("lon,lat[,tag[,node]]") and from a location
// file.
struct LocationInputs {
  // Kept as typed: ParseLocation takes them apart when the Runner runs, so a malformed one is
  // reported then and not by the option parser.
  std::vector<std::string> args;
  std::string file;
};

void DeclareLocations(CLI::App& app, LocationInputs& in, const std::string& help) {
  // A name without dashes makes this a positional, and the vector behind it lets it take several
  // values.
  app.add_option("locations", in.args, help + ": lon,lat[,tag[,node]] each");
  app.add_option("--locations", in.file,
                 "A location file (Node, Lon, Lat and Tag on each line), read by the library "
                 "before the locations of the arguments");
}

// Cuts text at each separator and keeps empty parts, so n separators give n + 1 parts: "a,,b"
// gives "a", "" and "b", and an empty text gives one empty part. Callers rely on this to tell a
// missing coordinate from a missing separator.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(separator, start);
    // When no separator is left, end is npos and the length npos - start reaches past the end of
    // the text; substr cuts it to what remains, so the last part needs no case of its own.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// Turns one argument into a location record; number counts from 1 and serves the error messages.
// The order is lon, lat, tag, node, whereas a location file has the node first.
Loc ParseLocation(const std::string& arg, std::size_t number) {
  std::vector<std::string> parts = Split(arg, ',');
  // Only the coordinates must hold text. "139.7,35.6,,N1" has four parts and passes with an empty
  // tag, while "139.7" (one part) and ",35.6" (an empty first part) are refused.
  if (parts.size() < 2 || parts.size() > 4 || parts[0].empty() || parts[1].empty()) {
    throw UsageError("location \"" + arg + "\" is not lon,lat[,tag[,node]]");
  }
  const std::string which = "location " + std::to_string(number);
  // Zeroed first, so a tag or node that was not given stays empty, as do the fields this function
  // never sets.
  Loc loc{};
  Put(loc.Lon, parts[0], "the longitude of " + which);
  Put(loc.Lat, parts[1], "the latitude of " + which);
  if (parts.size() > 2) Put(loc.Tag, parts[2], "the tag of " + which, 126);
  if (parts.size() > 3) Put(loc.Node, parts[3], "the node of " + which);
  return loc;
}

// Fills the library's location list: the file first, then the arguments.
// Without any location, a usage error unless `may_be_empty`.
void FillLocations(const LocationInputs& in, bool may_be_empty = false) {
  // The list belongs to the library and outlasts a call. Without this, the locations below would
  // be added to whatever it already held.
  NVX_RVWS_ClearLocs();
  if (!in.file.empty()) {
    const std::string path = ToCp932(in.file, "the location file");
    // A result of 0 is accepted here, unlike for AddLoc below: whether there are locations at all
    // is judged at the end, when the arguments have been added too.
    Call(
        "LoadLocationbyCSV", Success::kNotNegative,
        [&] { return NVX_RVWS_LoadLocationbyCSV(path.c_str()); }, false);
  }
  // Each argument is parsed just before it is added, so a malformed third one throws when the
  // first two are already in the list. The clearing at the start keeps such a rest out of a later
  // fill.
  for (std::size_t i = 0; i < in.args.size(); ++i) {
    Loc loc = ParseLocation(in.args[i], i + 1);
    Call(
        "AddLoc", Success::kPositive, [&] { return NVX_RVWS_AddLoc(&loc); }, false);
  }
  // Asks the library for its count instead of looking at the inputs, so a location file that
  // yields nothing is noticed as well.
  if (!may_be_empty && NVX_RVWS_GetLocsCount() == 0) {
    throw UsageError("no locations: give lon,lat[,tag[,node]] arguments or --locations FILE");
  }
}

// Options that only some generations of a calculation read.
class GenerationLimits {
 public:
  // Records which generations may use the option; the parser itself knows nothing of this rule.
  // The pointer is not owned, so the CLI::App that made the option has to be alive when Check
  // runs.
  CLI::Option* Limit(CLI::Option* option, std::vector<int> generations) {
    limited_.emplace_back(option, std::move(generations));
    return option;
  }
  // Throws a UsageError for the first recorded option that was given but does not fit the
  // generation. It can work only after parsing, when both the option counts and the generation are
  // final, so the Runners call it as their first step.
  void Check(int generation) const {
    for (const auto& [option, generations] : limited_) {
      // An option left at its default has a count of 0 and is passed over; otherwise the defaults
      // of other generations' options would make every run fail.
      if (option->count() == 0) continue;
      if (std::find(generations.begin(), generations.end(), generation) != generations.end()) {
        continue;
      }
      std::string list;
      // Joins the numbers as English text: {1, 2} gives "1 and 2", {2, 3, 4} gives "2, 3 and 4".
      // The test for the first entry has to come before the test for the last, because in a list
      // of one, such as {4}, the entry is both and must get no " and ".
      for (std::size_t i = 0; i < generations.size(); ++i) {
        list += (i == 0                        ? ""
                 : i + 1 == generations.size() ? " and "
                                               : ", ") +
                std::to_string(generations[i]);
      }
      // With --transport given for generation 1 of an area, this reads "--transport applies to
      // generation 3 only, not to 1".
      throw UsageError(option->get_name() + " applies to generation" +
                       (generations.size() > 1 ? "s " : " ") + list + " only, not to " +
                       std::to_string(generation));
    }
  }

 private:
  std::vector<std::pair<CLI::Option*, std::vector<int>>> limited_;
};

// The start point of an area or one-way calculation.  The address fields
// exist in the first two generations only.
struct StartInputs {
  std::string at;  // lon,lat
  std::string node;
  std::string search;
  // A level alone does not make a start point: MakeStart leaves this and rest_address out when it
  // looks for one.
  int32_t geo_level = 0;
  std::string addr_code;
  std::string address;
  std::string rest_address;
  std::string zip;
};

// Adds the start options and ties the address ones to geo_generations through limits. The options
// refer to the fields of s, so s has to live until the Runner has used it.
void DeclareStart(CLI::App& app, StartInputs& s, GenerationLimits& limits,
                  std::vector<int> geo_generations) {
  const char* group = "Start point";
  app.add_option("--start", s.at, "The start point as lon,lat (Lon, Lat)")->group(group);
  app.add_option("--start-node", s.node, "The start point's network node (Node)")->group(group);
  const std::vector<std::pair<CLI::Option*, int>> geo = {
      {app.add_option("--start-search", s.search, "An address text to start from (SearchString)"),
       0},
      {app.add_option("--start-geo-level", s.geo_level, "Its address level (GeoLevel)")
           ->capture_default_str(),
       0},
      {app.add_option("--start-addr-code", s.addr_code, "An address code (AddrCode)"), 0},
      {app.add_option("--start-address", s.address, "An address (Address)"), 0},
      {app.add_option("--start-rest-address", s.rest_address, "The rest of it (RestAddress)"), 0},
      {app.add_option("--start-zip", s.zip, "A postal code (ZipCode)"), 0},
  };
  // Group and limit are set in one place for all the address options, so one added to the list
  // above gets both. --start and --start-node are not in the list and fit every generation.
  for (const auto& [option, unused] : geo) limits.Limit(option->group(group), geo_generations);
}

// Makes the start record of a calculation: S is StartGeoPnt, which has address fields, or
// StartPnt, which has none. For StartPnt the address inputs are not copied, so
// GenerationLimits::Check has to have refused them before; otherwise an address alone would get
// past the first test and be dropped.
template <typename S>
S MakeStart(const StartInputs& in) {
  // One input is enough, and several may be given together; those that S has room for are all
  // copied into the record. --start-geo-level and --start-rest-address do not count, since they
  // only add to an address.
  if (in.at.empty() && in.node.empty() && in.search.empty() && in.addr_code.empty() &&
      in.address.empty() && in.zip.empty()) {
    throw UsageError("no start point: give --start lon,lat, --start-node or an address");
  }
  S s{};
  if (!in.at.empty()) {
    std::vector<std::string> parts = Split(in.at, ',');
    // Exactly two parts, stricter than for a location: "139.7,35.6" passes, "139.7,35.6,Tokyo"
    // does not.
    if (parts.size() != 2 || parts[0].empty() || parts[1].empty()) {
      throw UsageError("--start \"" + in.at + "\" is not lon,lat");
    }
    Put(s.Lon, parts[0], "the start longitude");
    Put(s.Lat, parts[1], "the start latitude");
  }
  Put(s.Node, in.node, "--start-node");
  // Has to be decided at compile time: StartPnt lacks these members, and a plain if would not
  // compile for it.
  if constexpr (std::is_same_v<S, StartGeoPnt>) {
    Put(s.SearchString, in.search, "--start-search");
    s.GeoLevel = in.geo_level;
    Put(s.AddrCode, in.addr_code, "--start-addr-code");
    Put(s.Address, in.address, "--start-address");
    Put(s.RestAddress, in.rest_address, "--start-rest-address");
    Put(s.ZipCode, in.zip, "--start-zip");
  }
  return s;
}

// Generations: the option and the way to run each one.
void DeclareGeneration(CLI::App& app, int& generation, int last) {
  // The numbers 1 to last are the only values the parser lets through. The switches of the Runners
  // build on that: their default branch stands for the last generation and is not reached with any
  // other number.
  std::vector<int> all;
  for (int g = 1; g <= last; ++g) all.push_back(g);
  app.add_option("-g,--generation", generation, "The generation of the calculation")
      ->check(CLI::IsMember(all))
      ->capture_default_str();
}

// ---------------------------------------------------------------------------
// Commands: discovery, account, messages.

Command Networks() {
  Command c;
  c.path = "networks";
  c.summary = "List the road networks the account may use";
  c.calls = {"NVX_RVWS_GetUsableNWInfosCount", "NVX_RVWS_GetUsableNWInfo"};
  c.description = "Asks the administration service at --url for the networks the account may use.";
  c.example =
      "kolvarin --url http://127.0.0.1:33333/RVAdmin/Admin.asmx --user me --uuid u1 networks";
  c.shows = {ListShows<NWInfo>("NWInfos")};
  c.declare = [](CLI::App&) -> Runner {
    return [](Context&) {
      // Has to succeed with a positive number, so an account without networks ends here as a
      // failure and the vector below has at least one element.
      int n = Call("GetUsableNWInfosCount", Success::kPositive, NVX_RVWS_GetUsableNWInfosCount);
      // Sized before the loop, so each call fills an element in place; indexes run from 0 to n -
      // 1.
      std::vector<NWInfo> networks(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) {
        Call(
            "GetUsableNWInfo", Success::kOne,
            [&] { return NVX_RVWS_GetUsableNWInfo(&networks[static_cast<std::size_t>(i)], i); },
            false);
      }
      return std::vector<Section>{ListOf("NWInfos", networks)};
    };
  };
  return c;
}

Command Servers() {
  Command c;
  c.path = "servers";
  c.summary = "Discover the distance and geocoding servers of a network";
  c.calls = {"NVX_RVWS_GetUsableNWInfosCount", "NVX_RVWS_GetUsableNWInfo",
             "NVX_RVWS_GetUsableRVServer", "NVX_RVWS_GetUsableGeoServer"};
  c.description =
      "Asks the administration service at --url for the usable networks, then for the "
      "distance server of the network --network and for the geocoding server, and prints the "
      "identities the service handed out (give their WSURL as --url to later commands).";
  c.example = "kolvarin --url http://127.0.0.1:33333/RVAdmin/Admin.asmx servers --network 0";
  c.shows = {RecordShows<NWInfo>("NWInfo", "the network chosen"),
             RecordShows<Environ>("Environ", "the distance identity"),
             RecordShows<Environ>("GeoEnviron", "the geocoding identity")};
  c.declare = [](CLI::App& app) -> Runner {
    // Held by a shared_ptr because the option writes through a reference after this function has
    // returned; the Runner's copy keeps the number alive until it is read.
    auto index = std::make_shared<int>(0);
    app.add_option("--network", *index, "The index of the network to use (from 0)")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    return [index](Context&) {
      int n = Call("GetUsableNWInfosCount", Success::kPositive, NVX_RVWS_GetUsableNWInfosCount);
      // The upper bound is known only once the service has answered, so it is tested here and not
      // by the option's check, which merely refuses negative numbers. With 2 networks, 0 and 1
      // pass and 2 is refused.
      if (*index >= n) {
        throw UsageError("--network " + std::to_string(*index) + ": the account may use " +
                         std::to_string(n) + " network" + (n == 1 ? "" : "s") + ", from 0");
      }
      NWInfo network{};
      Call(
          "GetUsableNWInfo", Success::kOne,
          [&] { return NVX_RVWS_GetUsableNWInfo(&network, *index); }, false);
      // The call takes a pointer it could write through. Giving it a copy keeps network as it was
      // listed, which is what the NWInfo section prints.
      NWInfo sent = network;
      Call("GetUsableRVServer", Success::kOne, [&] { return NVX_RVWS_GetUsableRVServer(&sent); });
      Call("GetUsableGeoServer", Success::kOne, NVX_RVWS_GetUsableGeoServer);
      Environ distance{};
      Environ geocoding{};
      // The two discovery calls hand back no identity of their own; both are read from the library
      // here, which is why this comes after them.
      NVX_RVWS_GetEnviron(&distance);
      NVX_RVWS_GetGeoEnviron(&geocoding);
      return std::vector<Section>{RecordOf("NWInfo", &network), RecordOf("Environ", &distance),
                                  RecordOf("GeoEnviron", &geocoding)};
    };
  };
  return c;
}

Command Account() {
  Command c;
  c.path = "account";
  c.summary = "Show the account's information";
  c.calls = {"NVX_RVWS_GetUserInformation"};
  c.description =
      "Asks the administration service for the account's membership, limits and counts.";
  c.example = "kolvarin --url http://127.0.0.1:33333/RVAdmin/Admin.asmx --user me account";
  c.shows = {RecordShows<UserInformation>("UserInformation")};
  c.declare = [](CLI::App&) -> Runner {
    // No identity is passed from the Context: the call takes just the record to fill, unlike the
    // address searches further down.
    return [](Context&) {
      UserInformation info{};
      Call("GetUserInformation", Success::kOne, [&] { return NVX_RVWS_GetUserInformation(&info); });
      return std::vector<Section>{RecordOf("UserInformation", &info)};
    };
  };
  return c;
}

Command Message() {
  Command c;
  c.path = "message";
  c.summary = "Show a numbered message of the distance or the geocoding service";
  c.calls = {"NVX_RVWS_GetRVWSMessage", "NVX_KPWS_GetKPWSMessage"};
  c.description =
      "Asks the distance service (or, with --service geocoding, the geocoding service) for "
      "its message NUMBER.";
  c.example = "kolvarin --url http://127.0.0.1:8080/RVWS/Service.asmx message 1";
  c.shows = {ValueShows("Message")};
  c.declare = [](CLI::App& app) -> Runner {
    struct Inputs {
      int number = 0;
      std::string service = "distance";
    };
    auto in = std::make_shared<Inputs>();
    app.add_option("number", in->number, "The message's number")->required();
    app.add_option("--service", in->service, "The service whose message it is")
        ->check(CLI::IsMember({"distance", "geocoding"}))
        ->capture_default_str();
    return [in](Context&) {
      // Zeroed, so that the buffer reads as an empty text if nothing is written to it.
      char text[512] = {};
      // The option's check admits two words, so anything but "distance" is "geocoding". The flag
      // picks both the call and the name reported for it, which keeps a failure from being laid to
      // the wrong function.
      const bool distance = in->service == "distance";
      Call(distance ? "GetRVWSMessage" : "GetKPWSMessage", Success::kOne, [&] {
        return distance ? NVX_RVWS_GetRVWSMessage(in->number, text)
                        : NVX_KPWS_GetKPWSMessage(in->number, text);
      });
      // The library's text is CP932, the tool's output UTF-8. The size goes along so that the
      // reading stays within the buffer.
      return std::vector<Section>{ValueOf("Message", Utf8FromCp932(FieldText(text, sizeof text)))};
    };
  };
  return c;
}

// ---------------------------------------------------------------------------
// Commands: calculations over the location list.

struct RouteInputs {
  LocationInputs locations;
  CRParam param{};
  // The outputs are switched on here, when the record is made, because the options capture their
  // defaults from it later. The fields not named, such as Datum and RouteKind, stay 0 from the
  // braces above.
  RouteInputs() {
    param.PntsOutput = 1;
    param.RnsOutput = 1;
    param.TrdsOutput = 1;
    param.HighwayOutput = 1;
    param.TollOutput = 1;
  }
};

// The route through the locations, in their order or in the service's.
Command Route(const std::string& path, const std::string& summary, const std::string& call_name,
              int (*calculate)()) {
  Command c;
  c.path = path;
  c.summary = summary;
  // call_name comes without its prefix: here it is completed to the full name of the function,
  // while Call gets it as it is. It has to name the same function as calculate, which nothing
  // checks.
  c.calls = {"NVX_RVWS_SetCRParam", "NVX_RVWS_" + call_name};
  c.description =
      "Sends the locations with the route parameters (CRParam) to the distance "
      "service and prints the locations with their figures, the shape points, the "
      "route nodes, the toll sections and the network.";
  c.example = "kolvarin --url http://127.0.0.1:8080/ " + path +
              " 139.7671,35.6812,Tokyo 139.7006,35.6896,Shinjuku --pnts-output 0";
  c.shows = {ListShows<Loc>("Locs"), ListShows<Pnt>("Pnts"), ListShows<Rn>("Rns"),
             ListShows<Trd>("Trds"), RecordShows<NWInfo>("NWInfo", "when the service names one")};
  // Both are captured by value, since they are needed long after Route() has returned.
  c.declare = [call_name, calculate](CLI::App& app) -> Runner {
    auto in = std::make_shared<RouteInputs>();
    DeclareLocations(app, in->locations, "The locations, in order");
    // A shorthand for the lines below. The Runner captures in and not p, because in is what keeps
    // the record alive.
    CRParam& p = in->param;
    Number(app, "--datum", p.Datum, "Datum");
    Number(app, "--coordinate-format", p.CoordinateFormat, "CoordinateFormat");
    Number(app, "--calc-kind", p.CalcKind, "CalcKind: the kind of calculation");
    Number(app, "--transport", p.Transport, "Transport: the vehicle");
    Number(app, "--pnts-output", p.PntsOutput, "PntsOutput: the shape points to return");
    Number(app, "--rns-output", p.RnsOutput, "RnsOutput: the route nodes to return");
    Number(app, "--trds-output", p.TrdsOutput, "TrdsOutput: the toll sections to return");
    Number(app, "--highway-output", p.HighwayOutput, "HighwayOutput: the highway figures");
    Number(app, "--toll-output", p.TollOutput, "TollOutput: the tolls");
    Number(app, "--route-kind", p.RouteKind, "RouteKind: the route's priorities");
    return [in, call_name, calculate](Context&) {
      // Locations and parameters have to be in the library before the calculation, which takes no
      // arguments of its own. Missing locations throw here, before anything is calculated.
      FillLocations(in->locations);
      Call(
          "SetCRParam", Success::kOne, [&] { return NVX_RVWS_SetCRParam(&in->param); }, false);
      Call(call_name, Success::kZero, calculate);
      // The elements of a braced list are evaluated from left to right, so the sections are read,
      // and later stand, in the order that shows announces.
      return std::vector<Section>{Locs(), Pnts(), Rns(), Trds(), NetworkOfResult()};
    };
  };
  return c;
}

Command StraightLine() {
  Command c;
  c.path = "straight-line";
  c.summary = "Calculate straight-line figures over the locations";
  c.calls = {"NVX_RVWS_SetCSLParam", "NVX_RVWS_CalcStraightLine"};
  c.description =
      "Sends the locations with CSLParam to the distance service and prints the "
      "locations with their figures, the points of the line and the network.";
  c.example =
      "kolvarin --url http://127.0.0.1:8080/ straight-line 139.7671,35.6812 "
      "139.7006,35.6896";
  c.shows = {ListShows<Loc>("Locs"), ListShows<Pnt>("Pnts"),
             RecordShows<NWInfo>("NWInfo", "when the service names one")};
  c.declare = [](CLI::App& app) -> Runner {
    struct Inputs {
      LocationInputs locations;
      // Both parameters start at 0 and have an option each; there are no output switches to preset
      // as there are for a route.
      CSLParam param{};
    };
    auto in = std::make_shared<Inputs>();
    DeclareLocations(app, in->locations, "The locations, in order");
    Number(app, "--datum", in->param.Datum, "Datum");
    Number(app, "--coordinate-format", in->param.CoordinateFormat, "CoordinateFormat");
    return [in](Context&) {
      FillLocations(in->locations);
      Call(
          "SetCSLParam", Success::kOne, [&] { return NVX_RVWS_SetCSLParam(&in->param); }, false);
      Call("CalcStraightLine", Success::kZero, NVX_RVWS_CalcStraightLine);
      // Neither route nodes nor toll sections are read: shows does not announce them for this
      // command, and the two lists have to agree.
      return std::vector<Section>{Locs(), Pnts(), NetworkOfResult()};
    };
  };
  return c;
}

// ---------------------------------------------------------------------------
// Area calculation, three generations.

struct AreaInputs {
  // The options are bound before the generation is known, so this one record holds the fields of
  // all three; RunArea copies those that the chosen parameter record has.
  int generation = 3;
  int32_t datum = 0;
  int32_t coordinate_format = 0;
  int32_t calc_kind = 0;
  int32_t not_use_hiway = 0;
  int32_t transport = 0;
  int32_t polygon_kind = 0;
  int32_t area_kind = 0;
  int32_t area_range = 0;
  int32_t polygon_level = 0;
  int32_t donut_polygon_level = 0;
  int32_t area_direction = 0;
  int32_t polygon_detail = 0;
  StartInputs start;
  // Filled while the options are declared and read when the Runner starts, so it lives in the same
  // shared record as the values it guards.
  GenerationLimits limits;
};

// One generation: its parameter record and its calls.
template <typename P>
struct AreaGeneration {
  // The names are for error reports and stand beside the functions they belong to. The type P ties
  // set and get to one record, so mixing two generations' records does not compile; a wrong name
  // or a wrong calculate would.
  const char* set_name;
  int (*set)(P*);
  int (*get)(P*);
  const char* calc_name;
  int (*calculate)();
};

// Runs one generation of the area calculation. Fields shared by the three records are copied
// plainly, the others under if constexpr, because a member missing from P must not even be
// compiled. A missing or malformed start point throws while the record is filled, before the
// library is called.
template <typename P>
std::vector<Section> RunArea(const AreaInputs& in, const AreaGeneration<P>& g) {
  P p{};
  p.Datum = in.datum;
  p.CoordinateFormat = in.coordinate_format;
  p.CalcKind = in.calc_kind;
  p.PolygonKind = in.polygon_kind;
  p.AreaKind = in.area_kind;
  p.AreaRange = in.area_range;
  p.PolygonLevel = in.polygon_level;
  p.DonutPolygonLevel = in.donut_polygon_level;
  p.AreaDirection = in.area_direction;
  // The third generation names a vehicle and starts from a plain point; the first two have the
  // highway switch and a start that may be an address.
  if constexpr (std::is_same_v<P, CA3Param>) {
    p.Transport = in.transport;
    p.StartPnt = MakeStart<StartPnt>(in.start);
  } else {
    p.NotUseHiway = in.not_use_hiway;
    p.StartGeoPnt = MakeStart<StartGeoPnt>(in.start);
  }
  // The first generation's record has no such field. Leaving its option out in silence would
  // mislead, so the limits of Area() refuse it for generation 1.
  if constexpr (!std::is_same_v<P, CAParam>) p.PolygonDetail = in.polygon_detail;
  Call(
      g.set_name, Success::kOne, [&] { return g.set(&p); }, false);
  Call(g.calc_name, Success::kZero, g.calculate);
  std::vector<Section> sections{Pnts(), NetworkOfResult()};
  if constexpr (!std::is_same_v<P, CAParam>) {
    // Read back after the calculation into a record of its own, so that the value printed is the
    // library's and not the one sent in p. For generation 1 get is not called, as there is nothing
    // to read.
    P echoed{};
    g.get(&echoed);
    sections.push_back(ValueOf("PolygonDetail", static_cast<long long>(echoed.PolygonDetail)));
  }
  return sections;
}

Command Area() {
  Command c;
  c.path = "area";
  c.summary = "Calculate the area reachable from a start point";
  c.calls = {"NVX_RVWS_SetCAParam",  "NVX_RVWS_CalcArea",    "NVX_RVWS_SetCA2Param",
             "NVX_RVWS_CalcArea2",   "NVX_RVWS_SetCA3Param", "NVX_RVWS_CalcArea3",
             "NVX_RVWS_GetCA2Param", "NVX_RVWS_GetCA3Param"};
  c.description =
      "Sends the start point and the area's limits to the distance service (generation 1: "
      "CAParam, 2: CA2Param, 3: CA3Param) and prints the outline of the area as polygon "
      "points, the network and, for generations 2 and 3, the polygon detail the service "
      "used.  Generations 1 and 2 may start from an address.";
  c.example =
      "kolvarin --url http://127.0.0.1:8080/ area --start 139.7671,35.6812 "
      "--area-kind 1 --area-range 600";
  c.shows = {ListShows<Pnt>("Pnts"), RecordShows<NWInfo>("NWInfo", "when the service names one"),
             ValueShows("PolygonDetail", "generations 2 and 3")};
  c.declare = [](CLI::App& app) -> Runner {
    auto in = std::make_shared<AreaInputs>();
    // Refers into the shared record, so the limits noted here are the same object that the Runner
    // checks.
    GenerationLimits& limits = in->limits;
    DeclareGeneration(app, in->generation, 3);
    // The address options are for generations 1 and 2, the ones whose record holds a StartGeoPnt.
    // This list and the branch in RunArea have to change together.
    DeclareStart(app, in->start, limits, {1, 2});
    Number(app, "--datum", in->datum, "Datum");
    Number(app, "--coordinate-format", in->coordinate_format, "CoordinateFormat");
    Number(app, "--calc-kind", in->calc_kind, "CalcKind: the kind of calculation");
    limits.Limit(Number(app, "--not-use-hiway", in->not_use_hiway,
                        "NotUseHiway: avoid highways (generations 1 and 2)"),
                 {1, 2});
    limits.Limit(Number(app, "--transport", in->transport, "Transport: the vehicle (generation 3)"),
                 {3});
    Number(app, "--polygon-kind", in->polygon_kind, "PolygonKind");
    Number(app, "--area-kind", in->area_kind, "AreaKind: what limits the area");
    Number(app, "--area-range", in->area_range, "AreaRange: the limit");
    Number(app, "--polygon-level", in->polygon_level, "PolygonLevel");
    Number(app, "--donut-polygon-level", in->donut_polygon_level, "DonutPolygonLevel");
    Number(app, "--area-direction", in->area_direction, "AreaDirection");
    limits.Limit(
        Number(app, "--polygon-detail", in->polygon_detail, "PolygonDetail (generations 2 and 3)"),
        {2, 3});
    return [in](Context&) {
      // Comes before the switch, so an option that does not fit is refused before the library is
      // touched. A start address without -g ends here, since the generation is 3 unless told
      // otherwise.
      in->limits.Check(in->generation);
      switch (in->generation) {
        case 1:
          return RunArea(
              *in, AreaGeneration<CAParam>{"SetCAParam", NVX_RVWS_SetCAParam, NVX_RVWS_GetCAParam,
                                           "CalcArea", NVX_RVWS_CalcArea});
        case 2:
          return RunArea(
              *in, AreaGeneration<CA2Param>{"SetCA2Param", NVX_RVWS_SetCA2Param,
                                            NVX_RVWS_GetCA2Param, "CalcArea2", NVX_RVWS_CalcArea2});
        // Generation 3, the one number left that the option's check admits. As default it also
        // gives the lambda a return on every path.
        default:
          return RunArea(
              *in, AreaGeneration<CA3Param>{"SetCA3Param", NVX_RVWS_SetCA3Param,
                                            NVX_RVWS_GetCA3Param, "CalcArea3", NVX_RVWS_CalcArea3});
      }
    };
  };
  return c;
}

// ---------------------------------------------------------------------------
// One-way calculation, four generations.

struct OneWayInputs {
  int generation = 4;
  LocationInputs locations;
  // One text per --address; FillGeoLocs makes a destination of each, after those from the
  // locations.
  std::vector<std::string> addresses;
  int32_t datum = 0;
  int32_t coordinate_format = 0;
  int32_t calc_kind = 0;
  int32_t not_use_hiway = 0;
  int32_t transport = 0;
  int32_t area_kind = 0;
  int32_t area_range = 0;
  int32_t area_direction = 0;
  // The highway figures, tolls and toll sections are on unless switched off. Shape points and
  // route nodes start at 0, unlike for a route: no section of this command prints them.
  int32_t highway_output = 1;
  int32_t toll_output = 1;
  int32_t pnts_output = 0;
  int32_t rns_output = 0;
  int32_t trds_output = 1;
  int32_t route_kind = 0;
  StartInputs start;
  GenerationLimits limits;
};

template <typename P>
struct OneWayGeneration {
  // As for the area, but without a getter: nothing of the parameter record is read back after a
  // one-way calculation.
  const char* set_name;
  int (*set)(P*);
  const char* calc_name;
  int (*calculate)();
};

// The destinations of the first two generations: geocoded destinations made
// from the locations and from the address texts.
void FillGeoLocs(const OneWayInputs& in) {
  // Locations may be missing only when there is an address. Either way at least one destination is
  // left when this function reaches SetGeoLocs.
  FillLocations(in.locations, !in.addresses.empty());
  std::vector<GeoLoc> destinations;
  // Reads the list back from the library instead of parsing the arguments again, so the locations
  // of the file are included and come first.
  for (const Loc& loc : ReadAll<Loc>("GetLocs", NVX_RVWS_GetLocsCount, NVX_RVWS_GetLocs)) {
    GeoLoc d{};
    // Copies whole fields, terminator and all, without converting the text again. The size is that
    // of the destination, so each field of Loc must be at least as large as its namesake in
    // GeoLoc.
    std::memcpy(d.Node, loc.Node, sizeof d.Node);
    std::memcpy(d.Lon, loc.Lon, sizeof d.Lon);
    std::memcpy(d.Lat, loc.Lat, sizeof d.Lat);
    std::memcpy(d.Tag, loc.Tag, sizeof d.Tag);
    destinations.push_back(d);
  }
  for (const std::string& address : in.addresses) {
    GeoLoc d{};
    // An address destination has its search text and nothing else; coordinates, node and tag stay
    // empty. With two locations and one address, the address is the third destination.
    Put(d.SearchString, address, "--address");
    destinations.push_back(d);
  }
  Call(
      "SetGeoLocs", Success::kOne,
      [&] {
        return NVX_RVWS_SetGeoLocs(destinations.data(), static_cast<int>(destinations.size()));
      },
      false);
}

// The toll sections of each destination of the fourth generation.
std::vector<std::vector<Trd>> TollSectionsByDestination() {
  // Gets one list per destination, empty ones included, so that the position in the outer list is
  // the destination's index.
  std::vector<std::vector<Trd>> lists;
  const int destinations = NVX_RVWS_GetLocsCount();
  for (int d = 0; d < destinations; ++d) {
    std::vector<Trd> sections;
    // No count is asked for: sections are read by index until the library returns something other
    // than 1. For a destination with two sections, s = 0 and s = 1 are kept and s = 2 ends the
    // loop.
    for (int s = 0;; ++s) {
      Trd trd{};
      if (NVX_RVWS_GetCOW4Trd(&trd, d, s) != 1) break;
      sections.push_back(trd);
    }
    lists.push_back(std::move(sections));
  }
  return lists;
}

// Runs one generation of the one-way calculation. The parameter record is filled first, so a bad
// start point throws before the destinations are put into the library; the calculation then needs
// both the destinations and the record in place.
template <typename P>
std::vector<Section> RunOneWay(const OneWayInputs& in, const OneWayGeneration<P>& g) {
  // Tells the first two generations from the last two. It decides the start point, the destination
  // list that is filled and the list that is read back, and those three must agree.
  constexpr bool kGeocoded = std::is_same_v<P, COWParam> || std::is_same_v<P, COW2Param>;
  P p{};
  p.Datum = in.datum;
  p.CoordinateFormat = in.coordinate_format;
  p.CalcKind = in.calc_kind;
  p.AreaKind = in.area_kind;
  p.AreaRange = in.area_range;
  p.AreaDirection = in.area_direction;
  if constexpr (kGeocoded) {
    p.NotUseHiway = in.not_use_hiway;
    p.StartGeoPnt = MakeStart<StartGeoPnt>(in.start);
  } else {
    p.Transport = in.transport;
    p.StartPnt = MakeStart<StartPnt>(in.start);
  }
  // Generations 2 to 4. The limits set in OneWay() repeat this condition as {2, 3, 4}, so a change
  // here needs one there.
  if constexpr (!std::is_same_v<P, COWParam>) {
    p.HighwayOutput = in.highway_output;
    p.TollOutput = in.toll_output;
  }
  if constexpr (std::is_same_v<P, COW4Param>) {
    p.PntsOutput = in.pnts_output;
    p.RnsOutput = in.rns_output;
    p.TrdsOutput = in.trds_output;
    p.RouteKind = in.route_kind;
  }
  // Filling the wrong list would leave the calculation without its destinations: GeoLocs for the
  // first two generations, Locs for the others.
  if constexpr (kGeocoded) {
    FillGeoLocs(in);
  } else {
    FillLocations(in.locations);
  }
  Call(
      g.set_name, Success::kOne, [&] { return g.set(&p); }, false);
  Call(g.calc_name, Success::kZero, g.calculate);
  std::vector<Section> sections;
  // The figures come back in the destinations, so the list printed is the one that was filled
  // above.
  if constexpr (kGeocoded) {
    sections.push_back(ListOf(
        "GeoLocs", ReadAll<GeoLoc>("GetGeoLocs", NVX_RVWS_GetGeoLocsCount, NVX_RVWS_GetGeoLocs)));
  } else {
    sections.push_back(Locs());
  }
  sections.push_back(NetworkOfResult());
  if constexpr (std::is_same_v<P, COW4Param>) {
    sections.push_back(GroupsOf("TrdLists", TollSectionsByDestination()));
  }
  return sections;
}

Command OneWay() {
  Command c;
  c.path = "one-way";
  c.summary = "Calculate the figures from a start point to many destinations";
  c.calls = {"NVX_RVWS_SetCOWParam",  "NVX_RVWS_CalcOneWay",   "NVX_RVWS_SetCOW2Param",
             "NVX_RVWS_CalcOneWay2",  "NVX_RVWS_SetCOW3Param", "NVX_RVWS_CalcOneWay3",
             "NVX_RVWS_SetCOW4Param", "NVX_RVWS_CalcOneWay4",  "NVX_RVWS_GetCOW4Trd"};
  c.description =
      "Sends the start point and the destinations to the distance service (generation 1: "
      "COWParam, 2: COW2Param, 3: COW3Param, 4: COW4Param) and prints the destinations with "
      "their figures and the network; generation 4 also prints the toll sections of each "
      "destination.  Generations 1 and 2 take geocoded destinations (the locations, and "
      "address texts given with --address); 3 and 4 take the locations.";
  c.example =
      "kolvarin --url http://127.0.0.1:8080/ one-way --start 139.7671,35.6812 "
      "139.7006,35.6896,Shinjuku 139.7454,35.6586,Shiba";
  // The first two lists exclude each other: a run prints one or the other, depending on the
  // generation.
  c.shows = {ListShows<GeoLoc>("GeoLocs", "generations 1 and 2"),
             ListShows<Loc>("Locs", "generations 3 and 4"),
             RecordShows<NWInfo>("NWInfo", "when the service names one"),
             Shows{"TrdLists", Shape::kGroups, &TypeOf<Trd>(), "generation 4"}};
  c.declare = [](CLI::App& app) -> Runner {
    auto in = std::make_shared<OneWayInputs>();
    GenerationLimits& limits = in->limits;
    DeclareGeneration(app, in->generation, 4);
    DeclareLocations(app, in->locations, "The destinations");
    // Repeating the option adds to the vector. Given without -g it is refused, since the default
    // generation is 4.
    limits.Limit(app.add_option("--address", in->addresses,
                                "A destination given by its address text (SearchString; "
                                "generations 1 and 2; may be repeated)"),
                 {1, 2});
    DeclareStart(app, in->start, limits, {1, 2});
    Number(app, "--datum", in->datum, "Datum");
    Number(app, "--coordinate-format", in->coordinate_format, "CoordinateFormat");
    Number(app, "--calc-kind", in->calc_kind, "CalcKind: the kind of calculation");
    limits.Limit(Number(app, "--not-use-hiway", in->not_use_hiway,
                        "NotUseHiway: avoid highways (generations 1 and 2)"),
                 {1, 2});
    limits.Limit(
        Number(app, "--transport", in->transport, "Transport: the vehicle (generations 3 and 4)"),
        {3, 4});
    Number(app, "--area-kind", in->area_kind, "AreaKind: what limits the search");
    Number(app, "--area-range", in->area_range, "AreaRange: the limit");
    Number(app, "--area-direction", in->area_direction, "AreaDirection");
    limits.Limit(Number(app, "--highway-output", in->highway_output,
                        "HighwayOutput: the highway figures (generations 2 to 4)"),
                 {2, 3, 4});
    limits.Limit(
        Number(app, "--toll-output", in->toll_output, "TollOutput: the tolls (generations 2 to 4)"),
        {2, 3, 4});
    limits.Limit(Number(app, "--pnts-output", in->pnts_output, "PntsOutput (generation 4)"), {4});
    limits.Limit(Number(app, "--rns-output", in->rns_output, "RnsOutput (generation 4)"), {4});
    limits.Limit(Number(app, "--trds-output", in->trds_output,
                        "TrdsOutput: the toll sections of each destination (generation 4)"),
                 {4});
    limits.Limit(Number(app, "--route-kind", in->route_kind, "RouteKind (generation 4)"), {4});
    return [in](Context&) {
      // Has to precede the switch: RunOneWay does not read the fields that its record lacks, so an
      // unsuited option would otherwise have no effect and no message.
      in->limits.Check(in->generation);
      switch (in->generation) {
        case 1:
          return RunOneWay(*in, OneWayGeneration<COWParam>{"SetCOWParam", NVX_RVWS_SetCOWParam,
                                                           "CalcOneWay", NVX_RVWS_CalcOneWay});
        case 2:
          return RunOneWay(*in, OneWayGeneration<COW2Param>{"SetCOW2Param", NVX_RVWS_SetCOW2Param,
                                                            "CalcOneWay2", NVX_RVWS_CalcOneWay2});
        case 3:
          return RunOneWay(*in, OneWayGeneration<COW3Param>{"SetCOW3Param", NVX_RVWS_SetCOW3Param,
                                                            "CalcOneWay3", NVX_RVWS_CalcOneWay3});
        default:
          return RunOneWay(*in, OneWayGeneration<COW4Param>{"SetCOW4Param", NVX_RVWS_SetCOW4Param,
                                                            "CalcOneWay4", NVX_RVWS_CalcOneWay4});
      }
    };
  };
  return c;
}

// ---------------------------------------------------------------------------
// The generic commands.

// The service's message, added to a failure of a generic command.
[[noreturn]] void RethrowWithMessage(LibraryFailure failure, const char* message) {
  // The size is fixed here, so message must point to at least 256 bytes; the buffers of invoke and
  // geo-invoke have just that length.
  std::string text = Utf8FromCp932(FieldText(message, 256));
  // An empty message adds nothing, and the failure goes on as it came. The failure was taken by
  // value, so the note goes into this copy, which is the one thrown.
  if (!text.empty()) failure.set_note("service message: " + text);
  throw failure;
}

Command Invoke() {
  Command c;
  c.path = "invoke";
  c.summary = "Send a generic command to the distance service";
  c.calls = {"NVX_RVWS_SetParam", "NVX_RVWS_Invoke", "NVX_RVWS_GetParam"};
  c.description =
      "Sends COMMAND with the parameters (Param) and the locations (none is fine), and prints "
      "the service's message, the parameters it returned, the locations, shape points, route "
      "nodes, toll sections and the network.  A command without CALCROUTE, CALCOPTROUTE, "
      "CALCAREA, GETNETWORKINFO, GETNEARESTNODE or ENUMNEARNODE in it goes to the geocoding "
      "service.";
  c.example =
      "kolvarin --url http://127.0.0.1:8080/ invoke CALCROUTE 139.7671,35.6812 "
      "139.7006,35.6896";
  c.shows = {ValueShows("ResultMessage"),
             RecordShows<Param>("Param"),
             ListShows<Loc>("Locs"),
             ListShows<Pnt>("Pnts"),
             ListShows<Rn>("Rns"),
             ListShows<Trd>("Trds"),
             RecordShows<NWInfo>("NWInfo", "when the service names one")};
  c.declare = [](CLI::App& app) -> Runner {
    struct Inputs {
      std::string command;
      LocationInputs locations;
      Param param{};
      std::string start;
      std::string start_node;
    };
    auto in = std::make_shared<Inputs>();
    app.add_option("command", in->command, "The command text")->required();
    DeclareLocations(app, in->locations, "The locations");
    Param& p = in->param;
    // Set before the Number calls below, which capture these values as the defaults they show. The
    // remaining fields are 0 from the braces of Inputs.
    p.LocsOutput = p.PntsOutput = p.RnsOutput = p.TrdsOutput = 1;
    p.CalcRoute_HighwayOutput = p.CalcRoute_TollOutput = 1;
    Number(app, "--datum", p.Datum, "Datum");
    Number(app, "--coordinate-format", p.CoordinateFormat, "CoordinateFormat");
    Number(app, "--calc-kind", p.CalcKind, "CalcKind: the kind of calculation");
    Number(app, "--not-use-hiway", p.NotUseHiway, "NotUseHiway: avoid highways");
    Number(app, "--locs-output", p.LocsOutput, "LocsOutput: the locations to return");
    Number(app, "--pnts-output", p.PntsOutput, "PntsOutput: the shape points to return");
    Number(app, "--rns-output", p.RnsOutput, "RnsOutput: the route nodes to return");
    Number(app, "--trds-output", p.TrdsOutput, "TrdsOutput: the toll sections to return");
    Number(app, "--highway-output", p.CalcRoute_HighwayOutput, "CalcRoute_HighwayOutput");
    Number(app, "--toll-output", p.CalcRoute_TollOutput, "CalcRoute_TollOutput");
    Number(app, "--route-kind", p.CalcRoute_RouteKind, "CalcRoute_RouteKind");
    app.add_option("--start", in->start, "CalcArea_StartLon and CalcArea_StartLat as lon,lat")
        ->group(kParameters);
    app.add_option("--start-node", in->start_node, "CalcArea_StartNode")->group(kParameters);
    Number(app, "--area-kind", p.CalcArea_AreaKind, "CalcArea_AreaKind");
    Number(app, "--area-range", p.CalcArea_Range, "CalcArea_Range");
    Number(app, "--polygon-level", p.CalcArea_PolygonLevel, "CalcArea_PolygonLevel");
    Number(app, "--area-direction", p.CalcArea_AreaDirection, "CalcArea_AreaDirection");
    return [in](Context&) {
      const std::string command = ToCp932(in->command, "the command");
      // Locations are optional for a generic command, yet the list is filled even when none are
      // given, because that also clears it.
      FillLocations(in->locations, true);
      Param& param = in->param;
      if (!in->start.empty()) {
        // A temporary StartInputs lets MakeStart check and split the lon,lat text. Its at is not
        // empty here, so the error for a missing start point cannot occur, just the one for a
        // malformed text.
        StartInputs start;
        start.at = in->start;
        StartPnt at = MakeStart<StartPnt>(start);
        // The size is that of the source field, so the two CalcArea fields must be at least as
        // large as Lon and Lat of StartPnt. The zeroed start record brings the terminators along.
        std::memcpy(param.CalcArea_StartLon, at.Lon, sizeof at.Lon);
        std::memcpy(param.CalcArea_StartLat, at.Lat, sizeof at.Lat);
      }
      // Independent of --start: a node may be given alone, together with coordinates or, as an
      // empty text, not at all.
      Put(param.CalcArea_StartNode, in->start_node, "--start-node");
      Call(
          "SetParam", Success::kOne, [&] { return NVX_RVWS_SetParam(&param); }, false);
      // Zeroed and declared outside the try block, because the handler reads it too. If the call
      // fails without writing a message, it is empty and no note is added.
      char message[256] = {};
      try {
        Call("Invoke", Success::kOne, [&] { return NVX_RVWS_Invoke(command.c_str(), message); });
      } catch (const LibraryFailure& failure) {
        RethrowWithMessage(failure, message);
      }
      // A fresh record, so that what is printed is what the library holds after the call and not
      // the parameters as they were typed.
      Param answered{};
      NVX_RVWS_GetParam(&answered);
      return std::vector<Section>{
          ValueOf("ResultMessage", Utf8FromCp932(FieldText(message, sizeof message))),
          RecordOf("Param", &answered),
          Locs(),
          Pnts(),
          Rns(),
          Trds(),
          NetworkOfResult()};
    };
  };
  return c;
}

Command GeoInvoke() {
  Command c;
  c.path = "geo-invoke";
  c.summary = "Send a generic command to the geocoding service";
  c.calls = {"NVX_RVWS_SetGeoParam", "NVX_RVWS_AddGeoItem", "NVX_RVWS_GeoInvoke",
             "NVX_RVWS_GetGeoItems", "NVX_RVWS_GetGeoInfo"};
  c.description =
      "Sends COMMAND with the geocoding parameters (GeoParam) and one item per TEXT (its "
      "SearchString), and prints the service's message, the items it returned and the data "
      "set.  A command containing ENUM sends no items.";
  c.example = "kolvarin --url http://127.0.0.1:8080/ geo-invoke GEOCODE 東京都千代田区丸の内一丁目";
  c.shows = {ValueShows("ResultMessage"), ListShows<GeoItem>("GeoItems"),
             RecordShows<GeoInfo>("GeoInfo", "when the service names one")};
  c.declare = [](CLI::App& app) -> Runner {
    struct Inputs {
      std::string command;
      std::vector<std::string> texts;
      GeoParam param{};
      std::string search_enum;
      // The three levels are given once and copied into each item, so texts with different levels
      // need separate runs.
      int16_t result_level = 0;
      int16_t upper_level = 0;
      int16_t lower_level = 0;
    };
    auto in = std::make_shared<Inputs>();
    app.add_option("command", in->command, "The command text")->required();
    app.add_option("texts", in->texts, "The search texts, one item each");
    Number(app, "--datum", in->param.Datum, "Datum");
    Number(app, "--coordinate-format", in->param.CoordinateFormat, "CoordinateFormat");
    Number(app, "--address-level", in->param.AddressLevel, "AddressLevel");
    Number(app, "--search-flag", in->param.SearchFlag, "SearchFlag");
    app.add_option("--search-enum-string", in->search_enum, "SearchEnumString")->group(kParameters);
    Number(app, "--result-level", in->result_level, "ResultLevel of every item");
    Number(app, "--upper-level", in->upper_level, "UpperLevel of every item");
    Number(app, "--lower-level", in->lower_level, "LowerLevel of every item");
    return [in](Context&) {
      const std::string command = ToCp932(in->command, "the command");
      Put(in->param.SearchEnumString, in->search_enum, "--search-enum-string");
      Call(
          "SetGeoParam", Success::kOne, [&] { return NVX_RVWS_SetGeoParam(&in->param); }, false);
      // Items are added one at a time to a list that the library keeps, so it has to be emptied
      // first or older items would be sent along.
      NVX_RVWS_ClearGeoItems();
      for (const std::string& text : in->texts) {
        GeoItem item{};
        Put(item.SearchString, text, "the search text");
        item.ResultLevel = in->result_level;
        item.UpperLevel = in->upper_level;
        item.LowerLevel = in->lower_level;
        Call(
            "AddGeoItem", Success::kPositive, [&] { return NVX_RVWS_AddGeoItem(&item); }, false);
      }
      char message[256] = {};
      try {
        Call("GeoInvoke", Success::kOne,
             [&] { return NVX_RVWS_GeoInvoke(command.c_str(), message); });
      } catch (const LibraryFailure& failure) {
        RethrowWithMessage(failure, message);
      }
      // Asked for after the command has succeeded. No value means that there is no data set to
      // show, and the section then gets a null record.
      std::optional<GeoInfo> info = ReadPresent(NVX_RVWS_GetGeoInfo);
      return std::vector<Section>{
          ValueOf("ResultMessage", Utf8FromCp932(FieldText(message, sizeof message))),
          ListOf("GeoItems",
                 ReadAll<GeoItem>("GetGeoItems", NVX_RVWS_GetGeoItemsCount, NVX_RVWS_GetGeoItems)),
          RecordOf("GeoInfo", info ? &*info : nullptr)};
    };
  };
  return c;
}

// ---------------------------------------------------------------------------
// Address searches: the caller's identity, parameters and items.

struct SearchInputs {
  AddressSearchParam param{};
  // This and the fields below serve the item searches. The count and enumeration searches take a
  // single code, kept apart, and use just param of this record.
  std::vector<std::string> args;
  int32_t address_level = 0;
  // Unlike address_level, which goes into every item, this is handed to the call itself;
  // SearchAddress is the one search that takes it.
  int32_t search_address_level = 0;
  double distance = 0;
};

void DeclareSearchParam(CLI::App& app, AddressSearchParam& p) {
  Number(app, "--datum", p.Datum, "Datum");
  Number(app, "--coordinate-format", p.CoordinateFormat, "CoordinateFormat");
  Number(app, "--search-flag", p.SearchFlag, "SearchFlag");
}

// A search over an array of items, one per argument.
template <typename Item>
struct ItemSearch {
  // The searches are written as positional braces, and the first seven members are all strings:
  // two swapped texts would compile and end up in the wrong place. New members belong at the end
  // or need every initialiser changed.
  std::string path;
  std::string summary;
  std::string call;  // without its prefix
  std::string description;
  std::string example;
  std::string arg_name;  // the positional's name: "texts", "codes", ...
  std::string arg_help;
  // Adds the options peculiar to one search; may be null when it has none. All three pointers are
  // plain function pointers, so the lambdas given for them cannot capture and get what they need
  // through SearchInputs.
  void (*options)(CLI::App&, SearchInputs&);
  // Puts one argument into a zeroed item; number counts from 1 and is meant for error messages. It
  // may throw, which ends the command before anything is sent.
  void (*fill)(Item&, const std::string& arg, std::size_t number, const SearchInputs&);
  // Gives the library's functions one common form. Most adapters ignore the SearchInputs; the one
  // for SearchAddress takes its extra level from there.
  int (*search)(const SearchInputs&, Environ*, AddressSearchParam*, int, Item*, GeoInfo*);
};

template <typename Item>
Command MakeItemSearch(const ItemSearch<Item>& s) {
  Command c;
  c.path = s.path;
  c.summary = s.summary;
  c.calls = {"NVX_KPWS_" + s.call};
  c.description = s.description;
  c.example = s.example;
  c.shows = {ListShows<Item>("Items"),
             RecordShows<GeoInfo>("GeoInfo", "when the service names one")};
  // Captures a copy of s, and the Runner makes another: the argument is a temporary in
  // AddressSearches() and is gone by the time a command is declared.
  c.declare = [s](CLI::App& app) -> Runner {
    auto in = std::make_shared<SearchInputs>();
    app.add_option(s.arg_name, in->args, s.arg_help)->required();
    DeclareSearchParam(app, in->param);
    if (s.options != nullptr) s.options(app, *in);
    return [s, in](Context& context) {
      std::vector<Item> items(in->args.size());
      // All items are filled before the call, so one bad argument stops the whole search and no
      // partial request goes out. There is at least one item, as the positional is required.
      for (std::size_t i = 0; i < items.size(); ++i) {
        items[i] = Item{};
        s.fill(items[i], in->args[i], i + 1, *in);
      }
      GeoInfo info{};
      // A single call for all items. The answers are written into the same records that carried
      // the questions, so the vector is printed as it is afterwards.
      Call(s.call, Success::kZero, [&] {
        return s.search(*in, &context.environ, &in->param, static_cast<int>(items.size()),
                        items.data(), &info);
      });
      return std::vector<Section>{ListOf("Items", items), DataSet(info)};
    };
  };
  return c;
}

void AddressLevelOption(CLI::App& app, SearchInputs& in) {
  Number(app, "--address-level", in.address_level, "AddressLevel of every item");
}

// A search that counts the addresses under one code.
struct CountSearch {
  std::string path;
  std::string summary;
  std::string call;
  std::string description;
  std::string example;
  std::string arg_name;
  std::string arg_help;
  // Points straight at a library function; the two count searches share one signature and need no
  // adapter.
  int (*count)(Environ*, AddressSearchParam*, const char*, int*, GeoInfo*);
};

Command MakeCountSearch(const CountSearch& s) {
  Command c;
  c.path = s.path;
  c.summary = s.summary;
  c.calls = {"NVX_KPWS_" + s.call};
  c.description = s.description;
  c.example = s.example;
  c.shows = {ValueShows("Count"), RecordShows<GeoInfo>("GeoInfo", "when the service names one")};
  c.declare = [s](CLI::App& app) -> Runner {
    auto in = std::make_shared<SearchInputs>();
    // Held apart from the SearchInputs, whose args are a list, so that the positional takes
    // exactly one code.
    auto code = std::make_shared<std::string>();
    app.add_option(s.arg_name, *code, s.arg_help)->required();
    DeclareSearchParam(app, in->param);
    return [s, in, code](Context& context) {
      // The help text of the argument does double duty as the label of the text being converted.
      // The converted copy has to stay in scope for the call below, which gets a pointer into it.
      const std::string text = ToCp932(*code, s.arg_help);
      int count = 0;
      GeoInfo info{};
      Call(s.call, Success::kZero,
           [&] { return s.count(&context.environ, &in->param, text.c_str(), &count, &info); });
      return std::vector<Section>{ValueOf("Count", static_cast<long long>(count)), DataSet(info)};
    };
  };
  return c;
}

// A search that lists the addresses under one code, into an array that is
// made larger once when the service says how many there are.
template <typename Item>
struct EnumSearch {
  std::string path;
  std::string summary;
  std::string call;
  std::string description;
  std::string example;
  std::string arg_name;
  std::string arg_help;
  // Each enumeration has a code of its own. With the wrong one, a full array would count as a
  // plain failure and never be enlarged.
  int capacity_code;  // the failure that tells the array is too small
  int (*enumerate)(Environ*, AddressSearchParam*, const char*, int, Item*, int*, GeoInfo*);
};

template <typename Item>
Command MakeEnumSearch(const EnumSearch<Item>& s) {
  Command c;
  c.path = s.path;
  c.summary = s.summary;
  c.calls = {"NVX_KPWS_" + s.call};
  c.description = s.description;
  c.example = s.example;
  c.shows = {ListShows<Item>("Items"),
             RecordShows<GeoInfo>("GeoInfo", "when the service names one")};
  c.declare = [s](CLI::App& app) -> Runner {
    auto in = std::make_shared<SearchInputs>();
    auto code = std::make_shared<std::string>();
    // The first array holds 1000 records unless --capacity says otherwise; the check keeps it
    // between 1 and 1000000, so it is never empty.
    auto capacity = std::make_shared<int>(1000);
    app.add_option(s.arg_name, *code, s.arg_help)->required();
    app.add_option("--capacity", *capacity,
                   "Room for this many addresses at first; made larger once when the service "
                   "has more")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    DeclareSearchParam(app, in->param);
    return [s, in, code, capacity](Context& context) {
      const std::string text = ToCp932(*code, s.arg_help);
      std::vector<Item> items(static_cast<std::size_t>(*capacity));
      int count = 0;
      GeoInfo info{};
      // Takes items by reference and asks for its size and address at each call. That is what lets
      // the same lambda be used again after the array has been replaced.
      auto search = [&] {
        return s.enumerate(&context.environ, &in->param, text.c_str(),
                           static_cast<int>(items.size()), items.data(), &count, &info);
      };
      // Passing capacity_code makes Call hand that one result back instead of treating it as a
      // failure; any other failure still leaves by exception.
      int result = Call(s.call, Success::kZero, search, true, s.capacity_code);
      if (result == s.capacity_code) {
        // The first call has put the number needed into count: with room for 1000 and a count of
        // 1500, the array becomes 1500 blank records. max keeps a count of 0 or less from giving
        // an empty array or, once cast, a huge size.
        items.assign(static_cast<std::size_t>(std::max(count, 1)), Item{});
        // This time the capacity code is not let through, so a list that has grown in the meantime
        // ends as a failure and the command cannot loop.
        Call(s.call, Success::kZero, search);
      }
      // Drops the records that were not filled: 40 addresses in an array of 1000 leave 40. The
      // clamp keeps a negative count from turning into a huge size, and a count beyond the array
      // from adding blank records.
      items.resize(
          static_cast<std::size_t>(std::clamp<int>(count, 0, static_cast<int>(items.size()))));
      return std::vector<Section>{ListOf("Items", items), DataSet(info)};
    };
  };
  return c;
}

// Makes the commands that take the identity from the Context. Each entry pairs texts with the
// function that does the work, and MakeItemSearch, MakeCountSearch and MakeEnumSearch supply the
// rest.
std::vector<Command> AddressSearches() {
  std::vector<Command> commands;
  // The one search with two levels: --address-level is copied into every item,
  // --search-address-level goes once to the call.
  commands.push_back(MakeItemSearch(ItemSearch<SearchAddressItem>{
      "search", "Find addresses by their text", "SearchAddress",
      "Sends each TEXT to the geocoding service's address analysis and prints, per text, the "
      "address found: its level, code, the part understood and the rest, its position and "
      "full address.",
      "kolvarin --url http://127.0.0.1:8080/ search 東京都千代田区丸の内1-9-1", "texts",
      "The address texts",
      [](CLI::App& app, SearchInputs& in) {
        AddressLevelOption(app, in);
        Number(app, "--search-address-level", in.search_address_level, "searchAddressLevel");
      },
      [](SearchAddressItem& item, const std::string& arg, std::size_t n, const SearchInputs& in) {
        Put(item.SearchAddress, arg, "address text " + std::to_string(n));
        item.AddressLevel = in.address_level;
      },
      [](const SearchInputs& in, Environ* e, AddressSearchParam* p, int n, SearchAddressItem* items,
         GeoInfo* info) {
        return NVX_KPWS_SearchAddress(e, p, in.search_address_level, n, items, info);
      }}));
  // AddressLevelOption fits the options member as it is, so no lambda is needed; fill then copies
  // the level it has read.
  commands.push_back(MakeItemSearch(ItemSearch<CreateFullAddressByCodeItem>{
      "full-address", "Build the full addresses of address codes", "CreateFullAddressByCd",
      "Sends each address CODE to the geocoding service and prints its full address and its "
      "parts, prefecture to house.",
      "kolvarin --url http://127.0.0.1:8080/ full-address 13101 13104", "codes",
      "The address codes", AddressLevelOption,
      [](CreateFullAddressByCodeItem& item, const std::string& arg, std::size_t n,
         const SearchInputs& in) {
        Put(item.SearchAddressCode, arg, "address code " + std::to_string(n));
        item.AddressLevel = in.address_level;
      },
      [](const SearchInputs&, Environ* e, AddressSearchParam* p, int n,
         CreateFullAddressByCodeItem* items,
         GeoInfo* info) { return NVX_KPWS_CreateFullAddressByCd(e, p, n, items, info); }}));
  // No options of its own, hence the null pointer, which MakeItemSearch tests for; fill sets the
  // code and nothing more.
  commands.push_back(MakeItemSearch(ItemSearch<SearchAddressCodeItem>{
      "search-code", "Find the addresses of address codes", "SearchAddressCd",
      "Sends each address CODE to the geocoding service and prints the address it stands for.",
      "kolvarin --url http://127.0.0.1:8080/ search-code 13101", "codes", "The address codes",
      nullptr,
      [](SearchAddressCodeItem& item, const std::string& arg, std::size_t n, const SearchInputs&) {
        Put(item.SearchAddressCode, arg, "address code " + std::to_string(n));
      },
      [](const SearchInputs&, Environ* e, AddressSearchParam* p, int n,
         SearchAddressCodeItem* items,
         GeoInfo* info) { return NVX_KPWS_SearchAddressCd(e, p, n, items, info); }}));
  commands.push_back(MakeCountSearch(CountSearch{
      "count-lower", "Count the addresses one level below an address code", "CountLowerAddressByCd",
      "Asks the geocoding service how many addresses lie one level below CODE.",
      "kolvarin --url http://127.0.0.1:8080/ count-lower 13", "code", "The address code",
      NVX_KPWS_CountLowerAddressByCd}));
  // The capacity code has to be the one belonging to the function beside it, as the retry with a
  // larger array depends on it.
  commands.push_back(MakeEnumSearch(EnumSearch<GeoAddressItem>{
      "enum-lower", "List the addresses one level below an address code", "EnumLowerAddressByCd",
      "Asks the geocoding service for the addresses one level below CODE.",
      "kolvarin --url http://127.0.0.1:8080/ enum-lower 13", "code", "The address code",
      NVX_ERR_ENUM_LOWER_ADDRESS_CAPACITY, NVX_KPWS_EnumLowerAddressByCd}));
  commands.push_back(MakeItemSearch(ItemSearch<GetNearestAddressItem>{
      "nearest", "Find the address nearest to positions", "GetNearestAddress",
      "Sends each position to the geocoding service and prints the nearest address with its "
      "distance.",
      "kolvarin --url http://127.0.0.1:8080/ nearest 139.7671,35.6812", "positions",
      "The positions: lon,lat each",
      [](CLI::App& app, SearchInputs& in) {
        Number(app, "--distance", in.distance, "Distance: sent with every position");
      },
      [](GetNearestAddressItem& item, const std::string& arg, std::size_t n,
         const SearchInputs& in) {
        // An argument holds two values here, so it is split first. "139.7671,35.6812" gives two
        // parts and passes; a third part or an empty one is refused, and the whole search with it.
        std::vector<std::string> parts = Split(arg, ',');
        if (parts.size() != 2 || parts[0].empty() || parts[1].empty()) {
          throw UsageError("position \"" + arg + "\" is not lon,lat");
        }
        Put(item.SearchLon, parts[0], "the longitude of position " + std::to_string(n));
        Put(item.SearchLat, parts[1], "the latitude of position " + std::to_string(n));
        // The same distance is sent with every position. The answer comes back in the same item,
        // so the figure printed after the call is whatever the item then holds.
        item.Distance = in.distance;
      },
      [](const SearchInputs&, Environ* e, AddressSearchParam* p, int n,
         GetNearestAddressItem* items,
         GeoInfo* info) { return NVX_KPWS_GetNearestAddress(e, p, n, items, info); }}));
  commands.push_back(MakeItemSearch(ItemSearch<SearchZipItem>{
      "zip", "Find the addresses of postal codes", "SearchZip",
      "Sends each postal code ZIP to the geocoding service and prints the address it stands "
      "for.",
      "kolvarin --url http://127.0.0.1:8080/ zip 100-0005", "zips", "The postal codes",
      AddressLevelOption,
      [](SearchZipItem& item, const std::string& arg, std::size_t n, const SearchInputs& in) {
        Put(item.SearchZip, arg, "postal code " + std::to_string(n));
        item.AddressLevel = in.address_level;
      },
      [](const SearchInputs&, Environ* e, AddressSearchParam* p, int n, SearchZipItem* items,
         GeoInfo* info) { return NVX_KPWS_SearchZip(e, p, n, items, info); }}));
  commands.push_back(MakeCountSearch(
      CountSearch{"count-zip", "Count the addresses of a postal code", "CountAddressByZip",
                  "Asks the geocoding service how many addresses the postal code ZIP has.",
                  "kolvarin --url http://127.0.0.1:8080/ count-zip 1600021", "zip",
                  "The postal code", NVX_KPWS_CountAddressByZip}));
  // Same flow as enum-lower with another record type, function and capacity code; the code and the
  // function have to be changed as a pair.
  commands.push_back(MakeEnumSearch(EnumSearch<ZipItem>{
      "enum-zip", "List the addresses of a postal code", "EnumAddressByZip",
      "Asks the geocoding service for the addresses of the postal code ZIP.",
      "kolvarin --url http://127.0.0.1:8080/ enum-zip 160", "zip", "The postal code",
      NVX_ERR_ENUM_ADDRESS_BY_ZIP_CAPACITY, NVX_KPWS_EnumAddressByZip}));
  return commands;
}

// ---------------------------------------------------------------------------
// Location files.

Command CsvLoad() {
  Command c;
  c.path = "csv load";
  c.summary = "Read a location file and print its locations";
  c.calls = {"NVX_RVWS_LoadLocationbyCSV"};
  c.description =
      "Reads FILE with the library's loader (Node, Lon, Lat and Tag on each line; "
      "commas, blanks and tabs separate them) and prints the locations.";
  c.example = "kolvarin csv load stops.csv --json";
  c.shows = {ListShows<Loc>("Locs")};
  c.declare = [](CLI::App& app) -> Runner {
    auto in = std::make_shared<LocationInputs>();
    app.add_option("file", in->file, "The location file")->required();
    return [in](Context&) {
      // Uses the file half of LocationInputs, args staying empty. Passing true makes a file
      // without locations print an empty list instead of a usage error that speaks of arguments
      // this command does not have.
      FillLocations(*in, true);
      return std::vector<Section>{Locs()};
    };
  };
  return c;
}

// What keeps a location from being read back from a short location file:
// every field must be there and hold no separator.
std::string UnreadableField(const Loc& loc) {
  // In the order of the columns of a short location file, since the first problem found is the one
  // reported: a location given as bare "139.7,35.6" yields "Node is empty", though its tag is
  // missing too.
  const std::pair<const char*, std::string_view> fields[] = {
      {"Node", FieldText(loc.Node, sizeof loc.Node)},
      {"Lon", FieldText(loc.Lon, sizeof loc.Lon)},
      {"Lat", FieldText(loc.Lat, sizeof loc.Lat)},
      {"Tag", FieldText(loc.Tag, sizeof loc.Tag)}};
  for (const auto& [name, text] : fields) {
    if (text.empty()) return std::string(name) + " is empty";
    // These are the characters that the loader takes as separators, so a tag such as "Tokyo
    // Station" would be read as two fields. The search goes byte by byte, which suits CP932 text:
    // the second byte of a double-byte character is 0x40 or higher, above all three.
    if (text.find_first_of(", \t") != std::string_view::npos) {
      return std::string(name) + " holds a comma, blank or tab";
    }
  }
  // An empty text means that the location can be read back.
  return "";
}

Command CsvSave() {
  Command c;
  c.path = "csv save";
  c.summary = "Write locations to a location file";
  c.calls = {"NVX_RVWS_SaveLocationbyCSV", "NVX_RVWS_SaveLocsbyCSV"};
  c.description =
      "Writes the locations (the arguments, or those of --locations: a conversion) to FILE, "
      "Node, Lon, Lat and Tag on each line, or with --full all fifteen fields of each "
      "location; an existing FILE is replaced only with --force.  Prints the locations "
      "written.  A location whose Node or Tag is empty, or holds a blank or a comma, cannot "
      "be read back; the tool warns of it.";
  c.example = "kolvarin csv save stops.csv 139.7671,35.6812,Tokyo,N1 139.7006,35.6896,Shinjuku,N2";
  c.shows = {ListShows<Loc>("Locs")};
  c.declare = [](CLI::App& app) -> Runner {
    struct Inputs {
      std::string file;
      LocationInputs locations;
      bool full = false;
      bool force = false;
    };
    auto in = std::make_shared<Inputs>();
    app.add_option("file", in->file, "The file to write")->required();
    DeclareLocations(app, in->locations, "The locations to write");
    app.add_flag("--full", in->full,
                 "Write all fifteen fields of each location (figures included); such a file "
                 "cannot be read back as locations");
    app.add_flag("--force", in->force, "Replace FILE when it exists");
    return [in](Context& context) {
      const std::string path = ToCp932(in->file, "the file");
      FillLocations(in->locations, true);
      // Taken before the save and returned after it, so the section shows the list as it was
      // handed to the library.
      Section written = Locs();
      std::vector<Loc> locs = ReadAll<Loc>("GetLocs", NVX_RVWS_GetLocsCount, NVX_RVWS_GetLocs);
      // With --full the loop does not run at all: such a file is not meant to be read back.
      // Otherwise each doubtful location gets a warning, and the save goes ahead regardless.
      for (std::size_t i = 0; i < locs.size() && !in->full; ++i) {
        std::string problem = UnreadableField(locs[i]);
        if (!problem.empty()) {
          // Goes to the error stream, so the warnings do not mix with the sections printed as the
          // command's result.
          std::cerr << "kolvarin: warning: location " << i + 1
                    << " cannot be read back: " << problem << '\n';
        }
      }
      // The save functions take nothing but a path, so the choice has to be left in the Context,
      // and before they are called.
      context.force = in->force;
      try {
        if (in->full) {
          Call(
              "SaveLocsbyCSV", Success::kOne, [&] { return NVX_RVWS_SaveLocsbyCSV(path.c_str()); },
              false);
        } else {
          Call(
              "SaveLocationbyCSV", Success::kOne,
              [&] { return NVX_RVWS_SaveLocationbyCSV(path.c_str()); }, false);
        }
      } catch (LibraryFailure& failure) {
        // The two save functions report a cancelled save with different codes, so both are tested;
        // other failures pass without the hint.
        if (failure.code() == NVX_ERR_LOCS_SAVE_CANCELLED ||
            failure.code() == NVX_ERR_LOC_SAVE_CANCELLED) {
          failure.set_note(in->file + " exists; --force replaces it");
        }
        // Rethrows the very object caught. It was caught by a reference that is not const, so the
        // note set above goes with it.
        throw;
      }
      return std::vector<Section>{written};
    };
  };
  return c;
}

}  // namespace

const std::vector<Command>& Commands() {
  // Built at the first call and kept until the program ends, so the reference stays valid for
  // callers. The lambda is called on the spot, which lets the table be filled step by step and
  // still be const.
  static const std::vector<Command> commands = [] {
    std::vector<Command> all = {
        Networks(),
        Servers(),
        Route("route", "Calculate the route through the locations in their order", "CalcRoute",
              NVX_RVWS_CalcRoute),
        Route("opt-route", "Calculate the optimised route through the locations", "CalcOptRoute",
              NVX_RVWS_CalcOptRoute),
        StraightLine(),
        Area(),
        OneWay(),
        Invoke(),
        GeoInvoke(),
    };
    // The list returned is a temporary that lives until the loop ends, so its commands can be
    // moved out instead of copied.
    for (Command& c : AddressSearches()) all.push_back(std::move(c));
    all.push_back(Account());
    all.push_back(Message());
    // The paths of these two have two words; the first, "csv", is the group that GroupSummary
    // describes.
    all.push_back(CsvLoad());
    all.push_back(CsvSave());
    return all;
  }();
  return commands;
}

std::string GroupSummary(const std::string& group) {
  if (group == "csv") return "Read and write location files";
  // An unknown group gives an empty text and no error, so a new group of commands needs a line
  // above to have a summary.
  return "";
}

}  // namespace kolvarin_cli
