// What the shared library exports, and that it loads on its own.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "../../exports/export_table.h"
#include "support/test_support.h"

namespace {

// The names the library's dynamic symbol table defines, each with its
// version ("NVX_X@@KOLVARIN_2") when `with_version`.
std::set<std::string> DefinedDynamicSymbols(const std::string& library, bool with_version = false) {
  // The quotes keep a path with spaces in one piece for the shell. Error output is dropped, so a
  // failure shows through the exit status checked below.
  std::string command = "nm -D --defined-only '" + library + "' 2>/dev/null";
  std::set<std::string> names;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    // A fatal assertion needs a function returning void, so the failure is recorded this way and
    // an empty set returned.
    ADD_FAILURE() << "cannot run " << command;
    return names;
  }
  std::string output;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
  int status = pclose(pipe);
  EXPECT_EQ(status, 0) << command;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string address, type, name;
    // A defined symbol gives three fields, address, type and name; a line with fewer is skipped.
    if (!(fields >> address >> type >> name)) continue;
    if (type == "A") continue;  // the version node itself
    // Cuts NVX_X@@KOLVARIN_2 down to NVX_X. A name without a version is kept whole, since the
    // search then returns npos.
    if (!with_version) name = name.substr(0, name.find('@'));
    names.insert(name);
  }
  return names;
}

std::set<std::string> TableNames() {
  std::set<std::string> names;
  for (const kolvarin::ExportEntry& e : kolvarin::kExportTable) names.insert(e.name);
  return names;
}

// An empty set gives an empty string, so comparing with "" both passes when nothing is wrong and
// names the offenders when something is.
std::string Listed(const std::set<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += n + " ";
  return out;
}

TEST(Exports, OnlyNvxNamesAreDefined) {
  std::set<std::string> symbols = DefinedDynamicSymbols(KOLVARIN_LIBRARY_PATH);
  // Without this, an empty symbol list would pass the loop below unnoticed.
  ASSERT_FALSE(symbols.empty());
  std::set<std::string> foreign;
  for (const std::string& s : symbols) {
    if (s.compare(0, 4, "NVX_") != 0) foreign.insert(s);
  }
  EXPECT_EQ(Listed(foreign), "");
}

// Every name is bound to the version node of the major version, so that a
// program built against this library asks for that version by name.
TEST(Exports, EveryNameCarriesTheVersionNode) {
  std::set<std::string> symbols = DefinedDynamicSymbols(KOLVARIN_LIBRARY_PATH, true);
  ASSERT_FALSE(symbols.empty());
  std::set<std::string> unversioned;
  for (const std::string& s : symbols) {
    std::size_t at = s.find("@@");
    // For NVX_X@@KOLVARIN_2 the marker is at 5 and the version starts at 7. A single @ marks a
    // version that is not the default, so such a name is reported too.
    if (at == std::string::npos || s.substr(at + 2) != "KOLVARIN_2") unversioned.insert(s);
  }
  EXPECT_EQ(Listed(unversioned), "");
}

TEST(Exports, DefinedNamesAreExactlyThoseOfTheExportTable) {
  std::set<std::string> symbols = DefinedDynamicSymbols(KOLVARIN_LIBRARY_PATH);
  std::set<std::string> table = TableNames();
  std::set<std::string> missing, extra;
  for (const std::string& t : table) {
    if (symbols.count(t) == 0) missing.insert(t);
  }
  for (const std::string& s : symbols) {
    if (table.count(s) == 0) extra.insert(s);
  }
  EXPECT_EQ(Listed(missing), "") << "in the table, not exported";
  EXPECT_EQ(Listed(extra), "") << "exported, not in the table";
}

TEST(Exports, TableNamesAndOrdinalsAreUnique) {
  std::set<std::string> names;
  std::set<int> ordinals;
  // Counted separately because a set swallows duplicates: a repeated name leaves the set smaller
  // than this number.
  size_t entries = 0;
  for (const kolvarin::ExportEntry& e : kolvarin::kExportTable) {
    ++entries;
    EXPECT_TRUE(names.insert(e.name).second) << "twice: " << e.name;
    // Zero is exempt from uniqueness, so several entries may have it.
    if (e.ordinal != 0) {
      EXPECT_TRUE(ordinals.insert(e.ordinal).second) << "ordinal twice: " << e.ordinal;
    }
  }
  EXPECT_EQ(names.size(), entries);
}

TEST(Exports, TheLibraryAloneInAnotherDirectoryLoadsAndAnswers) {
  kolvarin_test::TempDir dir;
  std::string copy = dir.File("libkolvarin.so");
  std::filesystem::copy_file(KOLVARIN_LIBRARY_PATH, copy);

  // Resolving everything at once makes a missing dependency fail here and not at a later call;
  // local scope keeps the copy's names from serving other libraries.
  void* handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();

  auto get_version = reinterpret_cast<int (*)()>(dlsym(handle, "NVX_RVWS_GetLibVersion"));
  auto get_environ = reinterpret_cast<int (*)(Environ*)>(dlsym(handle, "NVX_RVWS_GetEnviron"));
  ASSERT_NE(get_version, nullptr);
  ASSERT_NE(get_environ, nullptr);

  // The functions found are those of the copy, not of the library this test
  // program was linked with.
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(get_version), &info), 0);
  // Both paths are made canonical so that a symbolic link or relative part cannot make the same
  // file look different.
  EXPECT_EQ(std::filesystem::canonical(info.dli_fname), std::filesystem::canonical(copy));

  EXPECT_EQ(get_version(), 2600);
  Environ e;
  // The pattern makes the empty strings below meaningful: they must have been written by the call,
  // not left over from a zeroed record.
  std::memset(&e, 0xCD, sizeof e);
  EXPECT_EQ(get_environ(&e), 1);
  // Nothing has set an identity in this copy, so these are the values it starts with.
  EXPECT_STREQ(e.UserID, "");
  EXPECT_STREQ(e.UUID, "");
  EXPECT_STREQ(e.HWUID, "");
  EXPECT_STREQ(e.WSURL, "http://127.0.0.1:33333/RVAdmin/Admin.asmx");
  EXPECT_STREQ(e.Host, "127.0.0.1");
  EXPECT_EQ(e.Port, 33333);

  EXPECT_EQ(dlclose(handle), 0);
}

}  // namespace
