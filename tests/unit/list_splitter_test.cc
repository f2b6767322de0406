// The list splitter: the usual shape points, route nodes and toll sections
// leave an answer's body while it arrives, and the records read from what is
// left, with the cut ones, are exactly the records read from the whole body,
// however the body was cut into pieces.  Also the body filter of the HTTP
// layer that feeds it.
#include "xml/list_splitter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/http.h"
#include "support/soap_server.h"
#include "xml/record_xml.h"
#include "xml/response_document.h"

namespace {

using kolvarin::platform::BodyFilter;
using kolvarin::platform::FilterWholeBody;
using kolvarin::platform::HttpPost;
using kolvarin::platform::HttpRequest;
using kolvarin::platform::HttpResponse;
using kolvarin::xml::Cut;
using kolvarin::xml::CutList;
using kolvarin::xml::Cuts;
using kolvarin::xml::ListSplitter;
using kolvarin::xml::ReadList;
using kolvarin::xml::ReadPnts;
using kolvarin::xml::ResponseDocument;

// The envelope's prefix is part of the path: an answer that writes s:Body instead of soap:Body has
// nothing cut, as one of the cases below shows.
constexpr char kResponse[] = "soap:Body/CalcRouteResponse";
constexpr char kPnts[] = "Pnts/Pnt";
constexpr char kRns[] = "Rns/Rn";
constexpr char kTrds[] = "Trds/Trd";
// Each entry ties a path below kResponse to the field table of its records. The same path
// constants later ask Cuts for the list's share.
const std::vector<CutList> kLists = {{kPnts, &kolvarin::records::kPnt},
                                     {kRns, &kolvarin::records::kRn},
                                     {kTrds, &kolvarin::records::kTrd}};

// The splitter is given the response path and the list paths apart, while a document is searched
// by the joined one, such as soap:Body/CalcRouteResponse/Pnts/Pnt.
std::string PathOf(const char* list) { return std::string(kResponse) + "/" + list; }

const std::string kEnvelopeStart =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
    "<soap:Body><CalcRouteResponse xmlns=\"http://ws.kolvarin.example/RVWS\">"
    "<CalcRouteResult>0</CalcRouteResult>";
const std::string kEnvelopeEnd = "</CalcRouteResponse></soap:Body></soap:Envelope>";

// An answer whose Pnts element holds `points`.
std::string Answer(const std::string& points) {
  return kEnvelopeStart + "<Pnts>" + points + "</Pnts>" + kEnvelopeEnd;
}

// An answer whose Rns element holds `nodes` and whose Trds element holds
// `tolls`.
std::string RouteAnswer(const std::string& nodes, const std::string& tolls = "") {
  // There is no Pnts element here, while Trds is present even when it is empty.
  return kEnvelopeStart + "<Rns>" + nodes + "</Rns><Trds>" + tolls + "</Trds>" + kEnvelopeEnd;
}

// A usual route node: every child, in order, each with its text.
std::string UsualRn(int i) {
  std::string n = std::to_string(i);
  // The texts follow from i: UsualRn(1) has the name "Road 1", the time 10, the distance 100 and a
  // DSec of -1. ListCases replaces some of these by their exact spelling, so a change here has to
  // be made there too.
  return "<Rn><LocFlag>" + n + "</LocFlag><LinkFlag>1</LinkFlag><NLCode>L" + n +
         "</NLCode><Name>Road " + n + "</Name><Time>" + n + "0</Time><DSec>-" + n +
         "</DSec><Dist>" + n + "00</Dist><ICType>2</ICType><Toll_SS>1</Toll_SS><Toll_S>2</Toll_S>"
         "<Toll_M>3</Toll_M><Toll_L>4</Toll_L><Toll_LL>5</Toll_LL><Lon>139." +
         n + "</Lon><Lat>35." + n + "</Lat></Rn>";
}

// A usual toll section.
std::string UsualTrd(int i) {
  std::string n = std::to_string(i);
  return "<Trd><InRdName>In road " + n + "</InRdName><InICName>In IC</InICName>"
         "<OutRdName>Out road</OutRdName><OutICName>Out IC " + n + "</OutICName>"
         "<Toll_SS>100</Toll_SS><Toll_S>200</Toll_S><Toll_M>300</Toll_M><Toll_L>400</Toll_L>"
         "<Toll_LL>500</Toll_LL><Dist>" + n + "000</Dist></Trd>";
}

// `text` with its first `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // Only the first match changes, which picks out the first of several equal texts. A text that is
  // not found leaves the answer as it was, and the case would then test a usual node.
  std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

const std::string kP1 = "<Pnt><Lon>139.1</Lon><Lat>35.1</Lat></Pnt>";
const std::string kP2 = "<Pnt><Lon>139.2</Lon><Lat>35.2</Lat></Pnt>";
const std::string kP3 = "<Pnt><Lon>139.3</Lon><Lat>35.3</Lat></Pnt>";

// The two belong together: the body holds the runs, and the cuts say how many runs and items of
// each list are the splitter's own work.
struct Split {
  std::string body;
  Cuts cuts;
};

// The body through a splitter, in pieces of `piece` bytes (0: as a whole,
// as a layer that does not filter while receiving leaves it).
Split SplitBody(const std::string& body, std::size_t piece) {
  // A new splitter for each body, so neither held bytes nor counts pass from one piece size to the
  // next.
  ListSplitter splitter(kResponse, kLists);
  Split out;
  if (piece == 0) {
    out.body = body;
    FilterWholeBody(splitter, &out.body);
  } else {
    // The last piece may be shorter, as substr stops at the end: ten bytes in pieces of four go as
    // 4, 4 and 2.
    for (std::size_t at = 0; at < body.size(); at += piece) {
      splitter.Take(std::string_view(body).substr(at, piece), &out.body);
    }
    // Finish comes once, after the last piece, and may still add to the body. The cuts are read
    // after it.
    splitter.Finish(&out.body);
  }
  out.cuts = splitter.cuts();
  return out;
}

// The flags stand beside the records because a list can fail to read and still have given some:
// with a child missing in the second of three nodes, rns_read is false and rns holds one record. A
// loaded of false means the body was no well-formed document.
struct Read {
  bool loaded = false;
  std::vector<Pnt> pnts;
  bool rns_read = false;
  std::vector<Rn> rns;
  bool trds_read = false;
  std::vector<Trd> trds;
};

// The records of a point list, as the interface hands them out.
std::vector<Pnt> Records(const kolvarin::PointList& list) {
  // Copied into a vector so that the points lie in one block of memory, as the byte comparison
  // below needs.
  std::vector<Pnt> out;
  for (std::size_t i = 0; i < list.size(); ++i) out.push_back(list[i]);
  return out;
}

// The lists of the whole body, by the readers of whole documents.
Read ReadPlain(const std::string& body) {
  Read read;
  ResponseDocument document;
  read.loaded = document.Load(body);
  kolvarin::PointList pnts;
  ReadPnts(document, PathOf(kPnts), &pnts);
  read.pnts = Records(pnts);
  // These overloads know nothing of cuts and take the selected nodes themselves. Their result is
  // the yardstick for ReadSplit.
  read.rns_read = ReadList(document.Select(PathOf(kRns)), &read.rns);
  read.trds_read = ReadList(document.Select(PathOf(kTrds)), &read.trds);
  return read;
}

// The lists of what the splitter left, with what it cut.
Read ReadSplit(const Split& split) {
  Read read;
  ResponseDocument document;
  read.loaded = document.Load(split.body);
  kolvarin::PointList pnts;
  // Each reader gets its own list's cut along with the path, so that it can take the runs in the
  // body for records and put them in order with the elements left whole.
  ReadPnts(document, PathOf(kPnts), split.cuts.Of(kPnts), &pnts);
  read.pnts = Records(pnts);
  read.rns_read = ReadList(document, PathOf(kRns), split.cuts.Of(kRns), &read.rns);
  read.trds_read = ReadList(document, PathOf(kTrds), split.cuts.Of(kTrds), &read.trds);
  return read;
}

// The same records, byte for byte.  (memcmp must not be given the null data
// of an empty list.)
template <typename T>
void ExpectSameRecords(const std::vector<T>& read, const std::vector<T>& plain) {
  ASSERT_EQ(read.size(), plain.size());
  if (!plain.empty()) {
    // This compares whole structs, with the bytes after the end of a short text and any padding
    // between fields. Both ways of reading therefore have to leave the same bytes there, not just
    // equal texts.
    EXPECT_EQ(std::memcmp(read.data(), plain.data(), plain.size() * sizeof(T)), 0);
  }
}

// "lon,lat lon,lat ..." of the points.
std::string Describe(const std::vector<Pnt>& pnts) {
  std::string out;
  for (const Pnt& p : pnts) {
    // An empty text leaves its side of the comma empty: a point without Lon but with Lat 35.1
    // gives ",35.1".
    if (!out.empty()) out += ' ';
    out += std::string(p.Lon) + "," + p.Lat;
  }
  return out;
}

// Every piece size, from one byte to the whole body, and the whole body
// filtered at once: the same load, the same records of every list, byte for
// byte, as the whole body read without the splitter; and the same cut.
void ExpectReadAsWhole(const std::string& body, const char* list, std::size_t cut_items,
                       std::size_t runs) {
  // Size 0 stands for the whole body filtered at once. With the sizes from 1 to body.size(), each
  // byte of the body is the end of a first piece once, so every token gets divided at each of its
  // places. A body of 1000 bytes means 1001 rounds of splitting and parsing, so the bodies given
  // here should stay short; long ones have tests of their own with one piece size.
  Read plain = ReadPlain(body);
  for (std::size_t piece = 0; piece <= body.size(); ++piece) {
    SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
    Split split = SplitBody(body, piece);
    // Asked anew for each size: what is cut must not depend on where the pieces end.
    Cut cut = split.cuts.Of(list);
    EXPECT_EQ(cut.items, cut_items);
    EXPECT_EQ(cut.runs, runs);
    Read read = ReadSplit(split);
    // Compared and not required to be true, since a broken answer has to fail to load both ways.
    EXPECT_EQ(read.loaded, plain.loaded);
    ExpectSameRecords(read.pnts, plain.pnts);
    EXPECT_EQ(read.rns_read, plain.rns_read);
    ExpectSameRecords(read.rns, plain.rns);
    EXPECT_EQ(read.trds_read, plain.trds_read);
    ExpectSameRecords(read.trds, plain.trds);
    // With nothing cut, the body must come through byte for byte. The count is that of the one
    // list named, so a case that expects 0 must have no items of another list that would be cut.
    if (cut_items == 0) {
      EXPECT_EQ(split.body, body);
    }
  }
}

struct Case {
  const char* name;
  std::string body;
  // Points that stay in the body are not counted, so this can be less than the number of points
  // read.
  std::size_t cut;   // points cut out
  std::size_t runs;  // runs they form
  // What Describe gives for the whole body. It is empty where the body does not load, even if
  // points were cut before the fault: two root elements give two cut points and no record.
  std::string points;
};

// `text` `times` times over.
std::string Repeated(const std::string& text, int times) {
  // Used for characters of several bytes, where std::string's repeat constructor takes a single
  // char.
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Points with nothing but white space between them form one run; a text, a comment or a point left
// whole ends it. In "interleaved", one usual point, one with an attribute and two usual ones give
// three cut and two runs. In "text and markup between points", each of the four points is a run of
// its own.
std::vector<Case> Cases() {
  const std::string p1 = kP1;
  const std::string p2 = kP2;
  const std::string p3 = kP3;
  // Two lengths matter to the texts. One of 255 bytes is cut and one of 256 is left in the body,
  // but both read as 30 characters, the room in the field. Texts are converted from UTF-8 while
  // read, and a character is never halved: "1" and twenty characters of two bytes each keep
  // fourteen of them, 29 bytes in all, because a fifteenth would need 31.
  return {
      {"usual points, one run", Answer(p1 + p2 + p3), 3, 1, "139.1,35.1 139.2,35.2 139.3,35.3"},
      {"white space and CRLF between the elements",
       Answer(" \r\n<Pnt>\r\n <Lon>139.1</Lon>\t<Lat>35.1</Lat>\n</Pnt>\r\n " + p2), 2, 1,
       "139.1,35.1 139.2,35.2"},
      {"prefixed names", Answer("<p:Pnt><q:Lon>139.1</q:Lon><q:Lat>35.1</q:Lat></p:Pnt>"), 1, 1,
       "139.1,35.1"},
      {"an empty text", Answer("<Pnt><Lon></Lon><Lat>35.1</Lat></Pnt>"), 1, 1, ",35.1"},
      {"'>' in a text", Answer("<Pnt><Lon>1>2</Lon><Lat>]]></Lat></Pnt>"), 1, 1, "1>2,]]>"},
      {"a text longer than the field",
       Answer("<Pnt><Lon>" + std::string(40, '7') + "</Lon><Lat>35.1</Lat></Pnt>"), 1, 1,
       std::string(30, '7') + ",35.1"},
      {"a text beyond ASCII", Answer("<Pnt><Lon>139\xE3\x80\x80</Lon><Lat>35.1</Lat></Pnt>"), 1, 1,
       "139\x81\x40,35.1"},
      {"a text beyond ASCII longer than the field, cut between characters",
       Answer("<Pnt><Lon>1" + Repeated("\xE3\x81\x82", 20) + "</Lon><Lat>35.1</Lat></Pnt>"), 1, 1,
       "1" + Repeated("\x82\xA0", 14) + ",35.1"},
      {"bytes that are no UTF-8", Answer("<Pnt><Lon>1\xFF\xC3</Lon><Lat>\x80</Lat></Pnt>"), 1, 1,
       "1??,?"},
      {"the longest text cut",
       Answer("<Pnt><Lon>" + std::string(255, '7') + "</Lon><Lat>35.1</Lat></Pnt>"), 1, 1,
       std::string(30, '7') + ",35.1"},
      {"a text too long to cut",
       Answer("<Pnt><Lon>" + std::string(256, '7') + "</Lon><Lat>35.1</Lat></Pnt>"), 0, 0,
       std::string(30, '7') + ",35.1"},
      // Left in the body and read as without the splitter.
      {"an attribute", Answer("<Pnt a=\"1\"><Lon>139.1</Lon><Lat>35.1</Lat></Pnt>"), 0, 0,
       "139.1,35.1"},
      {"a comment inside", Answer("<Pnt><Lon>139.1</Lon><!-- c --><Lat>35.1</Lat></Pnt>"), 0, 0,
       "139.1,35.1"},
      {"CDATA", Answer("<Pnt><Lon><![CDATA[139.1]]></Lon><Lat>35.1</Lat></Pnt>"), 0, 0,
       "139.1,35.1"},
      {"entities", Answer("<Pnt><Lon>139&#46;1</Lon><Lat>35&amp;1</Lat></Pnt>"), 0, 0,
       "139.1,35&1"},
      {"a nested element", Answer("<Pnt><Lon><b>139.1</b></Lon><Lat>35.1</Lat></Pnt>"), 0, 0,
       "139.1,35.1"},
      {"no Lat", Answer("<Pnt><Lon>139.1</Lon></Pnt>"), 0, 0, "139.1,"},
      {"Lat first", Answer("<Pnt><Lat>35.1</Lat><Lon>139.1</Lon></Pnt>"), 0, 0, "139.1,35.1"},
      {"a third child", Answer("<Pnt><Lon>139.1</Lon><Lat>35.1</Lat><X/></Pnt>"), 0, 0,
       "139.1,35.1"},
      {"CRLF in a text", Answer("<Pnt><Lon>139\r\n1</Lon><Lat>35.1</Lat></Pnt>"), 0, 0,
       "139\n1,35.1"},
      {"an empty-element Lon", Answer("<Pnt><Lon/><Lat>35.1</Lat></Pnt>"), 0, 0, ",35.1"},
      {"a text of blanks", Answer("<Pnt><Lon>  </Lon><Lat>35.1</Lat></Pnt>"), 0, 0, ",35.1"},
      {"a blank inside the end tag", Answer("<Pnt><Lon>139.1</Lon ><Lat>35.1</Lat></Pnt>"), 0, 0,
       "139.1,35.1"},
      {"a prefix that differs at the end", Answer("<p:Pnt><Lon>139.1</Lon><Lat>35.1</Lat></q:Pnt>"),
       0, 0, ""},
      // Usual and unusual points mixed keep their order.
      {"interleaved", Answer(p1 + "<Pnt a=\"\"><Lon>9</Lon><Lat>9</Lat></Pnt>" + p2 + p3), 3, 2,
       "139.1,35.1 9,9 139.2,35.2 139.3,35.3"},
      {"text and markup between points",
       Answer("x" + p1 + "y" + p2 + "<!-- c -->" + p3 + "<?pi z?>" + p1 + "<![CDATA[w]]>"), 4, 4,
       "139.1,35.1 139.2,35.2 139.3,35.3 139.1,35.1"},
      // Points elsewhere are not cut.
      {"at another path",
       kEnvelopeStart + "<Other><Pnts>" + p1 + "</Pnts></Other>" + "<Pnts>" + p2 + "</Pnts>" +
           kEnvelopeEnd,
       1, 1, "139.2,35.2"},
      {"nested in a point", Answer("<Pnt>" + p1 + "</Pnt>"), 0, 0, "139.1,35.1"},
      {"another envelope prefix",
       "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
       "<CalcRouteResponse><Pnts>" +
           p1 + "</Pnts></CalcRouteResponse></s:Body></s:Envelope>",
       0, 0, "139.1,35.1"},
      {"points in a comment, CDATA and an attribute value",
       Answer("<!-- " + p1 + " --><![CDATA[" + p1 + "]]><X a='" + p1 + "'>" + "</X>" + p2), 1, 1,
       "139.2,35.2"},
      {"'>' in the attribute of an ancestor",
       kEnvelopeStart + "<Pnts a=\"><Pnt>\" b='>'>" + p1 + "</Pnts>" + kEnvelopeEnd, 1, 1,
       "139.1,35.1"},
      {"a document type with an internal subset",
       "<!DOCTYPE e [ <!ENTITY x \"a>b\"> <!ELEMENT e (#PCDATA)> <!-- > --> <?p > ?> "
       "<![IGNORE[ <![ ]]> > ]]> ]>" +
           Answer(p1),
       1, 1, "139.1,35.1"},
      // An element named like a run came with the answer: nothing is cut
      // after it, and it is no point.
      {"the name of a run after the points", Answer(p1 + "<:-/>" + p2), 1, 1,
       "139.1,35.1 139.2,35.2"},
      {"the name of a run before the points", Answer("<:- a='1'/>" + p1 + p2), 0, 0,
       "139.1,35.1 139.2,35.2"},
      {"a run's element with texts after the points",
       Answer(p1 +
              "<:->9\x1F"
              "9\x1F</:->" +
              p2),
       1, 1, "139.1,35.1 139.2,35.2"},
      {"a run's element with texts before the points",
       Answer("<:->9\x1F"
              "9\x1F</:->" +
              p1),
       0, 0, "139.1,35.1"},
      // Broken answers stay broken.
      {"an end tag that does not match", Answer(p1 + "<Pnt><Lon>1</Lat><Lat>2</Lat></Pnt>"), 1, 1,
       ""},
      {"an unfinished answer", Answer(p1).substr(0, Answer(p1).size() - 10), 1, 1, ""},
      {"a second root element", Answer(p1) + Answer(p2), 2, 2, ""},
  };
}

TEST(ListSplitter, ReadsEveryPointAnswerAsTheWholeBodyInPiecesOfEverySize) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // The plain reading is held against the written points first. ExpectReadAsWhole only compares
    // two readings with each other and would not notice if both were wrong in the same way.
    EXPECT_EQ(Describe(ReadPlain(c.body).pnts), c.points);
    ExpectReadAsWhole(c.body, kPnts, c.cut, c.runs);
  }
}

struct ListCase {
  const char* name;
  std::string body;
  // Either kRns or kTrds: the test below takes the numbers of the toll sections for anything that
  // is not kRns.
  const char* list;  // the list whose cut is checked
  std::size_t cut;   // items cut out
  std::size_t runs;  // runs they form
  bool read;         // whether the whole body's list reads
  // The records given before the reading stopped, when read is false.
  std::size_t count; // records the whole body's list gives
};

// The values in the records are not written out here; they are compared byte for byte with the
// plain reading. That is what checks a time of " -7x" or a distance of 99999999999, more than 32
// bits hold: a cut text must turn into the same number as one read from its element.
std::vector<ListCase> ListCases() {
  const std::string rn1 = UsualRn(1);
  const std::string rn2 = UsualRn(2);
  // A node left whole parts the run around it. Of three nodes whose second lacks ICType, the first
  // and third are cut as two runs, yet the list gives one record, since reading stops at the
  // second. Where the whole node is merely unusual, such as one with a child more, the list still
  // reads and gives both records.
  return {
      {"usual route nodes, one run", RouteAnswer(rn1 + rn2 + UsualRn(3)), kRns, 3, 1, true, 3},
      {"usual toll sections", RouteAnswer(rn1, UsualTrd(1) + " " + UsualTrd(2)), kTrds, 2, 1, true,
       2},
      {"numbers with signs, blanks and other characters",
       RouteAnswer(Replaced(Replaced(rn1, "<Time>10</Time>", "<Time> -7x</Time>"),
                            "<Dist>100</Dist>", "<Dist>99999999999</Dist>")),
       kRns, 1, 1, true, 1},
      {"a name longer than its field",
       RouteAnswer(Replaced(rn1, "Road 1", std::string(100, 'R'))), kRns, 1, 1, true, 1},
      {"a name beyond ASCII", RouteAnswer(Replaced(rn1, "Road", "\xE5\x9B\xBD\xE9\x81\x93") + rn2),
       kRns, 2, 1, true, 2},
      {"a name beyond ASCII longer than its field",
       RouteAnswer(Replaced(rn1, "Road 1", Repeated("\xE5\x9B\xBD", 40))), kRns, 1, 1, true, 1},
      {"a number beyond ASCII", RouteAnswer(Replaced(rn1, "<Time>10", "<Time>10\xE5\x9B\xBD")),
       kRns, 1, 1, true, 1},
      {"empty texts", RouteAnswer(Replaced(Replaced(rn1, "Road 1", ""), "<Time>10", "<Time>")),
       kRns, 1, 1, true, 1},
      // Left in the body and read as without the splitter.
      {"a child missing: the list does not read",
       RouteAnswer(rn1 + Replaced(rn2, "<ICType>2</ICType>", "") + rn1), kRns, 2, 2, false, 1},
      {"children in another order",
       RouteAnswer(Replaced(rn1, "<LocFlag>1</LocFlag><LinkFlag>1</LinkFlag>",
                            "<LinkFlag>1</LinkFlag><LocFlag>1</LocFlag>")),
       kRns, 0, 0, true, 1},
      {"a child more", RouteAnswer(Replaced(rn1, "</Rn>", "<X>1</X></Rn>") + rn2), kRns, 1, 1,
       true, 2},
      {"an entity in a name", RouteAnswer(Replaced(rn1, "Road 1", "A &amp; B") + rn2), kRns, 1, 1,
       true, 2},
      // Each list's runs are its own.
      {"points, nodes and tolls together",
       kEnvelopeStart + "<Pnts>" + kP1 + kP2 + "</Pnts><Rns>" + rn1 + rn2 + "</Rns><Trds>" +
           UsualTrd(1) + "</Trds>" + kEnvelopeEnd,
       kRns, 2, 1, true, 2},
      {"the name of a run among the nodes", RouteAnswer(rn1 + "<:->1\x1F</:->" + rn2), kRns, 1, 1,
       true, 2},
  };
}

TEST(ListSplitter, ReadsEveryListAsTheWholeBodyInPiecesOfEverySize) {
  for (const ListCase& c : ListCases()) {
    SCOPED_TRACE(c.name);
    Read plain = ReadPlain(c.body);
    // Making a string of the name compares the characters, where two plain char pointers would
    // compare addresses.
    EXPECT_EQ(std::string(c.list) == kRns ? plain.rns_read : plain.trds_read, c.read);
    EXPECT_EQ(std::string(c.list) == kRns ? plain.rns.size() : plain.trds.size(), c.count);
    ExpectReadAsWhole(c.body, c.list, c.cut, c.runs);
  }
}

// The decision is made for a table as a whole, from the kinds of its fields, before any answer is
// seen.
TEST(ListSplitter, CutsOnlyTablesOfTextsAndWholeNumbers) {
  EXPECT_TRUE(kolvarin::xml::CanCut(kolvarin::records::kPnt));
  EXPECT_TRUE(kolvarin::xml::CanCut(kolvarin::records::kRn));
  EXPECT_TRUE(kolvarin::xml::CanCut(kolvarin::records::kTrd));
  EXPECT_FALSE(kolvarin::xml::CanCut(kolvarin::records::kGetNearestAddressItem));  // a double
}

TEST(ListSplitter, LeavesOneElementOfTextsForARunInTheBody) {
  // Pieces of seven bytes are shorter than most of the tags with their texts, so the run is put
  // together over many calls. The white space after the first point disappears inside the run,
  // while the empty comment stays in the body and ends it.
  Split split = SplitBody(Answer(kP1 + "\n  " + kP2 + kP3 + "<!---->" + kP1), 7);
  // Each text is followed by \x1F, the last one too, so three points give six texts and six marks.
  // The literals are broken after each mark because a hex escape takes in all hex digits that
  // follow: "\x1F35" would be read as one escape.
  EXPECT_EQ(split.body, Answer("<:->139.1\x1F"
                               "35.1\x1F"
                               "139.2\x1F"
                               "35.2\x1F"
                               "139.3\x1F"
                               "35.3\x1F</:-><!----><:->139.1\x1F"
                               "35.1\x1F</:->"));
  EXPECT_EQ(split.cuts.Of(kPnts).items, 4u);
  EXPECT_EQ(split.cuts.Of(kPnts).runs, 2u);
}

TEST(ListSplitter, StopsCuttingAtATokenTooLongToHoldAndPassesTheRest) {
  // A comment longer than what is held between pieces: the points after
  // it stay in the body, and are read all the same.
  std::string body = Answer(kP1 + "<!--" + std::string(70000, 'c') + "-->" + kP2);
  // The comment is spread over some seventy pieces, so its end is not in sight when it begins.
  Split split = SplitBody(body, 1000);
  // Only the point ahead of the comment is cut. The one after it is read from its own element, and
  // the order of the two still holds.
  EXPECT_EQ(split.cuts.Of(kPnts).items, 1u);
  Read read = ReadSplit(split);
  ASSERT_TRUE(read.loaded);
  EXPECT_EQ(Describe(read.pnts), "139.1,35.1 139.2,35.2");
}

TEST(ListSplitter, ReadsALongRouteFromASmallBody) {
  std::string points;
  for (int i = 0; i < 5000; ++i) {
    // The numbers differ from point to point, so one that is lost, doubled or out of place changes
    // the records.
    points += "<Pnt><Lon>139." + std::to_string(i) + "</Lon><Lat>35." + std::to_string(i) +
              "</Lat></Pnt>";
  }
  std::string body = Answer(points);
  Split split = SplitBody(body, 4096);
  EXPECT_EQ(split.cuts.Of(kPnts).items, 5000u);
  EXPECT_EQ(split.body.find("<Pnt>"), std::string::npos);
  // A point such as number 1234 takes 48 bytes as elements and 17 in a run: 8 and 7 for the texts
  // and two marks. That is about a third, so half leaves room for the envelope and the points with
  // shorter numbers.
  EXPECT_LT(split.body.size(), body.size() / 2);
  Read read = ReadSplit(split);
  Read plain = ReadPlain(body);
  ASSERT_EQ(read.pnts.size(), 5000u);
  EXPECT_EQ(std::memcmp(read.pnts.data(), plain.pnts.data(), 5000 * sizeof(Pnt)), 0);
}

// ---------------------------------------------------------------------------
// The HTTP layer's side: pieces as they arrive, the bound on all of them.

// Keeps every other piece's bytes and notes what it saw.
class Recorder : public BodyFilter {
 public:
  // Halving each piece makes the body kept differ from the bytes that arrived, so a test can tell
  // which of the two the HTTP layer counts or returns. A piece of seven bytes keeps three, and one
  // of a single byte keeps none.
  void Take(std::string_view piece, std::string* body) override {
    seen += piece;
    body->append(piece.substr(0, piece.size() / 2));
    ++pieces;
  }
  void Finish(std::string* body) override {
    ++finished;
    // The mark shows in the body itself that Finish ran, and that nothing was added after it.
    body->append("|end");
  }
  std::string seen;
  int pieces = 0;
  int finished = 0;
};

class BodyFilterExchange : public ::testing::Test {
 protected:
  // The filter stays the caller's and has to live until HttpPost returns, as the request holds a
  // plain pointer to it. With max left at 0, an answer of more than 300000 bytes is still taken.
  HttpResponse Post(BodyFilter* filter, std::size_t max = 0) {
    HttpRequest request;
    EXPECT_TRUE(kolvarin::platform::SplitUrl(server_.Url(), &request.url));
    request.body = "<r/>";
    request.receive_timeout_ms = 5000;
    request.max_body_bytes = max;
    request.body_filter = filter;
    return HttpPost(request);
  }

  // Each test gets a fixture of its own, and with it a new server without replies left over from
  // another test.
  kolvarin_test::SoapServer server_;
};

TEST_F(BodyFilterExchange, HandsEveryByteOfA200AnswerToTheFilter) {
  // White space after the root element makes the answer long. Recorder does not parse, so what the
  // bytes are does not matter to it, just that all of them arrive in order.
  std::string answer = Answer(kP1) + std::string(300000, ' ');
  kolvarin_test::Reply reply;
  reply.body = answer;
  server_.Push(reply);
  Recorder recorder;
  HttpResponse response = Post(&recorder);
  ASSERT_EQ(response.outcome, HttpResponse::Outcome::kAnswered);
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(response.body_filtered);
  EXPECT_EQ(recorder.seen, answer);
  EXPECT_EQ(recorder.finished, 1);
  // About half the answer is kept, with four bytes for the mark. How many pieces there were is not
  // checked, as that depends on how the bytes come in.
  EXPECT_LT(response.body.size(), answer.size());
  EXPECT_EQ(response.body.substr(response.body.size() - 4), "|end");
}

TEST_F(BodyFilterExchange, BoundsTheBytesThatArrivedNotTheBytesKept) {
  kolvarin_test::Reply reply;
  reply.body = std::string(10000, 'x');
  reply.kind = kolvarin_test::Reply::Kind::kStream;
  int sent = 0;
  // The first four calls give 10000 bytes each, and later ones an empty string.
  reply.stream = [&sent]() { return sent++ < 4 ? std::string(10000, 'x') : std::string(); };
  server_.Push(reply);
  Recorder recorder;  // keeps half of it: 20000 bytes of 40000
  // The bound lies between the two sums: the 40000 bytes that arrive break it, while the 20000
  // kept would not. Counting the wrong ones would turn this into an answered request.
  HttpResponse response = Post(&recorder, 30000);
  EXPECT_EQ(response.outcome, HttpResponse::Outcome::kBrokenBody);
  EXPECT_EQ(response.error, kolvarin::platform::kHttpInvalidServerResponse);
  // A body broken off is not finished, so a filter does not get to close a body that is not
  // complete.
  EXPECT_EQ(recorder.finished, 0);
}

TEST_F(BodyFilterExchange, LeavesTheBodyOfAnotherStatusWhole) {
  kolvarin_test::Reply reply;
  reply.status = 500;
  reply.body = "<fault/>";
  server_.Push(reply);
  Recorder recorder;
  HttpResponse response = Post(&recorder);
  ASSERT_EQ(response.outcome, HttpResponse::Outcome::kAnswered);
  EXPECT_EQ(response.status, 500);
  // This tells the caller that the body is as the server sent it and that the filter has nothing
  // to say about it. The two counts below show that the filter was not called at all, neither for
  // a piece nor at the end.
  EXPECT_FALSE(response.body_filtered);
  EXPECT_EQ(recorder.pieces, 0);
  EXPECT_EQ(recorder.finished, 0);
}

TEST_F(BodyFilterExchange, FinishesAnEmptyBody) {
  kolvarin_test::Reply reply;
  reply.body = "";
  server_.Push(reply);
  Recorder recorder;
  HttpResponse response = Post(&recorder);
  ASSERT_EQ(response.outcome, HttpResponse::Outcome::kAnswered);
  EXPECT_TRUE(response.body_filtered);
  // Finish does not depend on a piece having come before it. The body is then just what Finish
  // adds, which also shows that an empty answer counts as filtered.
  EXPECT_EQ(recorder.finished, 1);
  EXPECT_EQ(response.body, "|end");
}

}  // namespace
