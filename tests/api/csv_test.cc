// Location lists in CSV files: saving in the full and the short form, and
// loading the short form back.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using kolvarin_test::MessageBoxRecorder;
using kolvarin_test::ReadFile;
using kolvarin_test::ReadLastError;
using kolvarin_test::SetText;
using kolvarin_test::Sjis;
using kolvarin_test::TempDir;
using kolvarin_test::WriteFile;

// Checks the CSV save and load calls against real files in a temporary directory. CsvSave runs
// most cases over both entries of kForms, which tie a save function to the line it must write and
// to its failures; CsvLoad writes bytes to a file, loads them and compares the resulting list. The
// list belongs to the library, not to the fixture, so each SetUp clears and refills it. Cases that
// might hang, or that change process limits or the user, run in a child process that reports
// through a pipe or its exit status.
constexpr int kCancel = 2;

struct Message {
  int code;
  const char* utf8;
};

// The last error is read once and both parts are compared from that copy. The expected text is
// held as UTF-8 and converted, because the library reports in code page 932; the code is added to
// a failure since those bytes may not print legibly.
void ExpectLastError(const Message& expected) {
  kolvarin_test::LastError last = ReadLastError();
  EXPECT_EQ(last.code, expected.code);
  EXPECT_EQ(last.message, Sjis(expected.utf8)) << "code " << last.code;
}

// The names in a directory.
std::set<std::string> Entries(const fs::path& dir) {
  // A set makes comparisons independent of the order in which the directory is walked, which is
  // unspecified.
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The size of the address space in use, in bytes.
size_t AddressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The label takes 7 characters; stoul then skips the blanks and stops before the unit. A line
    // giving 1234 kB yields 1234 * 1024 = 1263616.
    if (line.rfind("VmSize:", 0) == 0) return std::stoul(line.substr(7)) * 1024;
  }
  return 0;
}

// Runs body in a child process and returns the text it reports.  The child
// is ended after `seconds` and may not grow by more than 1 GiB, so that a
// call that waits or reads without end fails the test instead of hanging it
// or filling the machine; such a child reports the signal that ended it.
// The child starts with a last-error code that no location file gives.
std::string InChild(const std::function<std::string()>& body, unsigned seconds = 10) {
  int fds[2];
  // The pipe has to exist before the fork so that both processes share it.
  if (pipe(fds) != 0) return "no pipe";
  pid_t child = fork();
  if (child < 0) return "no child";
  if (child == 0) {
    close(fds[0]);
    // SIGALRM is left at its default action, which ends the child, so a blocked call shows up
    // below as a signal.
    alarm(seconds);
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    // The child inherits the parent's address space, so the limit is counted from what is already
    // in use: with 200 MiB mapped it becomes 1224 MiB. Only the soft limit changes.
    limit.rlim_cur = AddressSpaceInUse() + (size_t{1} << 30);
    setrlimit(RLIMIT_AS, &limit);
    NVX_RVWS_GetLoc(nullptr, 0);  // a code of the lists, not of the files
    std::string report = body();
    if (write(fds[1], report.data(), report.size()) != static_cast<ssize_t>(report.size())) {
      _exit(2);
    }
    // _exit keeps the child from returning into the test body and from running exit handlers or
    // flushing buffered output copied from the parent.
    _exit(0);
  }
  // The parent must give up its own write end; while it stayed open, the read loop would not see
  // the end of the pipe after the child is gone.
  close(fds[1]);
  std::string report;
  char chunk[256];
  ssize_t got;
  // The pipe is drained before waitpid. In the other order a report larger than the pipe's buffer
  // would block the child in write while the parent waits for it.
  while ((got = read(fds[0], chunk, sizeof chunk)) > 0) {
    report.append(chunk, static_cast<size_t>(got));
  }
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A signal takes precedence over whatever part of a report has already arrived.
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return report;
}

// What a call returned and the last-error code it left: "result code".
std::string Outcome(int result) {
  // The call under test is evaluated as the argument, before this body runs, so the code read here
  // is the one that call left behind.
  return std::to_string(result) + " " + std::to_string(ReadLastError().code);
}

// A location with the given texts and the figures first, first+1, ...
Loc MakeLoc(const std::string& node, const std::string& lon, const std::string& lat,
            const std::string& tag, int first = 0) {
  Loc loc{};
  SetText(loc.Node, node);
  SetText(loc.Lon, lon);
  SetText(loc.Lat, lat);
  SetText(loc.Tag, tag);
  // The figures stand in the order of the full form's columns, and each gets a different value, so
  // two swapped columns show. With first = -5, Time is -5, HighwayDist is 0 and Toll_LL is 5.
  int32_t* figures[] = {&loc.Time,        &loc.DSec,        &loc.Dist,    &loc.HighwayTime,
                        &loc.HighwayDSec, &loc.HighwayDist, &loc.Toll_SS, &loc.Toll_S,
                        &loc.Toll_M,      &loc.Toll_L,      &loc.Toll_LL};
  int value = first;
  for (int32_t* figure : figures) *figure = value++;
  return loc;
}

void AddLocs(const std::vector<Loc>& locs) {
  // A failed ASSERT leaves only this helper, not the test that called it.
  for (Loc loc : locs) ASSERT_GT(NVX_RVWS_AddLoc(&loc), 0);
}

// Reads the whole list back through the public calls. Indexes start at 0, while AddLoc reports
// success with a number above 0. EXPECT is used because ASSERT cannot stand in a function that
// returns a value.
std::vector<Loc> StoredLocs() {
  std::vector<Loc> locs(NVX_RVWS_GetLocsCount());
  for (size_t i = 0; i < locs.size(); ++i) {
    EXPECT_EQ(NVX_RVWS_GetLoc(&locs[i], static_cast<int>(i)), 1);
  }
  return locs;
}

// The lines of each form, as the library must write them.
std::string FullLine(const Loc& l) {
  // Fifteen columns joined by fourteen commas, without quoting. An empty text still keeps its
  // comma, so a location without texts begins with three commas and ends with one.
  char line[1024];
  std::snprintf(line, sizeof line, "%s,%s,%s,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%s\r\n", l.Node,
                l.Lon, l.Lat, l.Time, l.DSec, l.Dist, l.HighwayTime, l.HighwayDSec, l.HighwayDist,
                l.Toll_SS, l.Toll_S, l.Toll_M, l.Toll_L, l.Toll_LL, l.Tag);
  return line;
}

// Four columns and no figures, so whatever the figures hold is lost in this form. A location
// without texts becomes three commas and a line end.
std::string ShortLine(const Loc& l) {
  return std::string(l.Node) + "," + l.Lon + "," + l.Lat + "," + l.Tag + "\r\n";
}

// One of the two file forms and the failures of its save.
struct SaveForm {
  const char* name;
  int (*save)(const char*);
  std::string (*line)(const Loc&);
  Message cancelled;
  Message open_failed;
  Message write_failed;
};

// Tests loop over this table so that a case is written once and checked for both forms. The forms
// report different codes for the same failure, 1901 to 1903 against 1911 to 1913, so a save that
// reports the other form's error is noticed.
const SaveForm kForms[] = {
    {"full form",
     NVX_RVWS_SaveLocsbyCSV,
     FullLine,
     {1901, u8"Locs保存がキャンセルされました"},
     {1902, u8"Locs保存ファイルオープンに失敗しました"},
     {1903, u8"Locs保存ファイル書き込みに失敗しました"}},
    {"short form",
     NVX_RVWS_SaveLocationbyCSV,
     ShortLine,
     {1911, u8"Loc保存がキャンセルされました"},
     {1912, u8"Loc保存ファイルオープンに失敗しました"},
     {1913, u8"Loc保存ファイル書き込みに失敗しました"}},
};

class CsvSave : public ::testing::Test {
 protected:
  void SetUp() override {
    NVX_RVWS_ClearLocs();
    // The three locations cover double-byte text, figures that run from negative through zero to
    // positive, and texts that are all empty.
    locs_ = {MakeLoc("N1", "139.691706", "35.689487", Sjis(u8"東京都庁"), 1),
             MakeLoc("N2", "135.502165", "34.693737", "osaka", -5),
             MakeLoc("", "", "", "", 1000000)};
    AddLocs(locs_);
  }

  // Builds the text from locs_, not from the library's list. It holds only while the list is still
  // the one SetUp stored; a test that replaces the list has to spell out its own expectation.
  std::string Expected(const SaveForm& form) const {
    std::string text;
    for (const Loc& loc : locs_) text += form.line(loc);
    return text;
  }

  void ExpectOverwriteBox(size_t index) {
    // The index is the number of boxes recorded before the save. The ASSERT stops here if no new
    // box came, before the element is accessed.
    ASSERT_GT(boxes_.boxes().size(), index);
    const auto& box = boxes_.boxes()[index];
    EXPECT_EQ(box.text, u8"上書きします。よろしいですか？");
    EXPECT_EQ(box.caption, u8"確認");
    EXPECT_EQ(box.buttons, 1);  // OK and Cancel
  }

  TempDir dir_;
  // Boxes accumulate over the saves of one test, so tests that loop over the forms note the count
  // before each save and look at what was added.
  MessageBoxRecorder boxes_;
  std::vector<Loc> locs_;
};

TEST_F(CsvSave, WritesOneLinePerLocation) {
  for (const SaveForm& form : kForms) {
    SCOPED_TRACE(form.name);
    // Each form gets its own file name; a shared one would exist in the second round and bring up
    // the overwrite box.
    std::string path = dir_.File(std::string(form.name) + ".csv");
    EXPECT_EQ(form.save(path.c_str()), 1);
    EXPECT_EQ(ReadFile(path), Expected(form));
  }
  EXPECT_TRUE(boxes_.boxes().empty());  // new files are not confirmed
}

TEST_F(CsvSave, LinesAsWritten) {
  // The same figures spelled out, so that the formats above cannot drift.
  std::string full = dir_.File("full.csv");
  std::string brief = dir_.File("short.csv");
  ASSERT_EQ(NVX_RVWS_SaveLocsbyCSV(full.c_str()), 1);
  ASSERT_EQ(NVX_RVWS_SaveLocationbyCSV(brief.c_str()), 1);
  EXPECT_EQ(ReadFile(full), "N1,139.691706,35.689487,1,2,3,4,5,6,7,8,9,10,11," +
                                Sjis(u8"東京都庁") +
                                "\r\n"
                                "N2,135.502165,34.693737,-5,-4,-3,-2,-1,0,1,2,3,4,5,osaka\r\n"
                                ",,,1000000,1000001,1000002,1000003,1000004,1000005,1000006,"
                                "1000007,1000008,1000009,1000010,\r\n");
  EXPECT_EQ(ReadFile(brief), "N1,139.691706,35.689487," + Sjis(u8"東京都庁") +
                                 "\r\nN2,135.502165,34.693737,osaka\r\n,,,\r\n");
}

TEST_F(CsvSave, EmptyListGivesAnEmptyFile) {
  NVX_RVWS_ClearLocs();
  for (const SaveForm& form : kForms) {
    SCOPED_TRACE(form.name);
    std::string path = dir_.File(std::string(form.name) + ".csv");
    EXPECT_EQ(form.save(path.c_str()), 1);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(ReadFile(path), "");
  }
}

TEST_F(CsvSave, PathThatIsNullOrNotCodePage932) {
  for (const SaveForm& form : kForms) {
    SCOPED_TRACE(form.name);
    EXPECT_EQ(form.save(nullptr), 0);
    ExpectLastError(form.open_failed);
    // 0x81 begins a double-byte character, but the dot after it cannot be a trail byte, so the
    // path has no meaning in code page 932.
    std::string bad = dir_.File("bad\x81.csv");
    EXPECT_EQ(form.save(bad.c_str()), 0);
    ExpectLastError(form.open_failed);
  }
  // Both failures come before any question to the user and before anything is created in the
  // directory.
  EXPECT_TRUE(boxes_.boxes().empty());
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(CsvSave, CancelLeavesAnExistingFileAlone) {
  for (const SaveForm& form : kForms) {
    SCOPED_TRACE(form.name);
    std::string path = dir_.File("existing.csv");
    WriteFile(path, "old contents\r\n");
    size_t before = boxes_.boxes().size();
    // The answer is queued for the next box only, so it has to be set again for each form, just
    // before the save.
    boxes_.AnswerNext(kCancel);
    EXPECT_EQ(form.save(path.c_str()), 0);
    ExpectLastError(form.cancelled);
    ASSERT_EQ(boxes_.boxes().size(), before + 1);
    ExpectOverwriteBox(before);
    EXPECT_EQ(ReadFile(path), "old contents\r\n");
  }
}

TEST_F(CsvSave, OkReplacesALongerFile) {
  for (const SaveForm& form : kForms) {
    SCOPED_TRACE(form.name);
    std::string path = dir_.File("existing.csv");
    // The old file is much longer than the new text, so a save that overwrote without shortening
    // would leave a tail of z.
    WriteFile(path, std::string(10000, 'z') + "\r\n");
    size_t before = boxes_.boxes().size();
    // No answer is queued here; the recorder's default lets the save go on.
    EXPECT_EQ(form.save(path.c_str()), 1);
    ASSERT_EQ(boxes_.boxes().size(), before + 1);
    ExpectOverwriteBox(before);
    EXPECT_EQ(ReadFile(path), Expected(form));
  }
}

TEST_F(CsvSave, FileThatCannotBeOpened) {
  for (const SaveForm& form : kForms) {
    SCOPED_TRACE(form.name);
    // In a directory that does not exist: no box.
    size_t before = boxes_.boxes().size();
    std::string missing = dir_.File("missing/out.csv");
    EXPECT_EQ(form.save(missing.c_str()), 0);
    ExpectLastError(form.open_failed);
    EXPECT_EQ(boxes_.boxes().size(), before);

    // An existing directory is confirmed, then cannot be written.
    std::string directory = dir_.File("directory");
    // The second form finds the directory from the first round, which create_directories accepts
    // without an error.
    fs::create_directories(directory);
    EXPECT_EQ(form.save(directory.c_str()), 0);
    ExpectLastError(form.open_failed);
    ASSERT_EQ(boxes_.boxes().size(), before + 1);
    ExpectOverwriteBox(before);
    EXPECT_TRUE(fs::is_directory(directory));
  }
}

TEST_F(CsvSave, LocationThatIsNotCodePage932IsLeftOut) {
  struct Bad {
    const char* what;
    Loc loc;
  } bads[] = {
      {"Node", MakeLoc("\x81\x7F", "1", "2", "t")},  // lead byte, invalid trail
      {"Lon", MakeLoc("n", "\x81", "2", "t")},       // lead byte before a comma
      {"Lat", MakeLoc("n", "1", "\xFD", "t")},       // byte of no character
      {"Tag", MakeLoc("n", "1", "2", "tag\x81")},    // lead byte at the end
  };
  for (const Bad& bad : bads) {
    NVX_RVWS_ClearLocs();
    // The bad location stands between two good ones, so the expected file shows both that it is
    // dropped and that writing goes on after it.
    std::vector<Loc> locs = {locs_[0], bad.loc, locs_[1]};
    AddLocs(locs);
    for (const SaveForm& form : kForms) {
      SCOPED_TRACE(std::string(form.name) + ", invalid " + bad.what);
      // A new name for each form and field means there is no old file, so no box appears. The code
      // is the same as for a failed disk write, but the outcome differs: here the file is still
      // produced, with the remaining lines.
      std::string path = dir_.File(std::string(form.name) + bad.what + ".csv");
      EXPECT_EQ(form.save(path.c_str()), 0);
      ExpectLastError(form.write_failed);
      // The other locations are written all the same.
      EXPECT_EQ(ReadFile(path), form.line(locs_[0]) + form.line(locs_[1]));
    }
  }
}

TEST_F(CsvSave, FailedWriteIsReported) {
  // A file-size limit makes the writes fail part way; run in a child process
  // so that the limit ends with it.
  NVX_RVWS_ClearLocs();
  Loc loc = MakeLoc("NODE0123456789", "139.000000", "35.000000", "tag", 7);
  // The short form takes 41 bytes for this location, so 2000 of them make 82000 bytes, far beyond
  // the 1000 allowed below. The full form is longer still.
  for (int i = 0; i < 2000; ++i) NVX_RVWS_AddLoc(&loc);
  for (const SaveForm& form : kForms) {
    SCOPED_TRACE(form.name);
    std::string path = dir_.File(std::string(form.name) + ".csv");
    // SIGXFSZ has to be ignored, since by default it ends the process; ignored, the write past the
    // limit fails with an error the library can report. Failed expectations in the child would not
    // reach the parent, so the checks are folded into the exit status.
    EXPECT_EXIT(
        {
          signal(SIGXFSZ, SIG_IGN);
          rlimit limit{};
          getrlimit(RLIMIT_FSIZE, &limit);
          limit.rlim_cur = 1000;
          setrlimit(RLIMIT_FSIZE, &limit);
          int result = form.save(path.c_str());
          kolvarin_test::LastError last = ReadLastError();
          bool reported = result == 0 && last.code == form.write_failed.code &&
                          last.message == Sjis(form.write_failed.utf8);
          _exit(reported ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(CsvSave, FailedWriteLeavesTheOldFileWhole) {
  // The disk fills part way (a file-size limit stands for it): the file the
  // save was to replace must keep every byte, and no new file may remain.
  NVX_RVWS_ClearLocs();
  Loc loc = MakeLoc("NODE0123456789", "139.000000", "35.000000", "tag", 7);
  for (int i = 0; i < 2000; ++i) NVX_RVWS_AddLoc(&loc);
  std::string old;
  // The old file comes to 2290 bytes, more than the 1000 the child may write, so a save that wrote
  // over it in place could not go unnoticed.
  for (int i = 0; i < 100; ++i) old += "old" + std::to_string(i) + ",139.7,35.6,kept\r\n";
  for (const SaveForm& form : kForms) {
    SCOPED_TRACE(form.name);
    std::string path = dir_.File("existing.csv");
    WriteFile(path, old);
    // Only the child gets the limit; the parent must still be able to write the old file again for
    // the second form.
    std::string report = InChild([&] {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = 1000;
      setrlimit(RLIMIT_FSIZE, &limit);
      return Outcome(form.save(path.c_str()));
    });
    EXPECT_EQ(report, "0 " + std::to_string(form.write_failed.code));
    EXPECT_EQ(ReadFile(path), old);
    // Also catches a partly written temporary file left beside the old one.
    EXPECT_EQ(Entries(dir_.path()), std::set<std::string>{"existing.csv"});
  }
}

TEST_F(CsvSave, ReplacementKeepsThePermissionBits) {
  // An old file's bits are kept; a new file gets what creating it gives.
  struct Case {
    const char* what;
    int old_mode;  // -1: no old file
    mode_t umask_bits;
    int mode;
  } cases[] = {
      {"old file 0640", 0640, 022, 0640},     {"old file 0604", 0604, 022, 0604},
      {"old file 0751", 0751, 022, 0751},     {"old file 0664", 0664, 077, 0664},
      {"new file, umask 022", -1, 022, 0644}, {"new file, umask 027", -1, 027, 0640},
      {"new file, umask 0", -1, 0, 0666},
  };
  for (const SaveForm& form : kForms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(form.name) + ", " + c.what);
      std::string path = dir_.File("modes.csv");
      // The previous case left its result here; without the removal a new-file case would find an
      // old file.
      fs::remove(path);
      if (c.old_mode >= 0) {
        WriteFile(path, "old\r\n");
        // The mode is set explicitly because the one a file is created with depends on the umask
        // of whoever runs the tests.
        ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(c.old_mode)), 0);
      }
      // The umask belongs to the whole process, so it is changed around the save alone and
      // restored before any check can leave the test.
      mode_t saved = umask(c.umask_bits);
      int result = form.save(path.c_str());
      umask(saved);
      EXPECT_EQ(result, 1);
      struct stat st {};
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      // The mask keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops
      // the file type.
      EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(c.mode)) << std::oct << st.st_mode;
      EXPECT_EQ(ReadFile(path), Expected(form));
    }
  }
}

TEST_F(CsvSave, ReplacementKeepsTheOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs privilege";
  for (const SaveForm& form : kForms) {
    SCOPED_TRACE(form.name);
    std::string path = dir_.File("owned.csv");
    WriteFile(path, "old\r\n");
    // These ids need no accounts behind them. They differ from root's, so a replacement that was
    // merely created by this process would show owner 0.
    ASSERT_EQ(chown(path.c_str(), 4321, 8765), 0);
    EXPECT_EQ(form.save(path.c_str()), 1);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
    EXPECT_EQ(ReadFile(path), Expected(form));
  }
}

TEST_F(CsvSave, SymbolicLinkStaysALink) {
  // The file a link leads to is replaced, in its own directory; relative
  // links lead from the directory of the link.
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it holds
    std::string saved_through;
    bool target_exists;
  } cases[] = {
      {"absolute", {{"l/abs.csv", dir_.File("t/target.csv")}}, "l/abs.csv", true},
      {"relative", {{"l/rel.csv", "../t/target.csv"}}, "l/rel.csv", true},
      {"chain across directories",
       {{"l/first.csv", "../m/second.csv"}, {"m/second.csv", "../t/target.csv"}},
       "l/first.csv",
       true},
      {"to a file not yet there", {{"l/new.csv", "../t/target.csv"}}, "l/new.csv", false},
  };
  for (const SaveForm& form : kForms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(form.name) + ", " + c.what);
      // Earlier rounds leave links and a saved target behind, so the three directories are made
      // anew for each case.
      for (const char* sub : {"l", "m", "t"}) {
        fs::remove_all(dir_.File(sub));
        fs::create_directory(dir_.File(sub));
      }
      std::string target = dir_.File("t/target.csv");
      if (c.target_exists) WriteFile(target, std::string(5000, 'z') + "\r\n");
      // The link text is stored as given. From l, ../t/target.csv leads to t/target.csv; in the
      // chain, l/first.csv leads to m/second.csv and from there to the target.
      for (const auto& [link, holds] : c.links) fs::create_symlink(holds, dir_.File(link));
      EXPECT_EQ(form.save(dir_.File(c.saved_through).c_str()), 1);
      EXPECT_EQ(ReadFile(target), Expected(form));
      // The target must be the only entry in its directory, so a temporary file made beside it has
      // to be gone after the save.
      EXPECT_EQ(Entries(dir_.File("t")), std::set<std::string>{"target.csv"});
      for (const auto& [link, holds] : c.links) {
        EXPECT_TRUE(fs::is_symlink(dir_.File(link))) << link;
        // The link must hold the same text as before, so a save that re-created it with a resolved
        // path would fail here.
        EXPECT_EQ(fs::read_symlink(dir_.File(link)).string(), holds);
      }
    }
  }
}

TEST_F(CsvSave, PlaceThatCannotBeWritten) {
  // The save fails as a file that cannot be opened and leaves the directory
  // as it was.  A directory that may not be written keeps even an old file
  // that could itself be written; a file that may not be written is not
  // replaced either, though its directory would allow it.  A privileged
  // process drops its privilege in the child, for which the bits count.
  struct Case {
    const char* what;
    fs::perms directory;
    int old_mode;  // -1: no old file
  } cases[] = {
      {"new file, directory read-only", fs::perms(0555), -1},
      {"old file, directory read-only", fs::perms(0555), 0666},
      {"old file read-only", fs::perms(0777), 0444},
  };
  // The unprivileged child must be able to pass through this directory to reach the one under
  // test.
  fs::permissions(dir_.path(), fs::perms(0755));
  std::string place = dir_.File("place");
  std::string path = place + "/saved.csv";
  for (const SaveForm& form : kForms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(form.name) + ", " + c.what);
      // The previous case may have left the directory read-only, and an unprivileged run could not
      // remove the file inside it then.
      if (fs::exists(place)) fs::permissions(place, fs::perms(0755));
      fs::remove_all(place);
      fs::create_directory(place);
      std::set<std::string> entries;
      if (c.old_mode >= 0) {
        WriteFile(path, "old contents\r\n");
        fs::permissions(path, fs::perms(c.old_mode));
        entries.insert("saved.csv");
      }
      fs::permissions(place, c.directory);
      std::string report = InChild([&]() -> std::string {
        // The order matters: setgroups and setgid need the privilege that setuid gives up. If any
        // step fails, the child reports a text that cannot match, so the case does not pass with
        // root's rights.
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
          return "privilege kept";
        }
        return Outcome(form.save(path.c_str()));
      });
      EXPECT_EQ(report, "0 " + std::to_string(form.open_failed.code));
      EXPECT_EQ(Entries(place), entries);
      if (c.old_mode >= 0) EXPECT_EQ(ReadFile(path), "old contents\r\n");
    }
  }
  // Write permission is given back so that the directory's contents can be removed afterwards.
  fs::permissions(place, fs::perms(0755));
}

TEST_F(CsvSave, JapaneseFileName) {
  NVX_RVWS_ClearLocs();
  AddLocs({MakeLoc(Sjis(u8"本社"), "139.7", "35.6", Sjis(u8"東京"), 1),
           MakeLoc("N2", "135.5", "34.6", "osaka", 2)});
  std::string utf8_path = dir_.File(u8"配送先リスト.csv");
  std::string path = Sjis(utf8_path);  // the file system name is UTF-8
  ASSERT_EQ(NVX_RVWS_SaveLocationbyCSV(path.c_str()), 1);
  ASSERT_TRUE(fs::exists(utf8_path));
  // The contents stay in code page 932; only the file name is converted for the file system.
  EXPECT_EQ(ReadFile(utf8_path), Sjis(u8"本社,139.7,35.6,東京\r\nN2,135.5,34.6,osaka\r\n"));

  NVX_RVWS_ClearLocs();
  EXPECT_EQ(NVX_RVWS_LoadLocationbyCSV(path.c_str()), 2);
  std::vector<Loc> loaded = StoredLocs();
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(std::string(loaded[0].Node), Sjis(u8"本社"));
  EXPECT_EQ(std::string(loaded[0].Tag), Sjis(u8"東京"));
  EXPECT_TRUE(boxes_.boxes().empty());
}

// ---------------------------------------------------------------------------
// Loading

const Message kMissing{1921, u8"Loc読込ファイルが存在しません"};
const Message kOpenFailed{1922, u8"Loc読込ファイルオープンに失敗しました"};
const Message kReadFailed{1923, u8"Loc読込ファイルからの読込みに失敗しました"};

// The line number counts from 1 and stands inside the text, so this message is built for each case
// instead of being a constant like the others.
std::string ColumnsMessage(int line) {
  return Sjis(u8"Loc読込ファイルの" + std::to_string(line) + u8"行目のカラム数が足りません");
}

struct Texts {
  std::string node, lon, lat, tag;
};

class CsvLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // Locations from before, which a load replaces.
    NVX_RVWS_ClearLocs();
    AddLocs({MakeLoc("old1", "1", "2", "t", 5), MakeLoc("old2", "3", "4", "u", 6)});
  }

  // Loads a file holding bytes.
  int Load(const std::string& bytes) {
    // Each call rewrites the same file, so a test may load many contents in turn without one
    // affecting the next.
    std::string path = dir_.File("in.csv");
    WriteFile(path, bytes);
    return NVX_RVWS_LoadLocationbyCSV(path.c_str());
  }

  void ExpectColumnsError(int line) {
    kolvarin_test::LastError last = ReadLastError();
    EXPECT_EQ(last.code, 1924);
    EXPECT_EQ(last.message, ColumnsMessage(line));
  }

  // The stored locations hold exactly these texts, and figures of 0 when
  // they come from a file.
  void ExpectLocs(const std::vector<Texts>& expected, bool loaded = true) {
    std::vector<Loc> locs = StoredLocs();
    ASSERT_EQ(locs.size(), expected.size());
    for (size_t i = 0; i < locs.size(); ++i) {
      SCOPED_TRACE("location " + std::to_string(i));
      EXPECT_EQ(std::string(locs[i].Node), expected[i].node);
      EXPECT_EQ(std::string(locs[i].Lon), expected[i].lon);
      EXPECT_EQ(std::string(locs[i].Lat), expected[i].lat);
      EXPECT_EQ(std::string(locs[i].Tag), expected[i].tag);
      // Locations left over from SetUp carry figures other than 0, such as 5 to 15 for old1, so
      // the zero check applies only to loaded ones.
      if (!loaded) continue;
      EXPECT_EQ(locs[i].Time, 0);
      EXPECT_EQ(locs[i].DSec, 0);
      EXPECT_EQ(locs[i].Dist, 0);
      EXPECT_EQ(locs[i].HighwayTime, 0);
      EXPECT_EQ(locs[i].HighwayDSec, 0);
      EXPECT_EQ(locs[i].HighwayDist, 0);
      EXPECT_EQ(locs[i].Toll_SS, 0);
      EXPECT_EQ(locs[i].Toll_S, 0);
      EXPECT_EQ(locs[i].Toll_M, 0);
      EXPECT_EQ(locs[i].Toll_L, 0);
      EXPECT_EQ(locs[i].Toll_LL, 0);
    }
  }

  TempDir dir_;
  MessageBoxRecorder boxes_;
};

// Must match what SetUp stores; the tests use it to show that a load which fails before reading
// keeps the old list.
const std::vector<Texts> kOldLocs = {{"old1", "1", "2", "t"}, {"old2", "3", "4", "u"}};

TEST_F(CsvLoad, PathThatIsNullOrNotCodePage932) {
  EXPECT_EQ(NVX_RVWS_LoadLocationbyCSV(nullptr), -1);
  ExpectLastError(kOpenFailed);
  std::string bad = dir_.File("bad\x81.csv");
  EXPECT_EQ(NVX_RVWS_LoadLocationbyCSV(bad.c_str()), -1);
  ExpectLastError(kOpenFailed);
  ExpectLocs(kOldLocs, false);
}

TEST_F(CsvLoad, MissingFileLeavesTheLocationsAlone) {
  std::string path = dir_.File("missing.csv");
  EXPECT_EQ(NVX_RVWS_LoadLocationbyCSV(path.c_str()), -1);
  ExpectLastError(kMissing);
  ExpectLocs(kOldLocs, false);
}

TEST_F(CsvLoad, DirectoryCannotBeOpened) {
  // The path exists, so the failure is 1922 for opening and not 1921 for a missing file.
  EXPECT_EQ(NVX_RVWS_LoadLocationbyCSV(dir_.path().c_str()), -1);
  ExpectLastError(kOpenFailed);
  ExpectLocs(kOldLocs, false);
}

TEST_F(CsvLoad, FieldsAreSeparatedByRunsOfCommasBlanksAndTabs) {
  const Texts n1{"N1", "139.7", "35.6", "tag"};
  // A run of separators counts as one and those at either end are dropped, so a file cannot
  // express an empty field: "N1, 139.7 ,35.6,,tag" has four fields, not five. Fields past the
  // fourth are ignored.
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Texts> locs;
  } cases[] = {
      {"comma and blank", "N1, 139.7 ,35.6,,tag\r\n", {n1}},
      {"leading and trailing", ",N1,139.7,35.6,tag,\r\n", {n1}},
      {"blanks alone", "  N1   139.7 35.6 tag  \r\n", {n1}},
      {"tabs", "N1\t139.7\t,\t35.6\t\ttag\n", {n1}},
      {"no line end", "N1,139.7,35.6,tag", {n1}},
      {"quotes are text",
       "\"N1\",'139.7',35.6,\"tag\"\r\n",
       {{"\"N1\"", "'139.7'", "35.6", "\"tag\""}}},
      {"LF and CR LF mixed",
       "a,1,2,t1\nb,3,4,t2\r\nc,5,6,t3",
       {{"a", "1", "2", "t1"}, {"b", "3", "4", "t2"}, {"c", "5", "6", "t3"}}},
      {"Japanese",
       Sjis(u8"本社,139.7,35.6,東京～本社\r\n"),
       {{Sjis(u8"本社"), "139.7", "35.6", Sjis(u8"東京～本社")}}},
      {"more columns, same count",
       "a,1,2,t,x,y\r\nb,3,4,u,x,y\r\n",
       {{"a", "1", "2", "t"}, {"b", "3", "4", "u"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Load(c.bytes), static_cast<int>(c.locs.size()));
    ExpectLocs(c.locs);
  }
}

// The first line sets the count, which must be at least four, and later lines must match it
// exactly: "b,1,2,two words" has five fields after a first line of four and fails. The lines
// before the failing one stay loaded, while the list from before the load is gone. An empty line
// counts as a line, but a line end after the last line does not start another.
TEST_F(CsvLoad, EveryLineNeedsTheColumnsOfTheFirst) {
  struct Case {
    const char* what;
    std::string bytes;
    int line;
    std::vector<Texts> kept;
  } cases[] = {
      {"blank inside a tag", "a,1,2,t\nb,1,2,two words\nc,1,2,t\n", 2, {{"a", "1", "2", "t"}}},
      {"first line of three fields", "a,1,2\nb,1,2\n", 1, {}},
      {"empty line at the end", "a,1,2,t\r\n\r\n", 2, {{"a", "1", "2", "t"}}},
      {"separators alone", "a,1,2,t\r\n , \t,\r\nb,1,2,t\r\n", 2, {{"a", "1", "2", "t"}}},
      {"line three short",
       "a,1,2,t\nb,3,4,u\nc,5,6\n",
       3,
       {{"a", "1", "2", "t"}, {"b", "3", "4", "u"}}},
      {"fewer than the first", "a,1,2,t,x\nb,1,2,t\n", 2, {{"a", "1", "2", "t"}}},
      {"empty first line", "\na,1,2,t\n", 1, {}},
      {"bare CRs", "\r\r\r\r", 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NVX_RVWS_ClearLocs();
    AddLocs({MakeLoc("old", "1", "2", "t", 5)});
    EXPECT_EQ(Load(c.bytes), -1);
    ExpectColumnsError(c.line);
    ExpectLocs(c.kept);
  }
}

TEST_F(CsvLoad, LineNumberOfALaterLine) {
  std::string bytes;
  // Eleven good lines put the bad one at 12, which shows the number with two digits and counted
  // from 1.
  for (int i = 0; i < 11; ++i) bytes += "n" + std::to_string(i) + ",1,2,t\r\n";
  bytes += "short,1,2\r\n";
  EXPECT_EQ(Load(bytes), -1);
  ExpectColumnsError(12);
  EXPECT_EQ(NVX_RVWS_GetLocsCount(), 11);
}

TEST_F(CsvLoad, EmptyFileEmptiesTheList) {
  // No lines at all is a success with 0 locations, unlike a file whose first line is empty.
  EXPECT_EQ(Load(""), 0);
  ExpectLocs({});
}

TEST_F(CsvLoad, LongFieldsAreCut) {
  const std::string a40(40, 'a');
  const std::string t200(200, 't');
  const std::string kana(Sjis(u8"あ"));
  std::string node_jp = "aa";
  std::string tag_jp = "a";
  // Each kana takes two bytes, so the leading letters decide where characters fall. After "aa" one
  // spans offsets 30 and 31, across the 31-byte limit; after "a" one spans 125 and 126, across the
  // 126-byte limit of Tag. Such a character is dropped whole.
  for (int i = 0; i < 20; ++i) node_jp += kana;
  for (int i = 0; i < 100; ++i) tag_jp += kana;
  struct Case {
    const char* what;
    std::string line;
    Texts loc;
  } cases[] = {
      {"ASCII",
       a40 + "," + a40 + "," + a40 + "," + t200,
       {a40.substr(0, 31), a40.substr(0, 31), a40.substr(0, 31), t200.substr(0, 126)}},
      // 'aa' and fourteen characters make 30 bytes; the fifteenth would end
      // at byte 32.  'a' and sixty-two make 125; the next would end at 127.
      {"double-byte",
       node_jp + ",1,2," + tag_jp,
       {node_jp.substr(0, 30), "1", "2", tag_jp.substr(0, 125)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Load(c.line + "\r\n"), 1);
    ExpectLocs({c.loc});
  }
}

TEST_F(CsvLoad, FullFormFileTakesTheTimeAsTag) {
  NVX_RVWS_ClearLocs();
  AddLocs(
      {MakeLoc("N1", "139.7", "35.6", "tag1", 120), MakeLoc("N2", "135.5", "34.6", "tag2", -7)});
  std::string path = dir_.File("full.csv");
  ASSERT_EQ(NVX_RVWS_SaveLocsbyCSV(path.c_str()), 1);
  EXPECT_EQ(NVX_RVWS_LoadLocationbyCSV(path.c_str()), 2);
  // The fourth column of the full form is Time, so 120 and -7 arrive as tags. The other ten
  // figures and the real tag lie beyond it and are ignored, which is why the figures read 0.
  ExpectLocs({{"N1", "139.7", "35.6", "120"}, {"N2", "135.5", "34.6", "-7"}});
}

TEST_F(CsvLoad, TextThatIsNotCodePage932) {
  struct Case {
    const char* what;
    std::string bad_line;
  } cases[] = {
      {"invalid trail in Tag", "b,1,2,t\x81\x7F"},
      {"lead byte alone as Node", "\x81,1,2,t"},
      {"byte of no character in Lat", "b,1,\xFD,t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The bad line has the right number of columns, so only its bytes can cause the failure. The
    // good line after it is not loaded.
    EXPECT_EQ(Load("a,1,2,t\r\n" + c.bad_line + "\r\nc,1,2,t\r\n"), -1);
    ExpectLastError(kReadFailed);
    ExpectLocs({{"a", "1", "2", "t"}});  // what came before the bad line
  }
}

TEST_F(CsvLoad, HugeLineLoads) {
  std::string huge(10 * 1024 * 1024, 'x');
  // A different first byte shows that the tag is cut from the start of the field and not from
  // somewhere within it.
  huge[0] = 'y';
  EXPECT_EQ(Load("N,139.7,35.6," + huge + "\r\n"), 1);
  ExpectLocs({{"N", "139.7", "35.6", huge.substr(0, 126)}});
}

TEST_F(CsvLoad, OnlyRegularFilesAreRead) {
  // A device or a FIFO is refused at once: /dev/zero never ends, and a FIFO
  // without a writer would keep the open waiting.  The locations stay.
  std::string fifo = dir_.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {std::string("/dev/zero"), fifo, std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    auto start = std::chrono::steady_clock::now();
    // The child limits the damage if the open should block or the reading not end: the alarm ends
    // it after 5 seconds, and the report then names the signal.
    std::string report = InChild(
        [&] {
          int result = NVX_RVWS_LoadLocationbyCSV(path.c_str());
          return Outcome(result) + " " + std::to_string(NVX_RVWS_GetLocsCount());
        },
        5);
    // The result, the error code and the count, which is still the two locations the child
    // inherited. /dev/null is refused too, although an empty regular file loads as 0 locations.
    EXPECT_EQ(report, "-1 1922 2");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  }
}

TEST_F(CsvLoad, LineOfMillionsOfFieldsStaysSmall) {
  // 25 million fields on one line: the load holds the line, not a list of
  // its fields.
  std::string path = dir_.File("wide.csv");
  {
    std::string line = "N,139.7,35.6,tag";
    for (int i = 0; i < 25 * 1000 * 1000; ++i) line += ",1";
    line += "\r\n";
    WriteFile(path, line);
  }
  std::string report = InChild(
      [&] {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        int result = NVX_RVWS_LoadLocationbyCSV(path.c_str());
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        // ru_maxrss is a peak, so the difference is what the load added to it. Even 16 bytes kept
        // for each field would come to 400 MB and exceed the 256 MiB allowed.
        long grown_mib = (after.ru_maxrss - before.ru_maxrss) / 1024;  // ru_maxrss is in KiB
        Loc loc{};
        NVX_RVWS_GetLoc(&loc, 0);
        std::string outcome =
            std::to_string(result) + " " + loc.Node + " " + loc.Lon + " " + loc.Lat + " " + loc.Tag;
        return outcome +
               (grown_mib < 256 ? " small" : " grew by " + std::to_string(grown_mib) + " MiB");
      },
      60);
  // The file is 50 MB; what reading it may add is about twice that.
  EXPECT_EQ(report, "1 N 139.7 35.6 tag small");
}

TEST_F(CsvLoad, GarbageNeverBreaksTheList) {
  // Files of random bytes drawn mostly from those that matter to the reader.
  std::string alphabet = "a1,, \t\t\r\n\n\x81\x82\xA0\xFD\xE0\x40";
  // Added separately because a string built from a literal ends at the first zero byte. The
  // repeated commas, tabs and line feeds in the literal make separators and line ends more
  // frequent.
  alphabet.push_back('\0');
  // The fixed seed gives the same files on each run, so a failing round number can be reproduced.
  std::mt19937 rng(20240601);
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    size_t length = rng() % 400;
    for (size_t i = 0; i < length; ++i) bytes += alphabet[rng() % alphabet.size()];
    int result = Load(bytes);
    int count = NVX_RVWS_GetLocsCount();
    if (result >= 0) {
      // On success the result is the length of the list. On failure the list may still hold the
      // lines read before the error, so the count is not compared.
      EXPECT_EQ(result, count) << "round " << round;
    } else {
      EXPECT_EQ(result, -1);
      int code = ReadLastError().code;
      EXPECT_TRUE(code == 1923 || code == 1924) << "round " << round << ": " << code;
    }
    // Every stored location reads back with its texts terminated.
    for (const Loc& loc : StoredLocs()) {
      EXPECT_LT(strnlen(loc.Node, sizeof loc.Node), sizeof loc.Node);
      // A tag holds at most 126 bytes, as in the test of long fields.
      EXPECT_LT(strnlen(loc.Tag, sizeof loc.Tag), 127u);
    }
  }
}

TEST_F(CsvLoad, ShortFormRoundTrip) {
  NVX_RVWS_ClearLocs();
  std::vector<Texts> texts = {
      {"N1", "139.691706", "35.689487", Sjis(u8"東京都庁～第一本庁舎")},
      {Sjis(u8"大阪"), "135.502165", "34.693737", "osaka"},
      {"N3", "130.4", "33.6", std::string(126, 'q')},
  };
  // The figures 9 to 19 are not part of the short form, so they must read back as 0, as ExpectLocs
  // checks. The texts contain no blank or comma, since either would split them into more columns,
  // and the last tag has the full 126 bytes a load keeps.
  for (const Texts& t : texts) AddLocs({MakeLoc(t.node, t.lon, t.lat, t.tag, 9)});
  std::string path = dir_.File("round.csv");
  ASSERT_EQ(NVX_RVWS_SaveLocationbyCSV(path.c_str()), 1);
  NVX_RVWS_ClearLocs();
  EXPECT_EQ(NVX_RVWS_LoadLocationbyCSV(path.c_str()), 3);
  ExpectLocs(texts);
  EXPECT_TRUE(boxes_.boxes().empty());
}

}  // namespace
