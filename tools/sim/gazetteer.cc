/*
 * Turns a tab-separated table into a sorted list of places and answers lookups over it by code,
 * postal code, position and leading address text. Parse reads the rows into a local object, sorts
 * them by code, then links each municipality to its prefecture. The lookups rely on that order and
 * those indices, so a Gazetteer finds nothing until Parse has filled it; BuiltIn does this once
 * for the embedded table. Results are pointers into the gazetteer's own vector and last as long as
 * it stays alive and unchanged.
 */
#include "sim/gazetteer.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "sim/geometry.h"
#include "sim/text.h"

namespace kolvarin::sim {

// The text of data/gazetteer.tsv, generated into the build by embed.cmake.
extern const unsigned char kBuiltInGazetteer[];
extern const std::size_t kBuiltInGazetteerSize;

namespace {

// Compared as a whole line, so the column order is fixed and Parse can address the fields by
// index.
constexpr std::string_view kHeader = "code\tname\treading\tpostal_code\tlon\tlat";

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Empty fields are kept: "a\t\tb" gives three fields and a trailing tab gives a last empty one, so
// the column count in Parse is exact. The views point into `line`.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// An empty prefix matches nothing. Find depends on this: a prefecture without a short name would
// otherwise match every text.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}

// The name of a prefecture without its last character (都, 府 or 県), as
// people often write it ("東京", "大阪"); empty for 北海道.
std::string_view ShortName(const Place& prefecture) {
  std::string_view name = prefecture.name;
  static constexpr std::string_view kSuffixes[] = {"都", "府", "県"};
  for (std::string_view suffix : kSuffixes) {
    // Sizes are in bytes: "東京都" has nine, its suffix three, which leaves the six of "東京". The
    // strict comparison keeps a name that is nothing but a suffix from becoming empty.
    if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix) {
      return name.substr(0, name.size() - suffix.size());
    }
  }
  return {};
}

}  // namespace

bool Gazetteer::Parse(std::string_view text, Gazetteer* out, std::string* error) {
  Gazetteer g;
  bool header_seen = false;
  std::size_t number = 0;
  // Captures `number` by reference, so the message names the line being read. The checks after the
  // sort cannot use it, because by then the places have lost their line order.
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (!text.empty()) {
    // Blank and comment lines count too, so the number agrees with what an editor shows.
    ++number;
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline takes everything that is left; end + 1 would wrap round to 0
    // there and the loop would not finish.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Done before the test for an empty line, so that a blank line ending in CR LF is skipped as
    // well.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (!header_seen) {
      if (line != kHeader) return fail("the header must be: " + std::string(kHeader));
      header_seen = true;
      continue;
    }
    std::vector<std::string_view> f = SplitTabs(line);
    if (f.size() != 6) return fail("six tab-separated columns expected");
    Place p;
    p.code = std::string(f[0]);
    if (!AllDigits(p.code) || (p.code.size() != 2 && p.code.size() != 5)) {
      return fail("the code must be two digits (prefecture) or five (municipality)");
    }
    p.level = p.code.size() == 2 ? kPrefectureLevel : kMunicipalityLevel;
    p.name = std::string(f[1]);
    p.reading = std::string(f[2]);
    if (p.name.empty() || p.reading.empty() || !IsUtf8(p.name) || !IsUtf8(p.reading)) {
      return fail("the name and the reading must be UTF-8 text");
    }
    p.postal_code = std::string(f[3]);
    // The length test comes first and makes index 3 valid. The hyphen test is still needed, since
    // PostalDigits also accepts seven digits without one.
    if (p.postal_code.size() != 8 || PostalDigits(p.postal_code, false).empty() ||
        p.postal_code[3] != '-') {
      return fail("the postal code must be written 123-4567");
    }
    std::optional<double> lon = ParseDouble(f[4]), lat = ParseDouble(f[5]);
    if (!lon || !lat || !OnNetwork({*lon, *lat})) {
      return fail("the position must be decimal degrees within Japan");
    }
    p.lon = *lon;
    p.lat = *lat;
    g.places_.push_back(std::move(p));
  }
  if (!header_seen) {
    *error = "no header line";
    return false;
  }
  // String order puts "13" before "13104" and that before "14". ByCode's binary search needs this
  // order, equal codes become neighbours, and a prefecture is completed before its municipalities.
  // Indices are taken only after this point.
  std::sort(g.places_.begin(), g.places_.end(),
            [](const Place& a, const Place& b) { return a.code < b.code; });
  for (std::size_t i = 0; i < g.places_.size(); ++i) {
    Place& p = g.places_[i];
    if (i > 0 && g.places_[i - 1].code == p.code) {
      *error = "the code " + p.code + " is listed twice";
      return false;
    }
    if (p.level == kPrefectureLevel) {
      p.prefecture = i;
      p.full_name = p.name;
      continue;
    }
    // ByCode is usable inside this loop because the codes are already sorted and the loop changes
    // none of them.
    const Place* prefecture = g.ByCode(std::string_view(p.code).substr(0, 2));
    if (prefecture == nullptr) {
      *error = "the municipality " + p.code + " has no prefecture " + p.code.substr(0, 2);
      return false;
    }
    // An index is stored rather than a pointer, so it stays right when the gazetteer is copied or
    // moved.
    p.prefecture = static_cast<std::size_t>(prefecture - g.places_.data());
    p.full_name = prefecture->name + p.name;
    g.municipalities_.push_back(i);
  }
  *out = std::move(g);
  return true;
}

const Gazetteer& Gazetteer::BuiltIn() {
  // A function-local static is initialised once, on the first call, even with several threads.
  // Pointers into it stay valid until the program exits.
  static const Gazetteer built_in = [] {
    Gazetteer g;
    std::string error;
    std::string_view text(reinterpret_cast<const char*>(kBuiltInGazetteer), kBuiltInGazetteerSize);
    if (!Parse(text, &g, &error)) {
      // The file is checked by the tests; a broken build must not start.
      std::cerr << "kolvarin-sim: the built-in gazetteer is broken: " << error << "\n";
      std::abort();
    }
    return g;
  }();
  return built_in;
}

const Place* Gazetteer::ByCode(std::string_view code) const {
  // The search gives the first code not less than the one asked for, hence the equality test:
  // "131" could land on "13104" and must yield null.
  auto it = std::lower_bound(places_.begin(), places_.end(), code,
                             [](const Place& p, std::string_view c) { return p.code < c; });
  return it != places_.end() && it->code == code ? &*it : nullptr;
}

std::vector<const Place*> Gazetteer::Below(std::string_view code, bool* known) const {
  std::vector<const Place*> out;
  const Place* parent = code.empty() ? nullptr : ByCode(code);
  // Lets a caller tell a municipality, known but with nothing below it, from a code that does not
  // exist; both give an empty list.
  if (known != nullptr) *known = code.empty() || parent != nullptr;
  if (code.empty()) {
    for (const Place& p : places_) {
      if (p.level == kPrefectureLevel) out.push_back(&p);
    }
  } else if (parent != nullptr && parent->level == kPrefectureLevel) {
    for (std::size_t i : municipalities_) {
      if (places_[i].prefecture == static_cast<std::size_t>(parent - places_.data())) {
        out.push_back(&places_[i]);
      }
    }
  }
  return out;
}

std::vector<const Place*> Gazetteer::ByPostalCode(std::string_view digits, bool prefix) const {
  std::vector<const Place*> out;
  if (digits.empty()) return out;
  for (const Place& p : places_) {
    // The stored form has a hyphen, so it is reduced to digits first: "160-0021" becomes
    // "1600021", which the prefix "160" matches.
    std::string own = PostalDigits(p.postal_code, false);
    if (prefix ? StartsWith(own, digits) : own == digits) out.push_back(&p);
  }
  // The sort must be stable to keep the code order within a level: "13", "13104", "14" become
  // "13", "14", "13104".
  std::stable_sort(out.begin(), out.end(),
                   [](const Place* a, const Place* b) { return a->level < b->level; });
  return out;
}

// Measures every municipality and skips prefectures. On equal distances the lower code stays;
// without municipalities the result is null and the distance 0.
const Place* Gazetteer::Nearest(double lon, double lat, double* metres) const {
  const Place* best = nullptr;
  double best_distance = 0;
  for (std::size_t i : municipalities_) {
    double d = Distance({lon, lat}, {places_[i].lon, places_[i].lat});
    if (best == nullptr || d < best_distance) {
      best = &places_[i];
      best_distance = d;
    }
  }
  if (metres != nullptr) *metres = best_distance;
  return best;
}

int Gazetteer::LowerLevel(const Place& place) const {
  if (place.level == kPrefectureLevel) {
    // `place` must be an element of this gazetteer's own vector, not a copy, because its index
    // comes from its address.
    std::size_t self = static_cast<std::size_t>(&place - places_.data());
    for (std::size_t i : municipalities_) {
      if (places_[i].prefecture == self) return kMunicipalityLevel;
    }
  }
  return place.level;
}

Gazetteer::Match Gazetteer::Find(std::string_view text, int finest_level) const {
  // Any level outside 1 to 2, such as 0, means the full depth.
  if (finest_level < kPrefectureLevel || finest_level > kMunicipalityLevel) {
    finest_level = kMunicipalityLevel;
  }
  const std::size_t start = LeadingBlanks(text);
  std::string_view rest = text.substr(start);

  // The longest name of the candidates that the text at `at` begins with.
  auto longest = [&](std::size_t at, auto&& candidates) -> Match {
    Match best;
    std::string_view here = text.substr(at);
    for (const Place* p : candidates) {
      // Only a strictly longer name replaces the best, so of two places with the same name the one
      // with the lower code wins.
      if (StartsWith(here, p->name) && (best.place == nullptr || p->name.size() > best.length)) {
        best = {p, p->name.size()};
      }
    }
    // Makes the length count from the start of the whole text, which is where callers cut it.
    if (best.place != nullptr) best.length += at;
    return best;
  };
  // A prefecture named by `length` bytes at the start, then perhaps one of
  // its municipalities.
  auto with_municipality = [&](const Place& prefecture, std::size_t length) -> Match {
    Match match{&prefecture, start + length};
    if (finest_level < kMunicipalityLevel) return match;
    // For "東京都 新宿区西新宿" the prefecture ends at byte 9, the blank moves the search to 10, and "新宿区"
    // ends the match at 19. If no municipality follows, the prefecture's match is returned without
    // the blank.
    std::size_t after = match.length + LeadingBlanks(text.substr(match.length));
    Match inner = longest(after, Below(prefecture.code));
    return inner.place != nullptr ? inner : match;
  };

  std::vector<const Place*> prefectures = Below("");
  const Place* prefecture = nullptr;
  for (const Place* p : prefectures) {
    if (StartsWith(rest, p->name) &&
        (prefecture == nullptr || p->name.size() > prefecture->name.size())) {
      prefecture = p;
    }
  }
  if (prefecture != nullptr) return with_municipality(*prefecture, prefecture->name.size());

  // Tried before the short prefecture names, so that a municipality whose name begins with such a
  // short form is matched whole.
  std::vector<const Place*> municipalities;
  for (std::size_t i : municipalities_) municipalities.push_back(&places_[i]);
  Match alone = longest(start, municipalities);
  if (alone.place != nullptr) {
    // The length still covers the municipality's name: "新宿区西新宿" at prefecture level gives 東京都 with
    // length 9.
    if (finest_level < kMunicipalityLevel) alone.place = &PrefectureOf(*alone.place);
    return alone;
  }

  for (const Place* p : prefectures) {
    std::string_view short_name = ShortName(*p);
    if (StartsWith(rest, short_name)) return with_municipality(*p, short_name.size());
  }
  return {};
}

std::string PostalDigits(std::string_view text, bool prefix) {
  text = TrimBlanks(text);
  constexpr std::string_view kPostalMark = "〒";
  if (text.substr(0, kPostalMark.size()) == kPostalMark) {
    text = TrimBlanks(text.substr(kPostalMark.size()));
  }
  std::string digits;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c == '-' && digits.size() == 3 && i + 1 < text.size()) {
      // A hyphen is skipped only after exactly three digits and with something behind it, so
      // "160-" and "16-0" both give an empty result.
      continue;
    } else {
      return {};
    }
  }
  bool whole = digits.size() == 7;
  // With `prefix`, "160-0" gives "1600"; "16" is too short and eight digits are too many.
  bool leading = prefix && digits.size() >= 3 && digits.size() <= 7;
  return whole || leading ? digits : std::string();
}

std::string Katakana(std::string_view hiragana) {
  std::string out(hiragana);
  // Hiragana U+3041 to U+3096 are E3 81 81 to E3 82 96 in UTF-8; katakana
  // lie 0x60 code points above them.
  for (std::size_t i = 0; i + 2 < out.size(); ++i) {
    // Plain char may be signed, and then a byte of 0xE3 would compare as negative.
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(out[i + k]); };
    if (b(0) != 0xE3 || (b(1) != 0x81 && b(1) != 0x82)) continue;
    // For し, E3 81 97, this is 0x3000 + 0x40 + 0x17 = 0x3057. Adding 0x60 gives 0x30B7, written
    // back as E3 82 B7, シ. The lead byte and the length do not change, so the text is edited in
    // place.
    unsigned int cp = 0x3000u + ((b(1) & 0x3Fu) << 6) + (b(2) & 0x3Fu);
    // The second byte 0x82 also covers the first katakana, from U+30A1; this test leaves them as
    // they are.
    if (cp < 0x3041 || cp > 0x3096) continue;
    cp += 0x60;
    out[i + 1] = static_cast<char>(0x80u | ((cp >> 6) & 0x3Fu));
    out[i + 2] = static_cast<char>(0x80u | (cp & 0x3Fu));
    i += 2;
  }
  return out;
}

}  // namespace kolvarin::sim
