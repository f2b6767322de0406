// The places the simulator knows: prefectures and municipalities of Japan,
// read from a tab-separated file (data/gazetteer.tsv, built into the
// program; README.md describes its columns).
//
// Address codes have two levels: a prefecture is two digits ("13"), a
// municipality five ("13104"), the first two being its prefecture's.
#ifndef KOLVARIN_TOOLS_SIM_GAZETTEER_H_
#define KOLVARIN_TOOLS_SIM_GAZETTEER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kolvarin::sim {

constexpr int kPrefectureLevel = 1;
constexpr int kMunicipalityLevel = 2;

struct Place {
  std::string code;         // "13" or "13104"
  int level = 0;            // kPrefectureLevel or kMunicipalityLevel
  std::string name;         // "新宿区"
  std::string reading;      // in hiragana: "しんじゅくく"
  std::string postal_code;  // "160-0021"
  double lon = 0;           // WGS84 degrees
  double lat = 0;
  std::size_t prefecture = 0;  // index of the place's prefecture (its own for a prefecture)
  std::string full_name;  // the prefecture's name, then the municipality's: "東京都新宿区"
};

class Gazetteer {
 public:
  // Reads the file's text.  On the first fault returns false with a message
  // naming the line; *out is then unchanged.
  static bool Parse(std::string_view text, Gazetteer* out, std::string* error);

  // The gazetteer built into the program.
  static const Gazetteer& BuiltIn();

  const std::vector<Place>& places() const { return places_; }
  const Place& PrefectureOf(const Place& place) const { return places_[place.prefecture]; }

  // The place of an address code, or null.
  const Place* ByCode(std::string_view code) const;

  // The places one level below a code: every prefecture for the empty code,
  // a prefecture's municipalities, nothing below a municipality.  Null
  // `known` is set to whether the code is empty or a place's.
  std::vector<const Place*> Below(std::string_view code, bool* known = nullptr) const;

  // The places whose postal code is `digits` (seven digits), or begins with
  // it when `prefix` is set; coarsest level first, then in code order.
  std::vector<const Place*> ByPostalCode(std::string_view digits, bool prefix) const;

  // The municipality nearest to a position, and its distance in metres.
  const Place* Nearest(double lon, double lat, double* metres) const;

  // The place an address text begins with, at most `finest_level` deep
  // (a prefecture, a municipality, or a prefecture followed by one of its
  // municipalities), and how many bytes of the text name it (blanks before
  // and between the names included).  No place: null and 0.
  struct Match {
    const Place* place = nullptr;
    std::size_t length = 0;
  };
  Match Find(std::string_view text, int finest_level) const;

  // The finest level below `place` that the gazetteer holds (its own level
  // when it has nothing below it).
  int LowerLevel(const Place& place) const;

 private:
  std::vector<Place> places_;
  std::vector<std::size_t> municipalities_;  // indices, in code order
};

// The seven digits of a postal code written "160-0021", "1600021" or
// "〒160-0021" (blanks allowed around it), or the three to seven leading digits
// when `prefix` is set.  Empty when the text is none of these.
std::string PostalDigits(std::string_view text, bool prefix);

// The katakana form of a hiragana reading (other characters unchanged).
std::string Katakana(std::string_view hiragana);

}  // namespace kolvarin::sim

#endif  // KOLVARIN_TOOLS_SIM_GAZETTEER_H_
