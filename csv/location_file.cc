#include "csv/location_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "frame/error.h"
#include "frame/session.h"
#include "platform/codepage.h"
#include "platform/message_box.h"
#include "records/copy.h"
#include "records/list.h"

namespace kolvarin::csv {
namespace {

constexpr const char* kOverwriteText = u8"上書きします。よろしいですか？";
constexpr const char* kOverwriteCaption = u8"確認";

// One of the two file forms: how a line is made and the failures of a save.
struct SaveForm {
  void (*format)(Loc& loc, std::string* line);
  const Failure& cancelled;
  const Failure& open_failed;
  const Failure& write_failed;
};

void Append(std::string* line, const char* text) { line->append(text); }
void Append(std::string* line, int value) { line->append(std::to_string(value)); }

void FormatFull(Loc& loc, std::string* line) {
  Append(line, loc.Node);
  for (const char* text : {loc.Lon, loc.Lat}) {
    line->push_back(',');
    Append(line, text);
  }
  for (int value : {loc.Time, loc.DSec, loc.Dist, loc.HighwayTime, loc.HighwayDSec, loc.HighwayDist,
                    loc.Toll_SS, loc.Toll_S, loc.Toll_M, loc.Toll_L, loc.Toll_LL}) {
    line->push_back(',');
    Append(line, value);
  }
  line->push_back(',');
  Append(line, loc.Tag);
}

void FormatShort(Loc& loc, std::string* line) {
  Append(line, loc.Node);
  for (const char* text : {loc.Lon, loc.Lat, loc.Tag}) {
    line->push_back(',');
    Append(line, text);
  }
}

const SaveForm kFullForm{FormatFull, failure::kLocsSaveCancelled, failure::kLocsSaveOpen,
                         failure::kLocsSaveWrite};
const SaveForm kShortForm{FormatShort, failure::kLocSaveCancelled, failure::kLocSaveOpen,
                          failure::kLocSaveWrite};

// The file system path of a code page 932 path; false when it is not valid
// code page 932 text.
bool ToFilePath(const char* path, std::string* out) {
  return platform::Cp932ToUtf8(path, out) && !out->empty();
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

int Save(const char* path, const SaveForm& form) {
  std::string file_path;
  if (path == nullptr || !ToFilePath(path, &file_path)) {
    SetLastError(form.open_failed);
    return 0;
  }
  if (Exists(file_path) &&
      platform::ShowMessageBox(LocalText(kOverwriteText), LocalText(kOverwriteCaption),
                               platform::Buttons::kOkCancel) == platform::Answer::kCancel) {
    SetLastError(form.cancelled);
    return 0;
  }
  File file(std::fopen(file_path.c_str(), "wb"));
  if (!file) {
    SetLastError(form.open_failed);
    return 0;
  }
  int result = 1;
  std::string line;
  for (Loc& stored : Session().locs) {
    Loc loc;
    records::Copy(&loc, &stored);
    line.clear();
    form.format(loc, &line);
    // A text that is not code page 932 is not written: the file would not
    // read back as the list holds it.
    bool ok = platform::IsValidCp932(line);
    if (ok) {
      line.append("\r\n");
      ok = std::fwrite(line.data(), 1, line.size(), file.get()) == line.size();
    }
    if (!ok) {
      SetLastError(form.write_failed);
      result = 0;
    }
  }
  if (std::fclose(file.release()) != 0 && result == 1) {
    SetLastError(form.write_failed);
    result = 0;
  }
  return result;
}

// Copies at most `keep` bytes of field into dst (a field of at least keep+1
// bytes), never leaving half of a double-byte character.
void Put(char* dst, std::string_view field, std::size_t keep) {
  std::size_t n = field.size() <= keep ? field.size() : platform::Cp932CutPoint(field.data(), keep);
  std::memcpy(dst, field.data(), n);
  dst[n] = '\0';
}

// Reads the next line without its LF and the CR before it; false at the end.
bool ReadLine(std::istream& in, std::string* line) {
  if (!std::getline(in, *line)) return false;
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

}  // namespace

std::vector<std::string_view> SplitFields(std::string_view line) {
  constexpr std::string_view kSeparators = ", \t";
  std::vector<std::string_view> fields;
  std::size_t pos = 0;
  while (true) {
    pos = line.find_first_not_of(kSeparators, pos);
    if (pos == std::string_view::npos) break;
    std::size_t end = line.find_first_of(kSeparators, pos);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return fields;
}

int SaveLocsbyCSV(const char* path) { return Save(path, kFullForm); }

int SaveLocationbyCSV(const char* path) { return Save(path, kShortForm); }

int LoadLocationbyCSV(const char* path) {
  std::string file_path;
  if (path == nullptr || !ToFilePath(path, &file_path)) {
    SetLastError(failure::kLocLoadOpen);
    return -1;
  }
  if (!Exists(file_path)) {
    SetLastError(failure::kLocLoadMissing);
    return -1;
  }
  struct stat st;
  std::ifstream in;
  if (::stat(file_path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    in.open(file_path, std::ios::binary);
  }
  if (!in.is_open()) {
    SetLastError(failure::kLocLoadOpen);
    return -1;
  }
  std::string line;
  std::size_t columns = ReadLine(in, &line) ? SplitFields(line).size() : 0;
  in.clear();
  in.seekg(0);
  std::vector<Loc>& locs = Session().locs;
  locs.clear();
  for (int number = 1; ReadLine(in, &line); ++number) {
    std::vector<std::string_view> fields = SplitFields(line);
    if (fields.size() != columns || columns < 4) {
      SetLastErrorFormatted(failure::kLocLoadColumns, number);
      return -1;
    }
    Loc loc{};
    Put(loc.Node, fields[0], sizeof loc.Node - 1);
    Put(loc.Lon, fields[1], sizeof loc.Lon - 1);
    Put(loc.Lat, fields[2], sizeof loc.Lat - 1);
    Put(loc.Tag, fields[3], 126);
    bool valid = platform::IsValidCp932(loc.Node) && platform::IsValidCp932(loc.Lon) &&
                 platform::IsValidCp932(loc.Lat) && platform::IsValidCp932(loc.Tag);
    if (!valid) {
      SetLastError(failure::kLocLoadRead);
      return -1;
    }
    if (records::Append(locs, &loc, failure::kLocLoadRead) < 0) return -1;
  }
  if (in.bad()) {
    SetLastError(failure::kLocLoadRead);
    return -1;
  }
  return static_cast<int>(locs.size());
}

}  // namespace kolvarin::csv
