// The library frame: version, last error and its readers, message boxes.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "support/test_support.h"

namespace {

using kolvarin_test::MessageBoxRecorder;
using kolvarin_test::ReadLastError;
using kolvarin_test::Sjis;

TEST(LibraryFrame, VersionIs2600BeforeAnythingElse) { EXPECT_EQ(NVX_RVWS_GetLibVersion(), 2600); }

TEST(LibraryFrame, LastErrorIsEmptyAfterLoad) {
  char buffer[512];
  // The fill makes the check meaningful: the empty string seen below can only come from the reader
  // writing a terminator, which it does even when there is no error and it returns 0.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(NVX_KPWS_LastErrorCode(), 0);
  EXPECT_EQ(NVX_KPWS_LastErrorMessage(buffer), 0);
  EXPECT_STREQ(buffer, "");
}

TEST(LibraryFrame, SuccessDoesNotClearTheLastFailure) {
  Loc loc{};
  ASSERT_EQ(NVX_RVWS_GetLoc(&loc, 0), 0);  // empty list
  // AddLoc returns the new count, 1, and leaves the recorded 1412 alone, so a caller must go by
  // the return value and not by the last error.
  ASSERT_EQ(NVX_RVWS_AddLoc(&loc), 1);     // a success afterwards
  kolvarin_test::LastError last = ReadLastError();
  EXPECT_EQ(last.code, 1412);
  EXPECT_EQ(last.message, Sjis(u8"Locがありません"));
}

TEST(LibraryFrame, BothFamiliesShareTheLastError) {
  MessageBoxRecorder boxes;
  // Each failure is read through the other family's reader: 2901 through RVWS, 1801 through KPWS.
  // Both can only match if the two families use one record.
  ASSERT_EQ(NVX_RVWS_GetGeoInfo(nullptr), 0);  // a geocoding failure
  EXPECT_EQ(NVX_RVWS_LastErrorCode(), 2901);
  ASSERT_EQ(NVX_RVWS_GetNWInfo(nullptr), 0);  // a distance failure
  EXPECT_EQ(NVX_KPWS_LastErrorCode(), 1801);
}

TEST(LibraryFrame, DistanceReadersShowTheirBoxFirst) {
  MessageBoxRecorder boxes;
  ASSERT_EQ(NVX_RVWS_GetLoc(nullptr, 0), 0);
  EXPECT_EQ(NVX_RVWS_LastErrorCode(), 1412);
  char buffer[512];
  EXPECT_EQ(NVX_RVWS_LastErrorMessage(buffer), 1412);
  EXPECT_EQ(std::string(buffer), Sjis(u8"Locがありません"));
  // A null buffer gives -1, yet the box still appears, so the three reader calls leave three
  // boxes.
  EXPECT_EQ(NVX_RVWS_LastErrorMessage(nullptr), -1);
  ASSERT_EQ(boxes.boxes().size(), 3u);
  const char* expected[] = {"NVX_RVWS_LastErrorCode", "NVX_RVWS_LastErrorMessage",
                            "NVX_RVWS_LastErrorMessage"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(boxes.boxes()[i].text, expected[i]);
    EXPECT_EQ(boxes.boxes()[i].caption, "RVServiceConnection");
    EXPECT_EQ(boxes.boxes()[i].buttons, 0);
  }
  // The geocoding-side readers show nothing.
  EXPECT_EQ(NVX_KPWS_LastErrorCode(), 1412);
  EXPECT_EQ(NVX_KPWS_LastErrorMessage(nullptr), -1);
  EXPECT_EQ(boxes.boxes().size(), 3u);
}

TEST(LibraryFrame, MessageReaderWritesOnlyTheMessageAndItsTerminator) {
  ASSERT_EQ(NVX_RVWS_GetLoc(nullptr, 0), 0);
  std::string expected = Sjis(u8"Locがありません");
  char buffer[512];
  std::memset(buffer, 'x', sizeof buffer);
  ASSERT_EQ(NVX_KPWS_LastErrorMessage(buffer), 1412);
  EXPECT_EQ(std::string(buffer), expected);
  // The terminator sits at expected.size(), so the next byte is the first one the reader must
  // leave alone.
  EXPECT_EQ(buffer[expected.size() + 1], 'x');
}

int ReenteringHandler(const char*, const char*, int, void* context) {
  // A handler may call the library itself, even from the box of an export.
  *static_cast<int*>(context) = NVX_RVWS_GetLocsCount() + 100;
  return 1;
}

TEST(LibraryFrame, HandlerMayCallTheLibrary) {
  int seen = 0;
  NVX_SetMessageBoxHandler(&ReenteringHandler, &seen);
  NVX_RVWS_LastErrorCode();
  // The handler must go before the test returns, because its context points to the local variable
  // seen.
  NVX_SetMessageBoxHandler(nullptr, nullptr);
  EXPECT_EQ(seen, 100);
}

TEST(LibraryFrame, DefaultHandlerAnswersOkWithoutBlocking) {
  NVX_SetMessageBoxHandler(nullptr, nullptr);
  EXPECT_EQ(NVX_RVWS_LastErrorCode(), 0);
}

TEST(LibraryFrame, CallsFromSeveralThreadsAreSerialised) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([] {
      Loc loc{};
      std::strcpy(loc.Node, "N");
      for (int i = 0; i < kPerThread; ++i) NVX_RVWS_AddLoc(&loc);
    });
  }
  for (std::thread& t : threads) t.join();
  // 4 * 2000 = 8000 additions to a list that starts empty; an update lost between threads would
  // lower the count.
  EXPECT_EQ(NVX_RVWS_GetLocsCount(), kThreads * kPerThread);
}

}  // namespace
