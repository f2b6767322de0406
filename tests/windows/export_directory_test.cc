// Kolvarin.dll's export directory as the loader sees it: every export of the
// table under its name and ordinal, nothing else, and the same function by
// either.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "exports/windows_ordinals.h"

namespace {

constexpr std::size_t kTableSize = sizeof kolvarin::kExportTable / sizeof kolvarin::kExportTable[0];

// Name -> ordinal, read from the export directory of a loaded module.
std::map<std::string, int> ExportDirectory(HMODULE module) {
  std::map<std::string, int> exports;
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (entry.VirtualAddress == 0) return exports;
  const auto* directory =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  const auto* names = reinterpret_cast<const DWORD*>(base + directory->AddressOfNames);
  const auto* ordinals = reinterpret_cast<const WORD*>(base + directory->AddressOfNameOrdinals);
  for (DWORD i = 0; i < directory->NumberOfNames; ++i) {
    const char* name = reinterpret_cast<const char*>(base + names[i]);
    exports[name] = static_cast<int>(directory->Base + ordinals[i]);
  }
  // An address without a name would be an export by ordinal alone.
  const auto* functions = reinterpret_cast<const DWORD*>(base + directory->AddressOfFunctions);
  int with_address = 0;
  for (DWORD i = 0; i < directory->NumberOfFunctions; ++i) {
    if (functions[i] != 0) ++with_address;
  }
  if (with_address != static_cast<int>(directory->NumberOfNames)) exports["(unnamed)"] = -1;
  return exports;
}

class ExportDirectory_ : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA("Kolvarin.dll");
    ASSERT_NE(module_, nullptr) << "error " << GetLastError();
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  HMODULE module_ = nullptr;
};

TEST_F(ExportDirectory_, HoldsEveryExportOfTheTableWithItsOrdinalAndNothingElse) {
  std::map<std::string, int> exported = ExportDirectory(module_);
  std::map<std::string, int> table;
  for (std::size_t i = 0; i < kTableSize; ++i) {
    table[kolvarin::kExportTable[i].name] = kolvarin::WindowsOrdinal(i);
  }
  EXPECT_EQ(exported, table);
}

TEST_F(ExportDirectory_, AnOrdinalFindsTheFunctionItsNameFinds) {
  for (std::size_t i = 0; i < kTableSize; ++i) {
    const char* name = kolvarin::kExportTable[i].name;
    auto ordinal = static_cast<WORD>(kolvarin::WindowsOrdinal(i));
    FARPROC by_name = GetProcAddress(module_, name);
    FARPROC by_ordinal = GetProcAddress(module_, MAKEINTRESOURCEA(ordinal));
    EXPECT_NE(by_name, nullptr) << name;
    EXPECT_EQ(by_ordinal, by_name) << name << " @" << ordinal;
  }
}

TEST_F(ExportDirectory_, NamesAreUndecorated) {
  // The 32-bit DLL too: C calling convention, no leading underscore and no
  // @size suffix.
  for (const auto& [name, ordinal] : ExportDirectory(module_)) {
    EXPECT_EQ(name.rfind("NVX_", 0), 0u) << name;
    EXPECT_EQ(name.find('@'), std::string::npos) << name;
  }
}

TEST(ExportOrdinals, InterfaceOrdinalsAreUniqueAndTheAdditionsFollowThem) {
  std::set<int> ordinals;
  for (std::size_t i = 0; i < kTableSize; ++i) {
    int own = kolvarin::kExportTable[i].ordinal;
    int ordinal = kolvarin::WindowsOrdinal(i);
    EXPECT_TRUE(ordinals.insert(ordinal).second) << "ordinal twice: " << ordinal;
    if (own != 0) {
      EXPECT_EQ(ordinal, own);
      EXPECT_LT(own, kolvarin::kFirstAdditionOrdinal) << kolvarin::kExportTable[i].name;
    } else {
      EXPECT_GE(ordinal, kolvarin::kFirstAdditionOrdinal) << kolvarin::kExportTable[i].name;
    }
  }
}

// The additions keep the ordinals they were given: moving one in the table,
// or inserting a new one before them, would change them for every program
// that found them by ordinal.
TEST(ExportOrdinals, TheAdditionsKeepTheirOrdinals) {
  const std::map<std::string, int> kGiven = {
      {"NVX_SetMessageBoxHandler", 1000},
      {"NVX_RVWS_SetTotalTimeout", 1001},
      {"NVX_RVWS_SetMaxAnswerSize", 1002},
  };
  std::map<std::string, int> given;
  for (std::size_t i = 0; i < kTableSize; ++i) {
    if (kGiven.count(kolvarin::kExportTable[i].name) != 0) {
      given[kolvarin::kExportTable[i].name] = kolvarin::WindowsOrdinal(i);
    }
  }
  EXPECT_EQ(given, kGiven);
}

}  // namespace
