// Settings files: INI parsing, settings numbers and where the files are found.
#include "platform/settings_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/number.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using kolvarin::platform::ModuleDirectory;
using kolvarin::platform::NumberRule;
using kolvarin::platform::ParseInteger;
using kolvarin::platform::SettingsFile;
using kolvarin::platform::SystemSettingsPath;
using kolvarin::platform::UserSettingsPath;
using kolvarin_test::ScopedEnv;
using kolvarin_test::TempDir;
using kolvarin_test::WriteFile;

// Feeds INI text, number texts and directory layouts to the settings code and compares what comes
// back. The parsing tests hand a string to SettingsFile::Parse, or write it to a file for Load,
// and then question the result through Get and HasSection. The number test runs ParseInteger over
// a table under one rule. The location tests set XDG_CONFIG_DIRS, XDG_CONFIG_HOME or HOME through
// a ScopedEnv, which must still be alive when the lookup runs, and compare path strings, so
// slashes count.
constexpr const char kRelativePath[] = "Halvorn Systems,Inc./Kolvarin.conf";

TEST(SettingsFileParse, SectionAndKeyNamesIgnoreCase) {
  SettingsFile file = SettingsFile::Parse("[Proxy]\nServer=host\n");
  EXPECT_EQ(file.Get("PROXY", "SERVER"), "host");
  EXPECT_EQ(file.Get("proxy", "server"), "host");
  // Get answers nullopt for an absent key and for an absent section alike; HasSection tells the
  // two apart.
  EXPECT_EQ(file.Get("Proxy", "Port"), std::nullopt);
  EXPECT_EQ(file.Get("Other", "Server"), std::nullopt);
  EXPECT_TRUE(file.HasSection("pRoXy"));
  EXPECT_FALSE(file.HasSection("Other"));
}

TEST(SettingsFileParse, ValueForms) {
  struct Case {
    const char* raw;  // what follows "Key=" on the line
    std::string value;
  } cases[] = {
      {"plain", "plain"},
      {"   padded \t ", "padded"},
      {"inner  blanks kept", "inner  blanks kept"},
      {"\"quoted\"", "quoted"},
      {"'single'", "single"},
      {"\" blanks inside quotes \"", " blanks inside quotes "},
      {"\"\"twice\"\"", "\"twice\""},  // only one pair goes
      {"\"unbalanced", "\"unbalanced"},
      {"\"mixed'", "\"mixed'"},
      {"\"", "\""},
      {"\"\"", ""},
      {"a;b; c", "a;b; c"},  // a ';' inside a value is no comment
      {"x # y", "x # y"},
      {"a=b", "a=b"},  // the first '=' ends the key
      {"", ""},
      {"\x93\x8C\x8B\x9E", "\x93\x8C\x8B\x9E"},  // bytes as they are
  };
  for (const Case& c : cases) {
    // The raw text is followed directly by the line end, so "   padded \t " tests trimming on both
    // sides. Blanks inside quotes survive, which means that trimming has to come before the pair
    // of quotes is taken off, not after.
    SettingsFile file = SettingsFile::Parse(std::string("[S]\nKey=") + c.raw + "\n");
    EXPECT_EQ(file.Get("S", "Key"), c.value) << "raw: " << c.raw;
  }
}

TEST(SettingsFileParse, BlanksAroundNamesAreIgnored) {
  SettingsFile file = SettingsFile::Parse("  [  Proxy  ]  \n  Server   =  h  \n");
  EXPECT_EQ(file.Get("Proxy", "Server"), "h");
}

TEST(SettingsFileParse, CommentLinesAreSkipped) {
  SettingsFile file = SettingsFile::Parse(
      "[S]\n"
      ";Commented=1\n"
      "# Hashed=2\n"
      "   ; Indented=3\n"
      "Real=4\n"
      "no equals sign here\n");
  // The commented names are looked up with and without their mark, so a line that was stored as a
  // key in either form would show. The line without '=' stands last and must leave Real as it was.
  EXPECT_EQ(file.Get("S", ";Commented"), std::nullopt);
  EXPECT_EQ(file.Get("S", "Commented"), std::nullopt);
  EXPECT_EQ(file.Get("S", "# Hashed"), std::nullopt);
  EXPECT_EQ(file.Get("S", "Hashed"), std::nullopt);
  EXPECT_EQ(file.Get("S", "; Indented"), std::nullopt);
  EXPECT_EQ(file.Get("S", "Indented"), std::nullopt);
  EXPECT_EQ(file.Get("S", "Real"), "4");
}

TEST(SettingsFileParse, FirstOfDuplicateKeysWins) {
  SettingsFile file = SettingsFile::Parse(
      "[A]\n"
      "Key=first\n"
      "KEY=second\n"
      "[B]\n"
      "Key=other section\n"
      "[a]\n"
      "key=section repeated\n");
  // "KEY" and "key" name the same entry as "Key", and [a] reopens [A], so three lines compete for
  // one value and the earliest is kept. The Key of [B] stays apart from them.
  EXPECT_EQ(file.Get("A", "Key"), "first");
  EXPECT_EQ(file.Get("B", "Key"), "other section");
}

TEST(SettingsFileParse, KeysBeforeAnySectionBelongToTheEmptySection) {
  SettingsFile file = SettingsFile::Parse("Top=1\n[S]\nTop=2\n");
  EXPECT_EQ(file.Get("", "top"), "1");
  EXPECT_EQ(file.Get("S", "top"), "2");
  // The empty section exists here because Top stands above the first header. An empty file has no
  // such key, and there HasSection("") is false.
  EXPECT_TRUE(file.HasSection(""));
}

TEST(SettingsFileParse, CrLfLinesAndByteOrderMark) {
  // The mark needs a literal of its own: a hex escape takes in as many hex digits as follow, so
  // "\xBF" directly before "First" would swallow the 'F'. Before '[' no such split is needed.
  SettingsFile file = SettingsFile::Parse(
      "\xEF\xBB\xBF"
      "First=1\r\n"
      "[S]\r\n"
      "Key = v \r\n"
      "Quoted=\"q\"\r\n"
      "Last=end");                        // no line end at all
  EXPECT_EQ(file.Get("", "First"), "1");  // the mark is not part of the key
  EXPECT_EQ(file.Get("S", "Key"), "v");
  EXPECT_EQ(file.Get("S", "Quoted"), "q");
  EXPECT_EQ(file.Get("S", "Last"), "end");
}

TEST(SettingsFileParse, ByteOrderMarkBeforeASection) {
  SettingsFile file = SettingsFile::Parse("\xEF\xBB\xBF[Proxy]\r\nServer=h\r\n");
  EXPECT_EQ(file.Get("Proxy", "Server"), "h");
}

TEST(SettingsFileLoad, ReadsLongLinesWhole) {
  TempDir dir;
  std::string value(5000, 'v');
  // The two ends differ from the filling, so a value that lost or moved an end cannot compare
  // equal. The After line shows that parsing picks up correctly behind the long one.
  value[0] = 'a';
  value.back() = 'z';
  std::string path = dir.File("long.ini");
  WriteFile(path, "\xEF\xBB\xBF[S]\r\nLong=" + value + "\r\nAfter=1\r\n");
  std::optional<SettingsFile> file = SettingsFile::Load(path);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->Get("S", "Long"), value);
  EXPECT_EQ(file->Get("S", "After"), "1");
}

TEST(SettingsFileLoad, MissingFileOrDirectoryGivesNothing) {
  TempDir dir;
  EXPECT_FALSE(SettingsFile::Load(dir.File("missing.ini")).has_value());
  // On Linux a directory can be opened for reading, so a successful open alone must not count as a
  // loaded file.
  EXPECT_FALSE(SettingsFile::Load(dir.path().string()).has_value());
  // An empty file still counts as loaded: the optional holds a SettingsFile, one without any
  // section.
  WriteFile(dir.File("empty.ini"), "");
  std::optional<SettingsFile> empty = SettingsFile::Load(dir.File("empty.ini"));
  ASSERT_TRUE(empty.has_value());
  EXPECT_FALSE(empty->HasSection(""));
}

// The rule of the time-outs in the system settings file: a 32-bit number,
// decimal or 0x hexadecimal, and nothing else.
constexpr NumberRule kRegistryRule{NumberRule::Base::kDecimalOrHex, NumberRule::Extent::kWholeText,
                                   NumberRule::Range::kWrap32};

TEST(SettingsNumber, ReadsThirtyTwoBitNumbers) {
  struct Case {
    const char* text;
    std::optional<int> value;
  } cases[] = {
      {"0", 0},
      {"1000", 1000},
      {"600000", 600000},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MIN},  // wraps as a 32-bit register
      {"4294967295", -1},
      {"0x3E8", 1000},
      {"0X3e8", 1000},
      {"0xFFFFFFFF", -1},
      {"0x7fffffff", INT_MAX},
      {"-1", -1},
      {"-250", -250},
      {"4294967296", std::nullopt},  // beyond 32 bits
      {"0x100000000", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"12abc", std::nullopt},
      {"1.5", std::nullopt},
      {"0x", std::nullopt},
      {"0xG1", std::nullopt},
      {"-", std::nullopt},
      {"1 2", std::nullopt},
  };
  // Values from 2147483648 to 4294967295 come out less 4294967296: 2147483648 gives -2147483648,
  // which is INT_MIN, and 4294967295 gives -1. From 4294967296 on there is no wrapping, and the
  // answer is nullopt.
  for (const Case& c : cases) {
    EXPECT_EQ(ParseInteger(c.text, kRegistryRule), c.value) << "text: \"" << c.text << "\"";
  }
}

// A directory tree for the XDG lookups.
class SettingsLocation : public ::testing::Test {
 protected:
  // Creates <dir>/Halvorn Systems,Inc./Kolvarin.conf and returns its path.
  std::string PutSettingsFile(const std::string& dir) {
    // This also creates dir itself, so callers may pass one that does not exist yet. The folder
    // name must equal the first part of kRelativePath, or the write below has no directory to go
    // to.
    fs::create_directories(fs::path(dir) / "Halvorn Systems,Inc.");
    std::string path = dir + "/" + kRelativePath;
    WriteFile(path, "ConnectTimeout=1\n");
    return path;
  }

  // GoogleTest builds a new fixture object for each test, so the trees of two tests never mix.
  TempDir root_;
};

TEST_F(SettingsLocation, SystemFileIsTheFirstThatExistsInTheList) {
  std::string a = root_.File("a");
  std::string b = root_.File("b");
  std::string c = root_.File("c");
  fs::create_directories(a);
  std::string in_b = PutSettingsFile(b);
  PutSettingsFile(c);
  // The list runs through a directory without the file, one that does not exist, and two that hold
  // it. Getting in_b shows that the first two are passed over and that the search stops before c.
  std::string list = a + ":" + root_.File("missing") + ":" + b + ":" + c;
  ScopedEnv env("XDG_CONFIG_DIRS", list.c_str());
  EXPECT_EQ(SystemSettingsPath(), in_b);
}

TEST_F(SettingsLocation, SystemFileSkipsEmptyEntriesAndDirectories) {
  std::string a = root_.File("a");
  std::string b = root_.File("b");
  // A directory of the file's name is not the file.
  fs::create_directories(fs::path(a) / kRelativePath);
  std::string in_b = PutSettingsFile(b);
  // Split at the colons this gives two empty entries, a, an empty one, b and a last empty one.
  std::string list = "::" + a + "::" + b + ":";
  ScopedEnv env("XDG_CONFIG_DIRS", list.c_str());
  EXPECT_EQ(SystemSettingsPath(), in_b);
}

TEST_F(SettingsLocation, NoSystemFileInTheList) {
  std::string a = root_.File("a");
  fs::create_directories(a);
  std::string list = a + ":" + root_.File("missing");
  ScopedEnv env("XDG_CONFIG_DIRS", list.c_str());
  // A list that is set but holds no file ends the search: /etc/xdg is not tried after it, even on
  // a machine that has a file there.
  EXPECT_EQ(SystemSettingsPath(), std::nullopt);
}

TEST_F(SettingsLocation, SystemFileDefaultsToEtcXdg) {
  // Looks at the default place without reading or changing anything there.
  const std::string default_path = std::string("/etc/xdg/") + kRelativePath;
  // The expectation depends on the machine: the default path where that file exists, nullopt
  // elsewhere.
  std::optional<std::string> expected;
  if (fs::is_regular_file(default_path)) expected = default_path;
  {
    ScopedEnv env("XDG_CONFIG_DIRS", nullptr);
    EXPECT_EQ(SystemSettingsPath(), expected);
  }
  {
    // An empty variable counts as an unset one, not as a list without entries.
    ScopedEnv env("XDG_CONFIG_DIRS", "");
    EXPECT_EQ(SystemSettingsPath(), expected);
  }
}

TEST_F(SettingsLocation, UserFileUnderConfigHome) {
  std::string home = root_.File("config");
  ScopedEnv env("XDG_CONFIG_HOME", home.c_str());
  // Whether or not it exists.
  EXPECT_EQ(UserSettingsPath(), home + "/" + kRelativePath);
  // Creating the file must not change the answer: unlike SystemSettingsPath, this lookup names a
  // place and does not search for a file.
  PutSettingsFile(home);
  EXPECT_EQ(UserSettingsPath(), home + "/" + kRelativePath);
}

TEST_F(SettingsLocation, UserFileDefaultsToDotConfigInHome) {
  std::string home = root_.path().string();
  ScopedEnv home_env("HOME", home.c_str());
  std::string expected = home + "/.config/" + kRelativePath;
  {
    ScopedEnv env("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(UserSettingsPath(), expected);
  }
  {
    // The XDG rules want absolute paths here, so a relative one is ignored and the default under
    // HOME applies.
    ScopedEnv env("XDG_CONFIG_HOME", "relative/config");  // not a valid entry
    EXPECT_EQ(UserSettingsPath(), expected);
  }
}

TEST(ModuleDirectory, IsTheDirectoryOfThisExecutable) {
  std::string dir = ModuleDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  fs::path exe = fs::read_symlink("/proc/self/exe");
  // The returned directory ends in '/' and parent_path() does not, so comparing the plain texts
  // would fail. canonical() evens that out and resolves links on both sides.
  EXPECT_EQ(fs::canonical(dir), fs::canonical(exe.parent_path()));
}

}  // namespace
