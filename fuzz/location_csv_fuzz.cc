// Fuzz target of the location-file loader: the fuzzer's bytes are the file
// NVX_RVWS_LoadLocationbyCSV reads (written to one temporary file per
// process), and what it loads is saved and loaded back.
//
// Besides memory errors (the sanitizers), it stops when
//  - a load returns a count other than NVX_RVWS_GetLocsCount, or fails
//    with a code other than a read or columns failure;
//  - a successful load has another number of locations than the file has
//    lines;
//  - a location breaks the field rule of a file: Node, Lon and Lat within
//    31 bytes and Tag within 126, terminated, code page 932, never half a
//    double-byte character, no separator inside, no figures;
//  - the list's Get functions disagree with its count, or overrun an array
//    of exactly count records;
//  - a list saved in the 4-column form does not load back the same, or one
//    saved in the 15-column form does not load back the same positions
//    with the first figure as Tag.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/api_support.h"
#include "kolvarin.h"

namespace {

using namespace kolvarin::fuzz;

std::string g_dir;
std::string g_input;   // the file the fuzzer's bytes are written to
std::string g_output;  // the file the loaded list is saved to

void RemoveFiles() {
  std::remove(g_input.c_str());
  std::remove(g_output.c_str());
  ::rmdir(g_dir.c_str());
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, f) == size);
  FUZZ_CHECK(std::fclose(f) == 0);
}

// A field loaded from a file: terminated within `keep` bytes, code page
// 932, and, from a file without NUL bytes, neither empty nor holding a
// separator.
void CheckField(const char* field, std::size_t width, std::size_t keep, bool plain) {
  const void* nul = std::memchr(field, '\0', width);
  FUZZ_CHECK(nul != nullptr);
  auto n = static_cast<std::size_t>(static_cast<const char*>(nul) - field);
  FUZZ_CHECK(n <= keep);
  FUZZ_CHECK(kolvarin::platform::Cp932CutPoint(field, n) == n);
  FUZZ_CHECK(kolvarin::platform::IsValidCp932(std::string_view(field, n)));
  FUZZ_CHECK(std::string_view(field, n).find_first_of(",\t \n") == std::string_view::npos);
  if (plain) FUZZ_CHECK(n > 0);
}

void CheckLoaded(const std::vector<Loc>& locs, bool plain) {
  for (const Loc& loc : locs) {
    CheckField(loc.Node, sizeof loc.Node, sizeof loc.Node - 1, plain);
    CheckField(loc.Lon, sizeof loc.Lon, sizeof loc.Lon - 1, plain);
    CheckField(loc.Lat, sizeof loc.Lat, sizeof loc.Lat - 1, plain);
    CheckField(loc.Tag, sizeof loc.Tag, 126, plain);
    for (std::int32_t figure :
         {loc.Time, loc.DSec, loc.Dist, loc.HighwayTime, loc.HighwayDSec, loc.HighwayDist,
          loc.Toll_SS, loc.Toll_S, loc.Toll_M, loc.Toll_L, loc.Toll_LL}) {
      FUZZ_CHECK(figure == 0);
    }
  }
}

// Loads `path`: the count returned is the list's, or -1 with a failure of
// reading; returns the list as its accessors show it.
std::vector<Loc> Load(const std::string& path, int* loaded) {
  StoreSentinelError();
  *loaded = NVX_RVWS_LoadLocationbyCSV(path.c_str());
  if (*loaded < 0) {
    FUZZ_CHECK(*loaded == -1);
    int code = LastCode();
    FUZZ_CHECK(code == NVX_ERR_LOC_LOAD_READ || code == NVX_ERR_LOC_LOAD_COLUMNS);
  } else {
    FUZZ_CHECK(LastCode() == kSentinelCode);
    FUZZ_CHECK(*loaded == NVX_RVWS_GetLocsCount());
  }
  // Texts from a file may fill their fields to width - 1: CheckLoaded
  // checks them.
  return ReadBack(kLocs, INT_MAX, CheckReservedZero<Loc>);
}

// The lines std::getline gives for the file: one per LF, and a last one
// without it.
std::size_t LineCount(std::string_view text) {
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  if (!text.empty() && text.back() != '\n') ++lines;
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  AnswerBoxesWithOk();
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/kolvarin-csv-fuzz-XXXXXX";
  std::vector<char> dir(pattern.begin(), pattern.end());
  dir.push_back('\0');
  if (::mkdtemp(dir.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  g_dir = dir.data();
  g_input = g_dir + "/locations.csv";
  g_output = g_dir + "/saved.csv";
  std::atexit(RemoveFiles);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  bool plain = text.find('\0') == std::string_view::npos;
  WriteFile(g_input, data, size);
  Loc stale = SampleLoc(9);
  FUZZ_CHECK(NVX_RVWS_SetLocs(&stale, 1) == 1);

  int loaded = 0;
  std::vector<Loc> locs = Load(g_input, &loaded);
  CheckLoaded(locs, plain);
  // The list is emptied once the file is open, and then holds the lines
  // read before any failure.
  FUZZ_CHECK(locs.size() <= LineCount(text));
  if (loaded >= 0) FUZZ_CHECK(locs.size() == LineCount(text));
  if (!plain) return 0;

  // What was loaded is saved and comes back the same.
  StoreSentinelError();
  FUZZ_CHECK(NVX_RVWS_SaveLocationbyCSV(g_output.c_str()) == 1);
  std::vector<Loc> again = Load(g_output, &loaded);
  FUZZ_CHECK(loaded == static_cast<int>(locs.size()));
  FUZZ_CHECK(SameRecords(again, locs));

  // In the 15-column form the fourth column, Time, comes back as Tag.
  StoreSentinelError();
  FUZZ_CHECK(NVX_RVWS_SaveLocsbyCSV(g_output.c_str()) == 1);
  std::vector<Loc> full = Load(g_output, &loaded);
  FUZZ_CHECK(loaded == static_cast<int>(locs.size()));
  for (std::size_t i = 0; i < full.size(); ++i) {
    FUZZ_CHECK(std::strcmp(full[i].Node, locs[i].Node) == 0);
    FUZZ_CHECK(std::strcmp(full[i].Lon, locs[i].Lon) == 0);
    FUZZ_CHECK(std::strcmp(full[i].Lat, locs[i].Lat) == 0);
    FUZZ_CHECK(std::strcmp(full[i].Tag, "0") == 0);
  }
  return 0;
}
