// The XML parser's kept memory: blocks a document frees serve the next
// document, up to a bound, and are all freed at unload.
#include "xml/parser_memory.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define KOLVARIN_TEST_ASAN 1
// The sanitizer's runtime gives it; not every compiler ships its header.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <string>

#include "xml/response_document.h"

namespace {

using kolvarin::xml::kParserMemoryKeptMax;
using kolvarin::xml::ParserMemoryKept;
using kolvarin::xml::ReleaseParserMemory;
using kolvarin::xml::ResponseDocument;
using kolvarin::xml::Text;

// Bytes the allocator has handed out and not had back: the sanitizer's own
// allocator when the tests run under AddressSanitizer, else the C library's.
std::size_t InUse() {
#ifdef KOLVARIN_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// A document of n items, each holding its number and `tag`.
std::string Items(int n, const std::string& tag) {
  std::string xml = "<r>";
  for (int i = 0; i < n; ++i) {
    xml += "<i><n>" + std::to_string(i) + "</n><t>" + tag + "</t></i>";
  }
  return xml + "</r>";
}

// "number:tag" of every item, joined by blanks.
std::string ItemTexts(const ResponseDocument& doc) {
  std::string out;
  for (pugi::xml_node item : doc.Select("i")) {
    if (!out.empty()) out += ' ';
    out += Text(kolvarin::xml::Child(item, "n")) + ":" + Text(kolvarin::xml::Child(item, "t"));
  }
  return out;
}

std::string Expected(int n, const std::string& tag) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (!out.empty()) out += ' ';
    out += std::to_string(i) + ":" + tag;
  }
  return out;
}

TEST(ParserMemory, FreedBlocksServeTheNextDocument) {
  const std::string large = Items(20000, "a-rather-long-text-of-the-first-answer");
  {
    ResponseDocument doc;
    ASSERT_TRUE(doc.Load(large));
  }
  const std::size_t kept = ParserMemoryKept();
  EXPECT_GT(kept, std::size_t{20000} * 3 * 32);  // at least the nodes' memory

  {
    // The same document again: made of the kept blocks alone.
    ResponseDocument doc;
    ASSERT_TRUE(doc.Load(large));
    EXPECT_LT(ParserMemoryKept(), kept);
    EXPECT_EQ(ItemTexts(doc), Expected(20000, "a-rather-long-text-of-the-first-answer"));
  }
  EXPECT_EQ(ParserMemoryKept(), kept);

  {
    // A smaller one on blocks that held the larger: nothing of it shows.
    ResponseDocument doc;
    ASSERT_TRUE(doc.Load(Items(3, "b")));
    EXPECT_EQ(ItemTexts(doc), "0:b 1:b 2:b");
    EXPECT_EQ(doc.Select("i").size(), 3u);
  }
  EXPECT_EQ(ParserMemoryKept(), kept);
}

TEST(ParserMemory, KeepsNoMoreThanItsBound) {
  // About 1.3 million elements: more node memory than the bound.
  std::string xml = "<r>";
  for (int i = 0; i < 1300000; ++i) xml += "<a/>";
  xml += "</r>";
  {
    ResponseDocument doc;
    ASSERT_TRUE(doc.Load(xml));
    EXPECT_EQ(doc.Select("a").size(), 1300000u);
  }
  EXPECT_LE(ParserMemoryKept(), kParserMemoryKeptMax);
  EXPECT_GT(ParserMemoryKept(), kParserMemoryKeptMax / 2);
}

TEST(ParserMemoryDeathTest, ReleaseFreesEverythingAndKeepsNothingAfterwards) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        {
          ResponseDocument doc;
          if (!doc.Load(Items(1000, "x"))) _exit(1);
        }
        std::size_t kept = ParserMemoryKept();
        if (kept == 0) _exit(2);
        std::size_t in_use = InUse();
        ReleaseParserMemory();
        if (ParserMemoryKept() != 0) _exit(3);
        if (InUse() + kept > in_use) _exit(7);  // the blocks went back
        {
          // Documents still work, and their blocks go straight back.
          ResponseDocument doc;
          if (!doc.Load(Items(1000, "y"))) _exit(4);
          if (ItemTexts(doc) != Expected(1000, "y")) _exit(5);
        }
        _exit(ParserMemoryKept() == 0 ? 0 : 6);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
