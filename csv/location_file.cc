#include "csv/location_file.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "frame/error.h"
#include "frame/session.h"
#include "platform/codepage.h"
#include "platform/files.h"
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

int Save(const char* path, const SaveForm& form) {
  std::string file_path;
  if (path == nullptr || !ToFilePath(path, &file_path)) {
    SetLastError(form.open_failed);
    return 0;
  }
  if (platform::PathExists(file_path) &&
      platform::ShowMessageBox(LocalText(kOverwriteText), LocalText(kOverwriteCaption),
                               platform::Buttons::kOkCancel) == platform::Answer::kCancel) {
    SetLastError(form.cancelled);
    return 0;
  }
  // The lines go to a new file that replaces the old one only once all of
  // them are on the disk: a save that fails part way (a full disk, a
  // file-size limit) leaves the old file as it was.
  platform::FileReplacement file;
  if (!file.Open(file_path)) {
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
    // read back as the list holds it.  The other lines still make the file.
    if (!platform::IsValidCp932(line)) {
      SetLastError(form.write_failed);
      result = 0;
      continue;
    }
    line.append("\r\n");
    if (!file.Write(line)) {
      SetLastError(form.write_failed);
      return 0;
    }
  }
  if (!file.Commit()) {
    SetLastError(form.write_failed);
    return 0;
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

// Reads the next line without its LF and the CR before it; false at the end
// and when reading fails.
bool ReadLine(platform::LineReader& in, std::string* line) {
  if (!in.ReadLine(line)) return false;
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

// How many fields a line has, and the first four of them.
struct Fields {
  std::size_t count = 0;
  std::string_view first[4];
};

// Splits a line into fields: runs of commas, blanks and tabs separate them,
// so empty fields vanish.  Fields past the fourth are counted, not kept, so
// that a line of millions of fields costs no more than its own bytes.
Fields ScanFields(std::string_view line) {
  constexpr std::string_view kSeparators = ", \t";
  Fields fields;
  std::size_t pos = 0;
  while (true) {
    pos = line.find_first_not_of(kSeparators, pos);
    if (pos == std::string_view::npos) break;
    std::size_t end = line.find_first_of(kSeparators, pos);
    if (end == std::string_view::npos) end = line.size();
    if (fields.count < 4) fields.first[fields.count] = line.substr(pos, end - pos);
    ++fields.count;
    pos = end;
  }
  return fields;
}

}  // namespace

int SaveLocsbyCSV(const char* path) { return Save(path, kFullForm); }

int SaveLocationbyCSV(const char* path) { return Save(path, kShortForm); }

int LoadLocationbyCSV(const char* path) {
  std::string file_path;
  if (path == nullptr || !ToFilePath(path, &file_path)) {
    SetLastError(failure::kLocLoadOpen);
    return -1;
  }
  if (!platform::PathExists(file_path)) {
    SetLastError(failure::kLocLoadMissing);
    return -1;
  }
  // Only a regular file has an end: a device or a FIFO is refused at once,
  // as is a directory.
  platform::LineReader in;
  if (!in.Open(file_path)) {
    SetLastError(failure::kLocLoadOpen);
    return -1;
  }
  std::vector<Loc>& locs = Session().locs;
  locs.clear();
  // The first line gives the column count of the file; it is a location
  // like the others, not a header.
  std::size_t columns = 0;
  std::string line;
  for (int number = 1; ReadLine(in, &line); ++number) {
    Fields fields = ScanFields(line);
    if (number == 1) columns = fields.count;
    if (fields.count != columns || columns < 4) {
      SetLastErrorFormatted(failure::kLocLoadColumns, number);
      return -1;
    }
    Loc loc{};
    Put(loc.Node, fields.first[0], sizeof loc.Node - 1);
    Put(loc.Lon, fields.first[1], sizeof loc.Lon - 1);
    Put(loc.Lat, fields.first[2], sizeof loc.Lat - 1);
    Put(loc.Tag, fields.first[3], 126);
    bool valid = platform::IsValidCp932(loc.Node) && platform::IsValidCp932(loc.Lon) &&
                 platform::IsValidCp932(loc.Lat) && platform::IsValidCp932(loc.Tag);
    if (!valid) {
      SetLastError(failure::kLocLoadRead);
      return -1;
    }
    if (records::Append(locs, &loc, failure::kLocLoadRead) < 0) return -1;
  }
  if (in.failed()) {
    SetLastError(failure::kLocLoadRead);
    return -1;
  }
  return static_cast<int>(locs.size());
}

}  // namespace kolvarin::csv
