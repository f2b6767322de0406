/*
 * Turns the location elements of a request into placed Location records and writes the records of
 * the answers. ReadLocs and ReadGeoLocs share ReadList for the limit and the loop, and each hands
 * its elements to Locate, which finds the position and the gazetteer place. FiguresOf or
 * Unreachable supplies the numbers that WriteLoc and WriteGeoLoc put beside a location. The
 * writers append to a parent node given by the caller, and the order of their calls is the order
 * of the elements in the answer.
 */
#include "sim/records.h"

#include <cmath>

#include "sim/operations.h"
#include "sim/soap.h"
#include "sim/text.h"

namespace kolvarin::sim {
namespace {

// NodeCode puts this in front of an address code and Locate strips it again, so the two must
// agree.
constexpr std::string_view kNodePrefix = "JP";

// Keeps a value that is already there; only a field with no characters at all takes the new one.
void Fill(std::string* field, const std::string& value) {
  if (field->empty()) *field = value;
}

// Runs `read_one` on each `item` child and stops at its first code other than kOk. An absent list
// is kMalformed, while a list without items is kOk with `out` empty.
template <typename ReadOne>
int ReadList(pugi::xml_node list, const char* item, int limit, std::vector<Location>* out,
             ReadOne read_one) {
  if (!list) return kMalformed;
  std::size_t count = 0;
  // Counting comes first, so a list that is too long is refused before anything is placed and
  // `out` is left as it was. Exactly `limit` items are still accepted.
  ForEachChild(list, item, [&](pugi::xml_node) { ++count; });
  if (count > static_cast<std::size_t>(limit)) return kTooMany;
  out->clear();
  out->reserve(count);
  int code = kOk;
  ForEachChild(list, item, [&](pugi::xml_node node) {
    // After a failure the remaining items are passed over. The failed location has been pushed
    // too, so `out` is usable only when the code is kOk.
    if (code != kOk) return;
    Location location;
    code = read_one(node, &location);
    out->push_back(std::move(location));
  });
  return code;
}

}  // namespace

// Bad text also returns 0, so the result alone can't tell it from an absent number; check ok()
// after reading. One failure stays recorded through later good reads.
int Numbers::Int(pugi::xml_node parent, std::string_view name) {
  std::string text = ChildText(parent, name);
  if (TrimBlanks(text).empty()) return 0;
  std::optional<int> value = ParseInt(text);
  if (!value) ok_ = false;
  return value.value_or(0);
}

// Follows the same rule as Int: blank text is 0 and leaves ok() alone, other text that doesn't
// parse clears it.
double Numbers::Double(pugi::xml_node parent, std::string_view name) {
  std::string text = ChildText(parent, name);
  if (TrimBlanks(text).empty()) return 0;
  std::optional<double> value = ParseDouble(text);
  if (!value) ok_ = false;
  return value.value_or(0);
}

// A prefecture is returned alone, since joining would give its reading twice.
std::string FullReading(const Gazetteer& gazetteer, const Place& place) {
  if (place.level == kPrefectureLevel) return place.reading;
  return gazetteer.PrefectureOf(place).reading + place.reading;
}

std::string NodeCode(const Place& place) { return std::string(kNodePrefix) + place.code; }

// Coordinates decide alone once either is given. Otherwise each name is tried only while `place`
// is still null, so an unknown node code falls through to the address code, then the postal code,
// then the search text.
bool Locate(const Gazetteer& gazetteer, const Whereabouts& where, Location* out) {
  const Place* place = nullptr;
  // One coordinate without the other ends in false here, even when a node or an address code is
  // given as well.
  if (!TrimBlanks(where.lon).empty() || !TrimBlanks(where.lat).empty()) {
    std::optional<double> lon = ParseDouble(where.lon), lat = ParseDouble(where.lat);
    if (!lon || !lat || !OnNetwork({*lon, *lat})) return false;
    out->at = {*lon, *lat};
    // The position stays exactly as requested; the nearest place only lends its name and codes,
    // and only to fields that are still empty.
    out->place = gazetteer.Nearest(*lon, *lat, nullptr);
    const Place& near = *out->place;
    Fill(&out->address_code, near.code);
    Fill(&out->address, near.full_name);
    Fill(&out->postal_code, near.postal_code);
    // Level 0 means the request named none.
    if (out->level == 0) out->level = near.level;
    return true;
  }
  std::string_view node = TrimBlanks(where.node);
  // substr shortens itself to the text available, so a node of one character or none simply fails
  // the comparison.
  if (node.substr(0, kNodePrefix.size()) == kNodePrefix) {
    place = gazetteer.ByCode(node.substr(kNodePrefix.size()));
  }
  if (place == nullptr && !TrimBlanks(where.address_code).empty()) {
    place = gazetteer.ByCode(TrimBlanks(where.address_code));
  }
  if (place == nullptr && !TrimBlanks(where.postal_code).empty()) {
    // One postal code may match several places; the last one found is taken.
    std::vector<const Place*> found =
        gazetteer.ByPostalCode(PostalDigits(where.postal_code, false), false);
    if (!found.empty()) place = found.back();
  }
  if (place == nullptr && !TrimBlanks(where.search).empty()) {
    place = gazetteer.Find(where.search, kMunicipalityLevel).place;
  }
  if (place == nullptr) return false;
  // A named place overwrites the address fields and the level, unlike the coordinates above. A
  // caller that wants to keep the request's own values must pass a copy, as ReadGeoLocs does.
  out->at = {place->lon, place->lat};
  out->place = place;
  out->address_code = place->code;
  out->address = place->full_name;
  out->postal_code = place->postal_code;
  out->level = place->level;
  return true;
}

int ReadLocs(const Gazetteer& gazetteer, pugi::xml_node list, int limit,
             std::vector<Location>* out) {
  // Only coordinates and the node can place a Loc, so the other names are passed empty.
  return ReadList(list, "Loc", limit, out, [&](pugi::xml_node loc, Location* location) {
    std::string lon = ChildText(loc, "Lon"), lat = ChildText(loc, "Lat");
    location->node = ChildText(loc, "Node");
    location->tag = ChildText(loc, "Tag");
    if (!Locate(gazetteer, {lon, lat, location->node, "", "", ""}, location)) return kUnplaced;
    return kOk;
  });
}

int ReadGeoLocs(const Gazetteer& gazetteer, pugi::xml_node list, int limit,
                std::vector<Location>* out) {
  return ReadList(list, "GeoLoc", limit, out, [&](pugi::xml_node geo, Location* location) {
    Numbers numbers;
    location->level = numbers.Int(geo, "GeoLevel");
    // Tested before placing, so a level that is not a number gives kMalformed even if the location
    // could not be placed either.
    if (!numbers.ok()) return kMalformed;
    location->search = ChildText(geo, "SearchString");
    location->address_code = ChildText(geo, "AddrCode");
    location->address = ChildText(geo, "Address");
    location->rest_address = ChildText(geo, "RestAddress");
    location->postal_code = ChildText(geo, "ZipCode");
    location->node = ChildText(geo, "Node");
    location->tag = ChildText(geo, "Tag");
    std::string lon = ChildText(geo, "Lon"), lat = ChildText(geo, "Lat");
    // These are views into `location` and the two local strings. Locate writes to the copy
    // `placed`, so the text it reads does not change under it.
    Whereabouts where{
        lon, lat, location->node, location->address_code, location->postal_code, location->search};
    // The fields the request filled are kept; Locate fills the others.
    Location placed = *location;
    // Emptied so that what Locate leaves here comes from the place alone.
    placed.address_code.clear();
    placed.address.clear();
    placed.postal_code.clear();
    if (!Locate(gazetteer, where, &placed)) return kUnplaced;
    Fill(&location->address_code, placed.address_code);
    Fill(&location->address, placed.address);
    Fill(&location->postal_code, placed.postal_code);
    // A level from the request wins over the place's.
    if (location->level == 0) location->level = placed.level;
    location->at = placed.at;
    location->place = placed.place;
    return kOk;
  });
}

// Minutes and seconds are each rounded from the exact time, not one from the other: 89.6 seconds
// give a `time` of 1 and a `dsec` of 90, although 90 seconds would round to 2 minutes.
Figures FiguresOf(const Leg& leg, bool highway, bool tolls) {
  Figures f;
  f.time = std::llround(leg.seconds / 60);
  f.dsec = std::llround(leg.seconds);
  f.dist = std::llround(leg.road);
  // Without `highway` these three stay 0, which differs from the -1 of Unreachable.
  if (highway) {
    f.highway_time = std::llround(leg.expressway_seconds / 60);
    f.highway_dsec = std::llround(leg.expressway_seconds);
    f.highway_dist = std::llround(leg.expressway);
  }
  if (tolls) f.tolls = leg.tolls;
  return f;
}

// Uses -1 because 0 is a valid figure, such as the distance from a point to itself.
Figures Unreachable() {
  Figures f;
  f.time = f.dsec = f.dist = f.highway_time = f.highway_dsec = f.highway_dist = -1;
  f.tolls = {-1, -1, -1, -1, -1};
  return f;
}

void WriteTolls(pugi::xml_node record, const Tolls& tolls) {
  AddInt(record, "Toll_SS", tolls.ss);
  AddInt(record, "Toll_S", tolls.s);
  AddInt(record, "Toll_M", tolls.m);
  AddInt(record, "Toll_L", tolls.l);
  AddInt(record, "Toll_LL", tolls.ll);
}

namespace {

void WriteFigures(pugi::xml_node record, const Figures& f) {
  AddInt(record, "Time", f.time);
  AddInt(record, "DSec", f.dsec);
  AddInt(record, "Dist", f.dist);
  AddInt(record, "HighwayTime", f.highway_time);
  AddInt(record, "HighwayDSec", f.highway_dsec);
  AddInt(record, "HighwayDist", f.highway_dist);
  WriteTolls(record, f.tolls);
}

// The request's node is returned unchanged, even when coordinates placed the location. A blank one
// is replaced by the place's code, or by empty text if there is no place.
std::string NodeOf(const Location& location) {
  if (!TrimBlanks(location.node).empty()) return location.node;
  return location.place != nullptr ? NodeCode(*location.place) : std::string();
}

}  // namespace

void WriteLoc(pugi::xml_node list, const Location& location, const Figures& figures) {
  pugi::xml_node loc = list.append_child("Loc");
  Add(loc, "Node", NodeOf(location));
  AddFixed(loc, "Lon", location.at.lon, 6);
  AddFixed(loc, "Lat", location.at.lat, 6);
  WriteFigures(loc, figures);
  Add(loc, "Tag", location.tag);
}

void WriteGeoLoc(pugi::xml_node list, const Location& location, const Figures& figures) {
  pugi::xml_node geo = list.append_child("GeoLoc");
  Add(geo, "SearchString", location.search);
  AddInt(geo, "GeoLevel", location.level);
  Add(geo, "AddrCode", location.address_code);
  Add(geo, "Address", location.address);
  Add(geo, "RestAddress", location.rest_address);
  Add(geo, "ZipCode", location.postal_code);
  Add(geo, "Node", NodeOf(location));
  AddFixed(geo, "Lon", location.at.lon, 6);
  AddFixed(geo, "Lat", location.at.lat, 6);
  WriteFigures(geo, figures);
  Add(geo, "Tag", location.tag);
}

void WritePnt(pugi::xml_node list, LonLat at) {
  pugi::xml_node pnt = list.append_child("Pnt");
  AddFixed(pnt, "Lon", at.lon, 6);
  AddFixed(pnt, "Lat", at.lat, 6);
}

// Must give the same elements, order and decimals as WritePnt. The text is only fixed tags and
// numbers, so nothing needs escaping.
void AppendPnt(std::string* markup, LonLat at) {
  markup->append("<Pnt><Lon>");
  AppendFixed(markup, at.lon, 6);
  markup->append("</Lon><Lat>");
  AppendFixed(markup, at.lat, 6);
  markup->append("</Lat></Pnt>");
}

// Built on the first call and kept until the program ends, so references to its entries stay
// valid.
const std::vector<Network>& Networks() {
  static const std::vector<Network> networks = {
      {"JPN-SIM-2024", "全国道路網 2024年版（シミュレータ）", true, true,
       "3f2a7c10-5b8e-4d21-9c6a-1e0b7d4f8a21", "8c41d0e2-2f7b-4a95-b3c8-6d9e1a0f5b37"},
      {"JPN-SIM-2024-LOCAL", "一般道路網 2024年版（シミュレータ）", true, false,
       "b7e90d4c-1a63-4f0e-8d25-4c3b2a1f9e60", "e15f3a9b-7c42-4d8e-a6b1-0f9d8c7e6b54"},
  };
  return networks;
}

void WriteNWInfo(pugi::xml_node parent, const Network& network) {
  pugi::xml_node n = parent.append_child("NWInfo");
  Add(n, "Folder", network.folder);
  Add(n, "Note", network.note);
  AddBool(n, "IsDetailExist", network.detail);
  AddBool(n, "IsTollExist", network.tolls);
  Add(n, "NWID", network.id);
  Add(n, "NWID_WithoutSpeed", network.id_without_speed);
}

void WriteAddressItem(pugi::xml_node parent, const char* element, const Gazetteer& gazetteer,
                      const Place* place) {
  pugi::xml_node item = parent.append_child(element);
  // Writes the same ten elements in the same order as for a real place; a change to one branch
  // belongs in the other too.
  if (place == nullptr) {
    for (const char* name : {"AddressLevel", "UpperAddressLevel", "LowerAddressLevel"}) {
      AddInt(item, name, 0);
    }
    for (const char* name : {"AddressCode", "Address", "Kana", "KataKana", "Zip", "Lon", "Lat"}) {
      Add(item, name, "");
    }
    return;
  }
  std::string reading = FullReading(gazetteer, *place);
  AddInt(item, "AddressLevel", place->level);
  // Computed, not looked up: a place of level 2 gives 1.
  AddInt(item, "UpperAddressLevel", place->level - 1);
  AddInt(item, "LowerAddressLevel", gazetteer.LowerLevel(*place));
  Add(item, "AddressCode", place->code);
  Add(item, "Address", place->full_name);
  Add(item, "Kana", reading);
  Add(item, "KataKana", Katakana(reading));
  Add(item, "Zip", place->postal_code);
  AddFixed(item, "Lon", place->lon, 6);
  AddFixed(item, "Lat", place->lat, 6);
}

void WriteGeoInfo(pugi::xml_node parent, const Gazetteer& gazetteer) {
  pugi::xml_node info = parent.append_child("GeoInfo");
  Add(info, "Folder", "JPGEO-SIM-2024");
  // The note carries the current number of places in the gazetteer.
  Add(info, "Note", "住所辞書 " + std::to_string(gazetteer.places().size()) + "件（シミュレータ）");
  Add(info, "GeoID", "SIM-GEO-2024");
}

// Only the name of the URL element varies; its value is `identity.url` in either case.
void WriteEnviron(pugi::xml_node parent, const Identity& identity, const char* url_element) {
  pugi::xml_node e = parent.append_child("Environ");
  Add(e, "UserID", identity.user);
  Add(e, "UUID", identity.uuid);
  Add(e, "HWUID", identity.hwuid);
  Add(e, url_element, identity.url);
  Add(e, "Host", identity.host);
  AddInt(e, "Port", identity.port);
}

}  // namespace kolvarin::sim
