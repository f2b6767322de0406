// Response reading below the interface: loading a document, selecting
// elements by path, element text, and the rules that turn texts into
// fields.
#include "xml/response_document.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "xml/record_xml.h"

namespace {

using kolvarin::xml::Child;
using kolvarin::xml::Descendant;
using kolvarin::xml::ElementInt;
using kolvarin::xml::FirstDescendant;
using kolvarin::xml::kElementTextMax;
using kolvarin::xml::ParseFlag;
using kolvarin::xml::ParseInt;
using kolvarin::xml::ParseInt16;
using kolvarin::xml::ResponseDocument;
using kolvarin::xml::StoreElementText;
using kolvarin::xml::StoreResultText;
using kolvarin::xml::Text;
using kolvarin_test::Escaped;
using kolvarin_test::Sjis;

// Gives an empty string for n of zero or less, since the loop body then does not run.
std::string Repeat(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// The id attributes of the nodes, joined by blanks ("-" for a node without
// one).
std::string Ids(const std::vector<pugi::xml_node>& nodes) {
  // Each node adds at least one character, because a missing id becomes "-". A non-empty out
  // therefore means that an earlier node was written, and the blank lands between entries without
  // a leading one.
  std::string out;
  for (pugi::xml_node n : nodes) {
    if (!out.empty()) out += ' ';
    const char* id = n.attribute("id").value();
    // pugixml answers a missing attribute, and any attribute of a null node, with an empty value
    // rather than a null pointer, so the dereference is valid. The price is that a null node, a
    // node without an id and a node with id="" all print "-"; tests that must tell them apart
    // check empty() as well.
    out += *id != '\0' ? id : "-";
  }
  return out;
}

// ---------------------------------------------------------------------------
// Load.

TEST(ResponseDocumentLoad, AcceptsAWellFormedDocument) {
  ResponseDocument doc;
  // The declaration in front of the element does not count as the root: root() has to be the
  // element a itself.
  ASSERT_TRUE(doc.Load("<?xml version=\"1.0\"?><a><b/></a>"));
  EXPECT_STREQ(doc.root().name(), "a");
}

TEST(ResponseDocumentLoad, RefusesWhatIsNotADocument) {
  struct {
    const char* name;
    // A std::string rather than a C string, because the "binary" case begins with a NUL byte. Its
    // length 5 is passed explicitly, since otherwise the text would end before its first
    // character.
    std::string body;
  } cases[] = {
      {"empty", ""},
      {"declaration only", "<?xml version=\"1.0\"?>"},
      {"comment only", "<!-- nothing -->"},
      {"text only", "just text"},
      {"unclosed", "<a><b></b>"},
      {"mismatched", "<a><b></a></b>"},
      {"bad attribute", "<a x=1/>"},
      {"undeclared markup", "<a><</a>"},
      {"binary", std::string("\0\xFF<a>", 5)},
      {"two root elements", "<a/><a/>"},
      {"text after the root", "<a/>trailing"},
      {"text before the root", "leading<a/>"},
  };
  // A refused body must leave nothing half-read behind. Several cases start with a valid element
  // a, as in "<a/>trailing", so root() and Select could still find something if the parsed part
  // were kept after the failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResponseDocument doc;
    EXPECT_FALSE(doc.Load(c.body));
    EXPECT_TRUE(doc.root().empty());
    EXPECT_TRUE(doc.Select("a").empty());
  }
}

// A document type declaration is skipped; its entities are never expanded,
// the predefined ones and character references are.
TEST(ResponseDocumentLoad, EntitiesOfADocumentTypeAreNotExpanded) {
  ResponseDocument doc;
  ASSERT_TRUE(
      doc.Load("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"EXPANDED\">"
               "<!ENTITY f SYSTEM \"file:///etc/hostname\">]>"
               "<r><t>&e;|&f;|&lt;&gt;&amp;&quot;&apos;&#65;&#x42;</t></r>"));
  // t holds two references to entities declared in the document type, then the five predefined
  // entities and two character references. What the declared ones turn into is left open, except
  // that the replacement text of e must not appear.
  std::string text = Text(doc.First("t"));
  EXPECT_EQ(text.find("EXPANDED"), std::string::npos) << text;
  // The leading bar is the one written after &f;, so the match ties the decoded characters to
  // their place in the text. &#65; is decimal for A and &#x42; is hexadecimal for B.
  EXPECT_NE(text.find("|<>&\"'AB"), std::string::npos) << text;
}

// ---------------------------------------------------------------------------
// Select and First.

constexpr char kPathDocument[] =
    "<soap:Envelope xmlns:soap=\"urn:soap\" xmlns:a=\"urn:a\" xmlns:b=\"urn:b\">"
    "<soap:Body id=\"body\">"
    "<R id=\"r1\"><Item id=\"i1\"/><!-- c --><Item id=\"i2\"/><Other id=\"o1\"/></R>"
    "<R id=\"r2\"><a:Item id=\"i3\"/><Item xmlns=\"urn:c\" id=\"i4\"/><b:Item id=\"i5\"/>"
    "</R>"
    "<a:R id=\"r3\"><Item id=\"i6\"/><Deep><Item id=\"deep\"/></Deep></a:R>"
    "</soap:Body>"
    "<s:Body xmlns:s=\"urn:soap\" id=\"sbody\"><R id=\"r4\"><Item id=\"i7\"/></R></s:Body>"
    "<Body id=\"plain\"><R id=\"r5\"/></Body>"
    "</soap:Envelope>";

// ids is the expected result in the format of Ids, in document order; an empty string stands for a
// path that selects nothing.
struct PathCase {
  const char* path;
  const char* ids;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter.
// Without it a failure would show the raw bytes of the struct, which here are only two pointers.
void PrintTo(const PathCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }

class ResponseDocumentSelect : public ::testing::TestWithParam<PathCase> {};

// Checks the two lookups against each other: First must return the front of what Select returns
// for the same path, or a null node when Select returns nothing.
TEST_P(ResponseDocumentSelect, SelectsInDocumentOrder) {
  ResponseDocument doc;
  ASSERT_TRUE(doc.Load(kPathDocument));
  const PathCase& c = GetParam();
  std::vector<pugi::xml_node> nodes = doc.Select(c.path);
  EXPECT_EQ(Ids(nodes), c.ids);
  pugi::xml_node first = doc.First(c.path);
  if (nodes.empty()) {
    EXPECT_TRUE(first.empty());
  } else {
    // Comparing xml_node values compares which node they refer to, so another element with the
    // same name and attributes would not pass.
    EXPECT_EQ(first, nodes.front());
  }
}

// The ids can be traced through kPathDocument. "soap:Body/R" gives r1 r2 r3: the unprefixed R also
// takes a:R, while r4 lies under s:Body, which does not match as written although both prefixes
// are bound to urn:soap. Adding "/Item" collects the children of all three, i1 to i6, but not
// "deep", which sits one level lower inside Deep.
INSTANTIATE_TEST_SUITE_P(
    Paths, ResponseDocumentSelect,
    ::testing::Values(
        // The path starts below the root element.
        PathCase{"soap:Body", "body"}, PathCase{"soap:Envelope/soap:Body", ""},
        // A prefixed step matches the name as written, whatever its namespace.
        PathCase{"s:Body", "sbody"}, PathCase{"soap:Body/R", "r1 r2 r3"}, PathCase{"SOAP:Body", ""},
        // An unprefixed step matches the local name in any namespace.
        PathCase{"Body", "body sbody plain"}, PathCase{"soap:Body/R/Item", "i1 i2 i3 i4 i5 i6"},
        PathCase{"Body/R", "r1 r2 r3 r4 r5"}, PathCase{"Body/R/Item", "i1 i2 i3 i4 i5 i6 i7"},
        PathCase{"soap:Body/a:R/Item", "i6"}, PathCase{"soap:Body/R/a:Item", "i3"},
        PathCase{"soap:Body/R/x:Item", ""},
        // Children only, never deeper descendants.
        PathCase{"soap:Body/Item", ""}, PathCase{"soap:Body/R/Deep/Item", "deep"},
        PathCase{"soap:Body/R/Other", "o1"}, PathCase{"soap:Body/R/item", ""},
        PathCase{"soap:Body/Missing/Item", ""}));

TEST(ResponseDocumentSelectText, TextAndCommentNodesAreNotSelected) {
  ResponseDocument doc;
  // The word Item also occurs as a comment and as the target of a processing instruction, and only
  // the real element may match.
  ASSERT_TRUE(doc.Load("<r>text<!--Item--><?Item x?><Item id=\"1\"/>more</r>"));
  EXPECT_EQ(Ids(doc.Select("Item")), "1");
}

// ---------------------------------------------------------------------------
// Child and Descendant.

TEST(ResponseDocumentChild, MatchesLikeAPathStep) {
  ResponseDocument doc;
  ASSERT_TRUE(
      doc.Load("<r xmlns:p=\"urn:p\"><p:A id=\"pa\"/><A id=\"a1\"/><A id=\"a2\"/>"
               "<B id=\"b\"><C id=\"c\"><D id=\"d\"/></C></B></r>"));
  pugi::xml_node root = doc.root();
  // Child returns the first match only. The unprefixed "A" accepts p:A, which stands before a1 and
  // a2, so the answer is pa and not a1.
  EXPECT_EQ(Ids({Child(root, "A")}), "pa");
  EXPECT_EQ(Ids({Child(root, "p:A")}), "pa");
  EXPECT_TRUE(Child(root, "q:A").empty());
  // C exists, but as a child of B; Child looks one level down and no further.
  EXPECT_TRUE(Child(root, "C").empty());
  // A null parent gives a null node instead of failing, so a lookup can be applied to the result
  // of one that found nothing.
  EXPECT_TRUE(Child(pugi::xml_node(), "A").empty());
  EXPECT_EQ(Ids({Descendant(root, "B/C/D")}), "d");
  EXPECT_EQ(Ids({Descendant(root, "B")}), "b");
  // Each step of the path has to be a direct child of the one before. D lies under C, so leaving C
  // out finds nothing.
  EXPECT_TRUE(Descendant(root, "B/D").empty());
  EXPECT_TRUE(Descendant(root, "B/C/D/E").empty());
}

// The first matching element at any depth, in document order.
TEST(ResponseDocumentFirstDescendant, FindsTheFirstInDocumentOrder) {
  // The order is depth first: an element comes before its own descendants, and these come before
  // its following siblings. In the second case the Lon inside x therefore wins over the direct
  // child, which a search level by level would have found first.
  struct {
    const char* xml;
    const char* name;
    const char* id;  // "" for none
  } cases[] = {
      {"<r><Lon id=\"a\"/><Lon id=\"b\"/></r>", "Lon", "a"},
      {"<r><x><Lon id=\"deep\"/></x><Lon id=\"direct\"/></r>", "Lon", "deep"},
      {"<r><Lat><Lon id=\"inner\"/></Lat><Lon id=\"outer\"/></r>", "Lon", "inner"},
      {"<r xmlns:g=\"urn:g\"><g:Lon id=\"g\"/></r>", "Lon", "g"},
      {"<r><Lon id=\"a\"/></r>", "x:Lon", ""},
      {"<r><x/><y>text</y></r>", "Lon", ""},
      {"<r/>", "Lon", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    ResponseDocument doc;
    ASSERT_TRUE(doc.Load(c.xml));
    // Ids prints "-" for a null node, which is what a case with an empty id expects here.
    EXPECT_EQ(Ids({FirstDescendant(doc.root(), c.name)}), *c.id ? c.id : "-");
    // Needed beside the line above, because "-" would also be printed for an element found without
    // an id.
    EXPECT_EQ(FirstDescendant(doc.root(), c.name).empty(), *c.id == '\0');
  }
  // The root itself is not among its descendants.
  ResponseDocument doc;
  ASSERT_TRUE(doc.Load("<Lon id=\"root\"><Lat/></Lon>"));
  EXPECT_TRUE(FirstDescendant(doc.root(), "Lon").empty());
}

// ---------------------------------------------------------------------------
// Text.

struct TextCase {
  const char* name;
  std::string xml;       // the document; the text of its root is taken
  std::string expected;  // code page 932
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class ResponseDocumentText : public ::testing::TestWithParam<TextCase> {};

// The text is taken from the document's root, so each case is a whole document and the root's own
// tags never show in the result.
TEST_P(ResponseDocumentText, ConcatenatesTheTextBelow) {
  ResponseDocument doc;
  ASSERT_TRUE(doc.Load(GetParam().xml));
  EXPECT_EQ(Escaped(Text(doc.root())), Escaped(GetParam().expected));
}

std::vector<TextCase> TextCases() {
  // Three bytes in UTF-8 but two in code page 932. The limit on element text counts the converted
  // bytes, which is why the kanji cases are worked out in the latter.
  const std::string kanji = u8"漢";
  std::string deep;
  // One hundred thousand nested elements. Reading them with one recursive call per level could
  // exhaust the stack, so this case holds Text to a walk whose stack use does not grow with the
  // depth.
  for (int i = 0; i < 100000; ++i) deep += "<d>";
  deep += "bottom";
  for (int i = 0; i < 100000; ++i) deep += "</d>";
  // The bound covers the whole element, not each piece: fifty paragraphs of 100 bytes make 5000
  // and are cut as one text. With kanji, 511 characters take 1022 bytes and a 512th would need
  // 1024, so the last odd byte stays unused. A character the code page lacks becomes one '?', even
  // the emoji with its four UTF-8 bytes. The lone byte E9 also becomes one '?', and the '!' after
  // it survives.
  return {
      {"Plain", "<m>hello</m>", "hello"},
      {"Empty", "<m/>", ""},
      {"Nested", "<m>a<b>b<c>c</c>d</b>e</m>", "abcde"},
      {"SiblingsAfterABranch", "<m><x><y>1</y></x><x>2</x>3</m>", "123"},
      {"CdataKept", "<m>a<![CDATA[<b>]]>c</m>", "a<b>c"},
      {"CommentsAndInstructionsLeftOut", "<m>a<!--b--><?p c?>d</m>", "ad"},
      {"AttributesLeftOut", "<m x=\"attr\">v</m>", "v"},
      {"Japanese", u8"<m>東京<b>タワー</b></m>", Sjis(u8"東京タワー")},
      {"OutsideCodePage", u8"<m>a\U0001F600b\u00e9c</m>", "a?b?c"},
      {"Latin1Byte", "<m>caf\xE9!</m>", "caf?!"},
      {"BoundedAscii", "<m>" + std::string(5000, 'x') + "</m>", std::string(kElementTextMax, 'x')},
      {"BoundedAcrossElements", "<m>" + Repeat("<p>" + std::string(100, 'y') + "</p>", 50) + "</m>",
       std::string(kElementTextMax, 'y')},
      // 1023 bytes would end in the middle of a kanji.
      {"BoundedKanji", "<m>" + Repeat(kanji, 600) + "</m>", Sjis(Repeat(kanji, 511))},
      {"DeepNesting", "<m>top" + deep + "end</m>", "topbottomend"},
      {"OneChildHoldingText", "<m><b>12</b></m>", "12"},
      {"TextAroundAnEmptyChild", "<m>a<b/>c</m>", "ac"},
      {"LeadingTextOfEveryLevel", "<m>1<x>2<y>3</y>4</x><z>5</z>6</m>", "123456"},
  };
}

INSTANTIATE_TEST_SUITE_P(Texts, ResponseDocumentText, ::testing::ValuesIn(TextCases()),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                           // The name becomes part of the test's name, so it has to be unique in
                           // the list and may hold only letters, digits and underscores.
                           return info.param.name;
                         });

TEST(ResponseDocumentTextOf, NullNodeGivesEmptyText) { EXPECT_EQ(Text(pugi::xml_node()), ""); }

// The text of one element leaves its following siblings out.
TEST(ResponseDocumentTextOf, StopsAtTheElement) {
  ResponseDocument doc;
  ASSERT_TRUE(doc.Load("<r><m>in<x>side</x></m>out<n>after</n></r>"));
  // "in" and "side" lie within m. "out" is a sibling text directly after it, which a walk in
  // document order would reach next if it did not stop at the end of m.
  EXPECT_EQ(Text(doc.First("m")), "inside");
}

// ---------------------------------------------------------------------------
// StoreResultText: at most W-2 bytes, never half a double-byte character.

struct StoreCase {
  const char* name;
  // The size of the whole field in bytes, not the room for text: two bytes of it are not available
  // to the characters.
  std::size_t width;
  std::string text;  // code page 932
  std::string expected;
};

void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

class StoreResultTextRule : public ::testing::TestWithParam<StoreCase> {};

TEST_P(StoreResultTextRule, KeepsWidthLessTwoBytes) {
  const StoreCase& c = GetParam();
  // The field, then guard bytes that must stay as they are.
  std::vector<char> buffer(c.width + 16, '\x7F');
  StoreResultText(buffer.data(), c.width, c.text);
  // With at most width - 2 bytes of text, the terminator sits at index width - 2 or earlier, for
  // example at 30 in a field of 32. This has to hold before the next check, which reads the buffer
  // as a C string; hence ASSERT and not EXPECT.
  ASSERT_NE(std::memchr(buffer.data(), '\0', c.width - 1), nullptr);
  EXPECT_EQ(Escaped(buffer.data()), Escaped(c.expected));
  // The sixteen bytes behind the field must be untouched, which shows that the store respects the
  // width even for texts much longer than the field.
  EXPECT_EQ(std::string(buffer.data() + c.width, 16), std::string(16, '\x7F'));
}

std::vector<StoreCase> StoreCases() {
  const std::string kanji = Sjis(u8"漢");
  const std::string kana = Sjis(u8"ｱ");  // one byte
  // Worked cuts: in OddCut the limit is 30 bytes, "a" and 14 kanji take 29, and a fifteenth would
  // reach 31, so it is dropped whole. In MixedCut the limit is 6; "ab", a kanji and "c" take 5,
  // and the next kanji would need 7. A width of 3 leaves one byte, enough for "x" but not for a
  // kanji, and a width of 2 leaves none.
  return {
      {"Empty", 32, "", ""},
      {"Short", 32, "139.5", "139.5"},
      {"Exactly30", 32, std::string(30, 'a'), std::string(30, 'a')},
      {"31", 32, std::string(31, 'a'), std::string(30, 'a')},
      {"40", 32, std::string(40, 'a'), std::string(30, 'a')},
      {"Folder300", 260, std::string(300, 'f'), std::string(258, 'f')},
      {"Tag200", 128, std::string(200, 't'), std::string(126, 't')},
      {"Kanji15", 32, Repeat(kanji, 15), Repeat(kanji, 15)},
      {"Kanji16", 32, Repeat(kanji, 16), Repeat(kanji, 15)},
      {"OddCut", 32, "a" + Repeat(kanji, 16), "a" + Repeat(kanji, 14)},
      {"HalfWidthKana", 32, Repeat(kana, 40), Repeat(kana, 30)},
      {"MixedCut", 8, "ab" + kanji + "c" + kanji + kanji, "ab" + kanji + "c"},
      {"Width3", 3, "xyz", "x"},
      {"Width3Kanji", 3, kanji, ""},
      {"Width2", 2, "xyz", ""},
  };
}

INSTANTIATE_TEST_SUITE_P(Widths, StoreResultTextRule, ::testing::ValuesIn(StoreCases()),
                         [](const ::testing::TestParamInfo<StoreCase>& info) {
                           return info.param.name;
                         });

TEST(StoreResultTextArray, UsesTheArrayWidth) {
  char field[8];
  std::memset(field, 0x7F, sizeof field);
  // The overload for arrays takes the width from the type: 8 bytes leave room for six characters.
  StoreResultText(field, "abcdefghij");
  EXPECT_STREQ(field, "abcdef");
}

// StoreElementText and ElementInt are shortcuts of StoreResultText of the
// element's Text and ParseInt of it: they must agree on every kind of
// element.
TEST(ResponseDocumentShortcuts, AgreeWithThePlainRules) {
  const std::string kanji = u8"漢";
  // The kinds of element differ in where the text lies (a single text, nested, CDATA, split by a
  // comment, beside an empty child) and in what the conversion does to it. The last group
  // straddles the text limit: with kElementTextMax - 1 blanks the 5 is the last byte kept and the
  // number is 5, with one blank more it is cut off and the number is 0. In the final entry the
  // sign, the zeros and the 4 fill the limit, so the 2 is lost and the result is -4.
  const std::vector<std::string> elements = {
      "<m>139.5</m>",
      "<m/>",
      "<m>" + std::string(40, 'a') + "</m>",
      "<m>" + std::string(300, '1') + "</m>",
      "<m>" + std::string(29, 'a') + kanji + "</m>",
      "<m>" + std::string(30, 'a') + kanji + "</m>",
      "<m>" + Repeat(kanji, 16) + "</m>",
      "<m>a<b>1</b>2</m>",
      "<m><b>12</b></m>",
      "<m> -7x</m>",
      "<m>+42</m>",
      "<m>99999999999</m>",
      "<m>caf\xE9</m>",
      u8"<m>a\U0001F600</m>",
      "<m><![CDATA[12]]></m>",
      "<m>12<!--c-->3</m>",
      "<m>&lt;5&amp;</m>",
      "<m>\t8\n</m>",
      "<m>7<b/></m>",
      "<m><b/>7</m>",
      // The number rule reads no further than the text rule keeps.
      "<m>" + std::string(kElementTextMax - 1, ' ') + "5</m>",
      "<m>" + std::string(kElementTextMax, ' ') + "5</m>",
      "<m>" + std::string(1100, '9') + "</m>",
      "<m>-" + std::string(kElementTextMax - 2, '0') + "42</m>",
  };
  for (const std::string& xml : elements) {
    SCOPED_TRACE(Escaped(xml));
    ResponseDocument doc;
    ASSERT_TRUE(doc.Load(xml));
    std::string text = Text(doc.root());
    // Width 3 keeps a single byte and 32 cuts close to the 29 and 30 letter entries, where the
    // kanji no longer fits; the larger widths let more of the longer texts through.
    for (std::size_t width : {3, 32, 128, 260}) {
      SCOPED_TRACE(width);
      // Two buffers filled alike, so that the shortcut and the plain rule cannot see each other's
      // result.
      std::vector<char> fast(width + 8, '\x7F');
      std::vector<char> plain(width + 8, '\x7F');
      StoreElementText(fast.data(), width, doc.root());
      StoreResultText(plain.data(), width, text);
      EXPECT_EQ(Escaped(fast.data()), Escaped(plain.data()));
      EXPECT_EQ(std::string(fast.data() + width, 8), std::string(8, '\x7F'));
    }
    // The number is compared with ParseInt of the text already cut by Text, so ElementInt must not
    // look at digits beyond that limit.
    EXPECT_EQ(ElementInt(doc.root()), ParseInt(text));
  }
  EXPECT_EQ(ElementInt(pugi::xml_node()), 0);
}

// ---------------------------------------------------------------------------
// Point lists.

// The points of a long route are read into a list that takes exactly their
// room, whatever the list held before: no block of twice the size, and no
// room left from an earlier, longer answer.
TEST(ReadPntsList, TakesExactlyTheRoomOfThePoints) {
  // Three points with irregular content: the second has its coordinates in reverse order, the
  // third has no Lat, and the x element between them is not a point and must not take a slot.
  const std::string points =
      "<Pnt><Lon>1</Lon><Lat>2</Lat></Pnt>"
      "<Pnt><Lat>4</Lat><Lon>3</Lon></Pnt>"
      "<x/>"
      "<Pnt><Lon>5</Lon></Pnt>";
  // The list starts empty, shorter than the six points, or far longer, which covers both growing
  // and giving room back.
  for (std::size_t held : {std::size_t{0}, std::size_t{2}, std::size_t{1000}}) {
    SCOPED_TRACE(held);
    ResponseDocument doc;
    // The path matches in both Pnts elements, so their points are joined into one list of 2 * 3 =
    // 6.
    ASSERT_TRUE(doc.Load("<r><Pnts>" + points + "</Pnts><Pnts>" + points + "</Pnts></r>"));
    kolvarin::PointList pnts;
    pnts.assign(held, Pnt{});
    kolvarin::xml::ReadPnts(doc, "Pnts/Pnt", &pnts);
    ASSERT_EQ(pnts.size(), 6u);
    EXPECT_EQ(pnts.capacity(), 6u);
    // A missing child leaves its field as an empty string; it does not drop the point or shift the
    // ones after it.
    const char* expected[6][2] = {{"1", "2"}, {"3", "4"}, {"5", ""},
                                  {"1", "2"}, {"3", "4"}, {"5", ""}};
    for (std::size_t i = 0; i < pnts.size(); ++i) {
      Pnt p = pnts[i];
      EXPECT_STREQ(p.Lon, expected[i][0]) << i;
      EXPECT_STREQ(p.Lat, expected[i][1]) << i;
    }
  }
  // When the path selects nothing, the old entries go and their memory goes with them: the
  // capacity falls to 0 as well as the size.
  ResponseDocument empty;
  ASSERT_TRUE(empty.Load("<r><Pnts/></r>"));
  kolvarin::PointList none;
  none.assign(5, Pnt{});
  kolvarin::xml::ReadPnts(empty, "Pnts/Pnt", &none);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.capacity(), 0u);
}

// ---------------------------------------------------------------------------
// Numbers and flags.

struct IntCase {
  const char* text;
  int value;
};

// The quotes make leading blanks visible, as in " -7".
void PrintTo(const IntCase& c, std::ostream* os) { *os << '"' << Escaped(c.text) << '"'; }

class ParseIntRule : public ::testing::TestWithParam<IntCase> {};

TEST_P(ParseIntRule, TakesTheLeadingDecimal) {
  EXPECT_EQ(ParseInt(GetParam().text), GetParam().value);
}

// Leading white space and one sign are accepted, then digits up to the first other character;
// without a digit directly after the sign the result is 0, so "- 5" and "--5" both give 0. Values
// beyond the range of int stop at INT_MAX or INT_MIN. The 26-digit texts would not fit into 64
// bits either, so the clamping cannot be left to a wider integer alone.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseIntRule,
    ::testing::Values(IntCase{"0", 0}, IntCase{"42", 42}, IntCase{"12abc", 12}, IntCase{" -7", -7},
                      IntCase{"\t\n 9", 9}, IntCase{"+5", 5}, IntCase{"", 0}, IntCase{"abc", 0},
                      IntCase{"-", 0}, IntCase{"- 5", 0}, IntCase{"--5", 0}, IntCase{"+-5", 0},
                      IntCase{"0x1F", 0}, IntCase{"007", 7}, IntCase{"3.9", 3}, IntCase{"1 2", 1},
                      IntCase{"2147483647", INT_MAX}, IntCase{"2147483648", INT_MAX},
                      IntCase{"99999999999", INT_MAX},
                      IntCase{"99999999999999999999999999", INT_MAX},
                      IntCase{"-2147483648", INT_MIN}, IntCase{"-2147483649", INT_MIN},
                      IntCase{"-99999999999", INT_MIN},
                      IntCase{"-99999999999999999999999999", INT_MIN}));

// Unlike ParseInt at its limits, this wraps around: 70000 - 65536 = 4464, 32768 - 65536 = -32768,
// and -32769 + 65536 = 32767.
TEST(ParseInt16Rule, KeepsTheLow16BitsAsSigned) {
  struct {
    const char* text;
    int16_t value;
  } cases[] = {{"0", 0},           {"123", 123},      {"32767", 32767}, {"32768", -32768},
               {"65535", -1},      {"65536", 0},      {"70000", 4464},  {"-1", -1},
               {"-32768", -32768}, {"-32769", 32767}, {"12abc", 12},    {"abc", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseInt16(c.text), c.value);
  }
}

// The search for "true" is case-sensitive and matches inside other text. Failing that, the number
// is passed on as it is, not reduced to 0 or 1: "5" gives 5 and " -3" gives -3, so a set flag is
// any value other than 0.
TEST(ParseFlagRule, TrueAnywhereElseTheDecimal) {
  struct {
    const char* text;
    int value;
  } cases[] = {{"true", 1}, {"xtruex", 1}, {" true", 1}, {"True", 0}, {"TRUE", 0}, {"false", 0},
               {"5", 5},    {" -3", -3},   {"", 0},      {"1", 1},    {"0", 0},    {"tru", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseFlag(c.text), c.value);
  }
}

}  // namespace
