// The geocoding service: the address searches by text, code, position and
// postal code, and the generic geocoding command, all over the gazetteer.
#include <string>
#include <vector>

#include "sim/geometry.h"
#include "sim/handlers.h"
#include "sim/records.h"
#include "sim/soap.h"
#include "sim/text.h"

namespace kolvarin::sim {
namespace {

// Every item of an address search's Items list, handed to `answer` with the
// answer's Items element.  kMalformed without Param or Items, or when a
// number of the Param is not one; kTooMany beyond the account's limit.
template <typename Answer>
int ForEachItem(Call& call, const char* item, Answer answer) {
  // The checks come before any output, so a request refused here gets no Items element.
  pugi::xml_node param = Child(call.request, "Param"), items = Child(call.request, "Items");
  if (!param || !items) return kMalformed;
  Numbers n;
  // These numbers are checked for form and not used further; `n` gathers the failures, so one ok()
  // after the loop is enough.
  for (const char* name : {"Datum", "CoordinateFormat", "SearchFlag"}) n.Int(param, name);
  if (!n.ok()) return kMalformed;
  // Counted in a pass of its own, so that a request over the limit is refused before any item is
  // answered. Exactly the limit is still allowed.
  int count = 0;
  ForEachChild(items, item, [&](pugi::xml_node) { ++count; });
  if (count > call.limits.geo_items) return kTooMany;
  pugi::xml_node out = call.out.append_child("Items");
  int code = kOk;
  ForEachChild(items, item, [&](pugi::xml_node node) {
    // The first failing item decides the result, and the ones after it are not answered. Items
    // already written stay in the output, so callers must go by the returned code.
    if (code == kOk) code = answer(node, out);
  });
  if (code == kOk) WriteGeoInfo(call.out, call.gazetteer);
  return code;
}

// The finest place of a postal code, or null.
const Place* ByPostalCode(const Gazetteer& gazetteer, std::string_view text) {
  // Text that is not a full postal code becomes an empty string, for which the gazetteer returns
  // nothing. Matches come coarsest first, so back() is a municipality whenever one has the code;
  // among several it is the one with the highest address code.
  std::vector<const Place*> found = gazetteer.ByPostalCode(PostalDigits(text, false), false);
  return found.empty() ? nullptr : found.back();
}

// Without a place the two elements are still written, but empty, so an answer has the same shape
// whether or not anything was found.
void AddPosition(pugi::xml_node item, const Place* place) {
  if (place == nullptr) {
    Add(item, "Lon", "");
    Add(item, "Lat", "");
  } else {
    AddFixed(item, "Lon", place->lon, 6);
    AddFixed(item, "Lat", place->lat, 6);
  }
}

// One item of the generic geocoding command.
void WriteGeoItem(pugi::xml_node items, const Gazetteer& gazetteer, std::string_view search,
                  const Place* place, std::string_view rest, std::string_view tag) {
  pugi::xml_node item = items.append_child("GeoItem");
  Add(item, "SearchString", search);
  // Level 0 stands for no place. A prefecture therefore has upper level 0 and a municipality 1,
  // and the lower level equals the place's own when the gazetteer holds nothing beneath it.
  AddInt(item, "ResultLevel", place != nullptr ? place->level : 0);
  AddInt(item, "UpperLevel", place != nullptr ? place->level - 1 : 0);
  // LowerLevel works out an index from the address of the place, so `place` must point into this
  // same gazetteer.
  AddInt(item, "LowerLevel", place != nullptr ? gazetteer.LowerLevel(*place) : 0);
  Add(item, "ResultCode", place != nullptr ? place->code : "");
  Add(item, "ResultAddress", place != nullptr ? place->full_name : "");
  Add(item, "ResultRestAddress", rest);
  std::string reading = place != nullptr ? FullReading(gazetteer, *place) : "";
  Add(item, "ResultKana", reading);
  // Converted from the hiragana reading, so the two forms cannot disagree; without a place both
  // are empty.
  Add(item, "ResultKataKana", Katakana(reading));
  Add(item, "ResultZip", place != nullptr ? place->postal_code : "");
  AddPosition(item, place);
  Add(item, "Tag", tag);
}

}  // namespace

int RunGeoCommand(Call& call) {
  pugi::xml_node command = Child(call.request, "KPWSGeoCommand");
  pugi::xml_node param = Child(command, "Param");
  if (!command || !param) return kMalformed;
  Numbers n;
  for (const char* name : {"Datum", "CoordinateFormat", "AddressLevel", "SearchFlag"}) {
    n.Int(param, name);
  }
  if (!n.ok()) return kMalformed;
  const std::string enum_string = ChildText(param, "SearchEnumString");
  // The environment and the echoed Param are written before the command word is looked at, so they
  // are already in the output when a later check returns an error.
  WriteEnviron(call.out, IdentityFor(call, Child(command, "Environ"), Service::kKpws), "WSURL");
  pugi::xml_node echo = call.out.append_child("Param");
  for (const char* name : {"Datum", "CoordinateFormat", "AddressLevel"}) {
    // Reads again what the loop above has already checked, so no new failure can arise here.
    AddInt(echo, name, n.Int(param, name));
  }
  Add(echo, "SearchEnumString", enum_string);
  AddInt(echo, "SearchFlag", n.Int(param, "SearchFlag"));

  const std::string word = CommandWord(ChildText(command, "Command"));
  pugi::xml_node requested = Child(command, "GeoItems");
  int count = 0;
  ForEachChild(requested, "GeoItem", [&](pugi::xml_node) { ++count; });
  // Applies to every command, including the two enumerations, which do not use the requested
  // items.
  if (count > call.limits.geo_items) return kTooMany;
  pugi::xml_node items = call.out.append_child("GeoItems");
  const Gazetteer& g = call.gazetteer;
  if (word == "GEOCODE" || word == "ZIPCODE") {
    const int finest = n.Int(param, "AddressLevel");
    // Each requested item gets exactly one GeoItem, found or not, with its own search string and
    // tag, so the caller can pair answers with questions.
    ForEachChild(requested, "GeoItem", [&](pugi::xml_node item) {
      std::string search = ChildText(item, "SearchString"), tag = ChildText(item, "Tag");
      if (word == "ZIPCODE") {
        // A postal code matches as a whole or not at all, so the rest is either empty or the
        // entire search string.
        const Place* place = ByPostalCode(g, search);
        WriteGeoItem(items, g, search, place, place != nullptr ? "" : search, tag);
        return;
      }
      Gazetteer::Match m = g.Find(search, finest);
      // Without a match the length is 0, and the whole search string, trimmed, is returned as the
      // rest.
      WriteGeoItem(items, g, search, m.place, TrimBlanks(std::string_view(search).substr(m.length)),
                   tag);
    });
  } else if (word == "ENUMADDRESS" || word == "ENUMZIP") {
    std::vector<const Place*> places;
    if (word == "ENUMADDRESS") {
      bool known = false;
      // An empty string lists the prefectures and "13" the municipalities of that prefecture. A
      // municipality's code is known but has nothing below it, so it succeeds with an empty list;
      // an unknown code is kUnplaced.
      places = g.Below(TrimBlanks(enum_string), &known);
      if (!known) return kUnplaced;
    } else {
      std::string digits = PostalDigits(enum_string, true);
      if (digits.empty()) return kMalformed;
      // Fewer than seven digits ask for every code that begins with them: "160" also finds
      // "160-0021", while the full code must match exactly.
      places = g.ByPostalCode(digits, digits.size() < 7);
    }
    // The account's limit holds for the places found as well as for the items requested, because
    // one short prefix can match many.
    if (places.size() > static_cast<std::size_t>(call.limits.geo_items)) return kTooMany;
    // An enumerated place has no search text of its own, so its full name stands in as the search
    // string, with no rest and no tag.
    for (const Place* p : places) WriteGeoItem(items, g, p->full_name, p, "", "");
  } else {
    return kUnknownCommand;
  }
  WriteGeoInfo(call.out, g);
  return kOk;
}

int RunSearchAddress(Call& call) {
  Numbers n;
  // The depth of the search comes from the request itself and holds for all its items; it is
  // checked before any item is looked at.
  const int level = n.Int(call.request, "SearchAddressLevel");
  if (!n.ok()) return kMalformed;
  return ForEachItem(call, "SearchAddressItem", [&](pugi::xml_node item, pugi::xml_node out) {
    Numbers item_numbers;
    // Checked for form only; the search below uses the request's level.
    item_numbers.Int(item, "AddressLevel");
    if (!item_numbers.ok()) return kMalformed;
    std::string text = ChildText(item, "SearchAddress");
    Gazetteer::Match m = call.gazetteer.Find(text, level);
    std::string_view whole = text;
    pugi::xml_node a = out.append_child("SearchAddressItem");
    Add(a, "SearchAddress", text);
    AddInt(a, "AddressLevel", m.place != nullptr ? m.place->level : 0);
    Add(a, "AddressCode", m.place != nullptr ? m.place->code : "");
    // The text is cut at the match length: "東京都 新宿区西新宿" gives "東京都 新宿区", with the blank inside
    // kept, and the rest "西新宿". Without a match the first part is empty and the rest is the whole
    // text.
    Add(a, "AnalyzedAddress", TrimBlanks(whole.substr(0, m.length)));
    Add(a, "RestAddress", TrimBlanks(whole.substr(m.length)));
    AddPosition(a, m.place);
    Add(a, "FullAddress", m.place != nullptr ? m.place->full_name : "");
    Add(a, "Tag", "");
    return kOk;
  });
}

int RunCreateFullAddress(Call& call) {
  return ForEachItem(
      call, "CreateFullAddressByCodeItem", [&](pugi::xml_node item, pugi::xml_node out) {
        Numbers item_numbers;
        item_numbers.Int(item, "AddressLevel");
        if (!item_numbers.ok()) return kMalformed;
        std::string code = ChildText(item, "SearchAddressCode");
        // Blanks are trimmed for the lookup, while the answer repeats the code as it was sent. An
        // unknown code is no error: its item has level 0 and empty fields.
        const Place* place = call.gazetteer.ByCode(TrimBlanks(code));
        pugi::xml_node a = out.append_child("CreateFullAddressByCodeItem");
        Add(a, "SearchAddressCode", code);
        AddInt(a, "AddressLevel", place != nullptr ? place->level : 0);
        Add(a, "AddressCode", place != nullptr ? place->code : "");
        Add(a, "FullAddress", place != nullptr ? place->full_name : "");
        Add(a, "PrefAddress", place != nullptr ? call.gazetteer.PrefectureOf(*place).name : "");
        // Filled for municipalities alone: "13104" gives 東京都 and 新宿区, while "13" gives 東京都 and an
        // empty city, since a prefecture's name is already in PrefAddress.
        Add(a, "CityAddress",
            place != nullptr && place->level == kMunicipalityLevel ? place->name : "");
        // The gazetteer holds nothing finer than a municipality, so these parts are written empty.
        for (const char* name :
             {"StreetAddress", "BlockAddress", "HouseAddress", "OtherAddress", "Tag"}) {
          Add(a, name, "");
        }
        return kOk;
      });
}

int RunSearchAddressCode(Call& call) {
  return ForEachItem(call, "SearchAddressCodeItem", [&](pugi::xml_node item, pugi::xml_node out) {
    std::string code = ChildText(item, "SearchAddressCode");
    pugi::xml_node a = out.append_child("SearchAddressCodeItem");
    Add(a, "SearchAddressCode", code);
    // An unknown code is passed on as a null place, and the item still counts as answered.
    WriteAddressItem(a, "AddressItem", call.gazetteer, call.gazetteer.ByCode(TrimBlanks(code)));
    Add(a, "Tag", "");
    return kOk;
  });
}

// Lists or counts the places below one code. Both forms share the same checks and lookup, so the
// count agrees with the length of the list.
int RunLowerAddresses(Call& call, bool enumerate) {
  pugi::xml_node param = Child(call.request, "Param");
  if (!param) return kMalformed;
  Numbers n;
  for (const char* name : {"Datum", "CoordinateFormat", "SearchFlag"}) n.Int(param, name);
  if (!n.ok()) return kMalformed;
  bool known = false;
  std::vector<const Place*> below =
      call.gazetteer.Below(TrimBlanks(ChildText(call.request, "SearchAddressCode")), &known);
  // A municipality passes this test and yields an empty list or a count of 0; only a code that is
  // not in the gazetteer fails.
  if (!known) return kUnplaced;
  if (enumerate) {
    pugi::xml_node items = call.out.append_child("Items");
    for (const Place* p : below) WriteAddressItem(items, "AddressItem", call.gazetteer, p);
  } else {
    AddInt(call.out, "Count", static_cast<long long>(below.size()));
  }
  WriteGeoInfo(call.out, call.gazetteer);
  return kOk;
}

int RunNearestAddress(Call& call) {
  return ForEachItem(call, "GetNearestAddressItem", [&](pugi::xml_node item, pugi::xml_node out) {
    // The texts are kept beside the parsed numbers so that the answer repeats the position exactly
    // as it was written.
    std::string lon_text = ChildText(item, "SearchLon"), lat_text = ChildText(item, "SearchLat");
    std::optional<double> lon = ParseDouble(lon_text), lat = ParseDouble(lat_text);
    Numbers item_numbers;
    // Read only to check its form; Nearest is given the position alone.
    item_numbers.Double(item, "Distance");
    if (!item_numbers.ok()) return kMalformed;
    // A coordinate that does not parse is treated like one outside the area: kUnplaced, not
    // kMalformed. The order matters, as the values may be read only once both are known to exist.
    // One such item ends the whole request.
    if (!lon || !lat || !OnNetwork({*lon, *lat})) return kUnplaced;
    double metres = 0;
    const Place* place = call.gazetteer.Nearest(*lon, *lat, &metres);
    pugi::xml_node a = out.append_child("GetNearestAddressItem");
    Add(a, "SearchLon", lon_text);
    Add(a, "SearchLat", lat_text);
    Add(a, "FullAddress", place->full_name);
    WriteAddressItem(a, "AddressItem", call.gazetteer, place);
    AddFixed(a, "Distance", metres, 1);
    Add(a, "Tag", "");
    return kOk;
  });
}

int RunSearchZip(Call& call) {
  return ForEachItem(call, "SearchZipItem", [&](pugi::xml_node item, pugi::xml_node out) {
    Numbers item_numbers;
    item_numbers.Int(item, "AddressLevel");
    if (!item_numbers.ok()) return kMalformed;
    std::string zip = ChildText(item, "SearchZip");
    // Needs all seven digits; a partial or unknown code gives an item with level 0 and empty
    // fields, not an error.
    const Place* place = ByPostalCode(call.gazetteer, zip);
    pugi::xml_node a = out.append_child("SearchZipItem");
    Add(a, "SearchZip", zip);
    AddInt(a, "AddressLevel", place != nullptr ? place->level : 0);
    Add(a, "AddressCode", place != nullptr ? place->code : "");
    Add(a, "FullAddress", place != nullptr ? place->full_name : "");
    AddPosition(a, place);
    Add(a, "Tag", "");
    return kOk;
  });
}

int RunAddressesByZip(Call& call, bool enumerate) {
  pugi::xml_node param = Child(call.request, "Param");
  if (!param) return kMalformed;
  Numbers n;
  for (const char* name : {"Datum", "CoordinateFormat", "SearchFlag"}) n.Int(param, name);
  // Three to seven digits are accepted here, so "160" is a valid search, while "16" gives an empty
  // string and the request is malformed.
  std::string digits = PostalDigits(ChildText(call.request, "SearchZip"), true);
  if (!n.ok() || digits.empty()) return kMalformed;
  std::vector<const Place*> found = call.gazetteer.ByPostalCode(digits, digits.size() < 7);
  // A valid code that matches nothing still succeeds, with an empty Items element or a count of 0.
  if (enumerate) {
    pugi::xml_node items = call.out.append_child("Items");
    for (const Place* p : found) {
      pugi::xml_node z = items.append_child("ZipItem");
      AddInt(z, "AddressLevel", p->level);
      Add(z, "AddressCode", p->code);
      Add(z, "FullAddress", p->full_name);
      Add(z, "Zip", p->postal_code);
      AddPosition(z, p);
    }
  } else {
    AddInt(call.out, "Count", static_cast<long long>(found.size()));
  }
  WriteGeoInfo(call.out, call.gazetteer);
  return kOk;
}

}  // namespace kolvarin::sim
