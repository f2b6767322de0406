// Files read line by line and files replaced whole.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using kolvarin::platform::FileReplacement;
using kolvarin::platform::LineReader;
using kolvarin_test::ReadFile;
using kolvarin_test::TempDir;
using kolvarin_test::WriteFile;

// Takes the bare names, without the directory, into a set, so a comparison does not hang on the
// order in which the directory lists them. A new file left behind shows up as one name too many.
std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The checks are EXPECT_ ones because an ASSERT_ does not compile in a function that returns a
// value. A false from ReadLine ends the loop, and failed() then tells the end of the file from an
// error.
std::vector<std::string> ReadLines(const std::string& path) {
  LineReader in;
  EXPECT_TRUE(in.Open(path));
  std::vector<std::string> lines;
  std::string line;
  while (in.ReadLine(&line)) lines.push_back(line);
  EXPECT_FALSE(in.failed());
  EXPECT_FALSE(in.ReadLine(&line));  // the end stays the end
  return lines;
}

TEST(LineReader, LinesWholeWhateverTheirLength) {
  // Lengths about the multiples of the read buffer, so that line ends fall
  // just before, on and just after the end of a read.
  std::vector<std::string> long_lines;
  int k = 0;
  // Counted in blocks of 65536 bytes, the first line's LF is the last byte of the first block
  // (offset 65535), and the second line's LF is the first byte of the third block (offset 131072).
  for (size_t length : {size_t{65535}, size_t{65536}, size_t{65537}, size_t{131071}, size_t{131072},
                        size_t{131073}, size_t{300000}}) {
    // Seven lengths give the letters 'a' to 'g', and '!' marks each end, so a piece lost, doubled
    // or joined to the wrong line shows in the comparison.
    std::string line(length, static_cast<char>('a' + k++));
    line.back() = '!';
    long_lines.push_back(line);
  }
  std::string long_bytes;
  for (const std::string& line : long_lines) long_bytes += line + "\n";
  std::vector<std::string> unended = long_lines;
  unended.push_back(std::string(70000, 'q'));

  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty file", "", {}},
      {"one LF", "\n", {""}},
      {"empty lines", "\n\nx\n\n", {"", "", "x", ""}},
      {"CR is text", "a\r\nb\r", {"a\r", "b\r"}},
      {"NUL is text", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {"long lines", long_bytes, long_lines},
      {"last line without LF", long_bytes + unended.back(), unended},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir.File("lines");
    WriteFile(path, c.bytes);
    std::vector<std::string> lines = ReadLines(path);
    // ASSERT_ here, since the loop below indexes both vectors by the same i.
    ASSERT_EQ(lines.size(), c.lines.size());
    // Compared inside EXPECT_TRUE, so a failure prints the line's number and not hundreds of
    // thousands of characters.
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(lines[i] == c.lines[i]) << "line " << i;
  }
}

TEST(LineReader, ThroughASymbolicLink) {
  TempDir dir;
  WriteFile(dir.File("file"), "a\nb\n");
  // The link's target is relative and resolves against the link's own directory, not the working
  // directory of the test.
  fs::create_symlink("file", dir.File("link"));
  EXPECT_EQ(ReadLines(dir.File("link")), (std::vector<std::string>{"a", "b"}));
}

class ReplacedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    target_ = dir_.File("target.csv");
    // The target exists before each test, so Open meets a file to replace and not a free name.
    WriteFile(target_, "old\n");
  }

  TempDir dir_;
  std::string target_;
};

TEST_F(ReplacedFile, NothingChangesBeforeCommit) {
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "committed" : "dropped");
    // Written again in each round, because the committed round leaves "new\n" behind.
    WriteFile(target_, "old\n");
    {
      // The inner block ends the object's life before the checks that follow. In the dropped round
      // its destructor is what takes the new file away.
      FileReplacement file;
      ASSERT_TRUE(file.Open(target_));
      ASSERT_TRUE(file.Write("new\n"));
      // The new file lies beside the old one, which readers still see.
      EXPECT_EQ(Entries(dir_.path()).size(), 2u);
      EXPECT_EQ(ReadFile(target_), "old\n");
      if (commit) EXPECT_TRUE(file.Commit());
    }
    EXPECT_EQ(ReadFile(target_), commit ? "new\n" : "old\n");
    EXPECT_EQ(Entries(dir_.path()), std::set<std::string>{"target.csv"});
  }
}

TEST_F(ReplacedFile, WritesOfEverySizeKeepTheirOrder) {
  // Small writes are gathered, large ones go straight to the file.
  std::string big(200000, 'B');
  std::string medium(40000, 'M');
  FileReplacement file;
  ASSERT_TRUE(file.Open(target_));
  std::string expected;
  // The order matters: "x" stands between two big pieces and would change places with the second
  // if a direct write overtook gathered bytes. The pieces add up to 480012 bytes, and the CRLF at
  // the end must come through untranslated.
  for (const std::string& piece : {std::string("head,"), medium, medium, big, std::string(""),
                                   std::string("x"), big, std::string("tail\r\n")}) {
    ASSERT_TRUE(file.Write(piece));
    expected += piece;
  }
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(ReadFile(target_), expected);
}

TEST_F(ReplacedFile, FailedRenameRemovesTheNewFile) {
  // What the path names becomes a directory before the commit: the rename
  // fails, the directory stays and the new file goes.
  FileReplacement file;
  ASSERT_TRUE(file.Open(target_));
  ASSERT_TRUE(file.Write("new\n"));
  // A file cannot be renamed onto a directory, so the commit fails at its last step, after Open
  // and Write have succeeded.
  fs::remove(target_);
  fs::create_directory(target_);
  WriteFile(target_ + "/inside", "kept");
  EXPECT_FALSE(file.Commit());
  // A failed commit also ends the object's use: later writes are refused.
  EXPECT_FALSE(file.Write("more"));
  EXPECT_EQ(Entries(dir_.path()), std::set<std::string>{"target.csv"});
  EXPECT_EQ(ReadFile(target_ + "/inside"), "kept");
}

TEST_F(ReplacedFile, WhatCannotBeReplaced) {
  // Each is refused at Open, without waiting and without leaving a file.
  ASSERT_EQ(mkfifo(dir_.File("fifo").c_str(), 0600), 0);
  fs::create_directory(dir_.File("directory"));
  // Each link names the other, so following either one never reaches a file.
  fs::create_symlink("loop-b", dir_.File("loop-a"));
  fs::create_symlink("loop-a", dir_.File("loop-b"));
  struct Case {
    const char* what;
    std::string path;
  } cases[] = {
      {"a directory", dir_.File("directory")},
      {"a FIFO", dir_.File("fifo")},
      {"a name ending in a slash", dir_.File("directory") + "/"},
      {"in a missing directory", dir_.File("missing/new.csv")},
      {"a loop of links", dir_.File("loop-a")},
      {"an empty path", ""},
  };
  // Taken after the set-up, so it holds the FIFO, the directory and both links beside target.csv.
  std::set<std::string> before = Entries(dir_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileReplacement file;
    EXPECT_FALSE(file.Open(c.path));
    EXPECT_FALSE(file.Write("x"));
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(Entries(dir_.path()), before);
    // Looked into as well, because a new file made inside the directory would not show in the
    // listing of its parent.
    EXPECT_TRUE(Entries(dir_.File("directory")).empty());
  }
}

}  // namespace
