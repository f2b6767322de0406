// The point splitter: the usual shape points leave an answer's body while it
// arrives, and the points read from what is left, with the cut ones, are
// exactly the points read from the whole body, however the body was cut
// into pieces.  Also the body filter of the HTTP layer that feeds it.
#include "xml/point_splitter.h"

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
using kolvarin::xml::CutPoints;
using kolvarin::xml::PointSplitter;
using kolvarin::xml::ReadPnts;
using kolvarin::xml::ResponseDocument;

// The path begins below the root element, so soap:Envelope is not part of it. The case "another
// envelope prefix" shows that the splitter wants soap:Body with this very prefix, while the reader
// finds the points under s:Body too.
constexpr char kPath[] = "soap:Body/CalcRouteResponse/Pnts/Pnt";

// Leaves Envelope, Body and CalcRouteResponse open. Pnts is not opened here, so that a case can
// put attributes on it or a sibling before it.
const std::string kEnvelopeStart =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
    "<soap:Body><CalcRouteResponse xmlns=\"http://ws.kolvarin.example/RVWS\">"
    "<CalcRouteResult>0</CalcRouteResult>";
// Closes the three elements in reverse order. The unfinished answer loses its last 10 bytes here,
// which leaves "</soap" of the final tag.
const std::string kEnvelopeEnd = "</CalcRouteResponse></soap:Body></soap:Envelope>";

// An answer whose Pnts element holds `points`.
std::string Answer(const std::string& points) {
  return kEnvelopeStart + "<Pnts>" + points + "</Pnts>" + kEnvelopeEnd;
}

// The three points differ in both texts, so a lost, doubled or swapped point shows in what
// Describe gives.
const std::string kP1 = "<Pnt><Lon>139.1</Lon><Lat>35.1</Lat></Pnt>";
const std::string kP2 = "<Pnt><Lon>139.2</Lon><Lat>35.2</Lat></Pnt>";
const std::string kP3 = "<Pnt><Lon>139.3</Lon><Lat>35.3</Lat></Pnt>";

// What the splitter left of a body and its account of what it cut. ReadSplit needs both, and they
// must come from the same run of the splitter.
struct Split {
  std::string body;
  CutPoints cut;
};

// The body through a splitter, in pieces of `piece` bytes (0: as a whole,
// as a layer that does not filter while receiving leaves it).
Split SplitBody(const std::string& body, std::size_t piece) {
  // A new splitter for each body, since it carries state from one piece to the next.
  PointSplitter splitter(kPath);
  Split out;
  if (piece == 0) {
    out.body = body;
    // Filters in place: the whole body goes in and what is left comes back in the same string.
    FilterWholeBody(splitter, &out.body);
  } else {
    for (std::size_t at = 0; at < body.size(); at += piece) {
      // substr shortens the last piece by itself: 10 bytes in pieces of 4 go in as 4, 4 and 2.
      // What is left is appended to out.body as it becomes known.
      splitter.Take(std::string_view(body).substr(at, piece), &out.body);
    }
    // Must follow the last Take and come before cut() is read, since the end of the body also
    // settles whatever the splitter still holds from earlier pieces.
    splitter.Finish(&out.body);
  }
  // The splitter is local and not used again, so its record can be moved out.
  out.cut = std::move(splitter.cut());
  return out;
}

// Keeps the result of the load beside the points, so that a body that does not load can be
// compared like any other.
struct Read {
  bool loaded = false;
  std::vector<Pnt> pnts;
};

// The reference reading, with no splitter involved. A failed load is noted and not asserted,
// because broken answers are among the cases; ReadPnts is still called then and is expected to
// give no points.
Read ReadPlain(const std::string& body) {
  Read read;
  ResponseDocument document;
  read.loaded = document.Load(body);
  ReadPnts(document, kPath, &read.pnts);
  return read;
}

Read ReadSplit(const Split& split) {
  Read read;
  ResponseDocument document;
  read.loaded = document.Load(split.body);
  // Takes the record of the cut as well, so that the points held in runs and those still written
  // as elements end up in one list, in the order of the answer.
  ReadPnts(document, kPath, split.cut, &read.pnts);
  return read;
}

// "lon,lat lon,lat ..." of the points.
std::string Describe(const std::vector<Pnt>& pnts) {
  std::string out;
  for (const Pnt& p : pnts) {
    // Only a point after the first gets a blank before it, so no points give an empty string.
    if (!out.empty()) out += ' ';
    out += std::string(p.Lon) + "," + p.Lat;
  }
  return out;
}

// Every piece size, from one byte to the whole body, and the whole body
// filtered at once: the same load, the same point records, byte for byte,
// as the whole body read without the splitter; and the same cut.
void ExpectReadAsWhole(const std::string& body, std::size_t cut_points, std::size_t runs,
                       const std::string& points) {
  Read plain = ReadPlain(body);
  // Checks the reference itself. Without this, two readings that were wrong in the same way would
  // pass the comparisons below.
  EXPECT_EQ(Describe(plain.pnts), points);
  // Size 0 stands for FilterWholeBody and body.size() for a single Take, so a body of n bytes is
  // split in n + 1 ways and every byte position is a boundary at least once.
  for (std::size_t piece = 0; piece <= body.size(); ++piece) {
    SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
    Split split = SplitBody(body, piece);
    // The counts must not depend on the pieces. A splitter that missed a point at a boundary would
    // leave it in the body, where it is still read correctly, so only these two checks would show
    // it.
    EXPECT_EQ(split.cut.points, cut_points);
    EXPECT_EQ(split.cut.runs, runs);
    Read read = ReadSplit(split);
    EXPECT_EQ(read.loaded, plain.loaded);
    // Stops here on a difference, because the memcmp below reads this many records from both
    // lists.
    ASSERT_EQ(read.pnts.size(), plain.pnts.size());
    // (memcmp must not be given the null data of an empty list.)
    if (!plain.pnts.empty()) {
      // Compares whole records, including bytes that Describe does not show, such as those after
      // the end of a text.
      EXPECT_EQ(std::memcmp(read.pnts.data(), plain.pnts.data(), plain.pnts.size() * sizeof(Pnt)),
                0)
          << Describe(read.pnts);
    }
    // With nothing cut, bytes held back between pieces must all come out again, unchanged and in
    // order.
    if (cut_points == 0) {
      EXPECT_EQ(split.body, body);
    }
  }
}

// One answer with what is expected of it, the same for every piece size.
struct Case {
  const char* name;
  std::string body;
  std::size_t cut;   // points cut out
  std::size_t runs;  // runs they form
  // In the form Describe gives: an empty Lon reads as ",35.1", and an answer that must not load
  // has an empty string.
  std::string points;
};

std::vector<Case> Cases() {
  const std::string p1 = kP1;
  const std::string p2 = kP2;
  const std::string p3 = kP3;
  // The expected cut is stricter than the expected reading: a point of unusual shape has a cut of
  // 0 and is still read. Limits are tested from both sides, a text of 255 bytes being cut and one
  // of 256 left. Runs count unbroken stretches: in "interleaved" the first point is one run, the
  // point with an attribute ends it, and the next two form the second, so 3 points make 2 runs.
  // Cutting does not depend on the answer being well formed as a whole, so a second root element
  // still gives 2 points in 2 runs.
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
      {"a text beyond ASCII", Answer("<Pnt><Lon>139\xE3\x80\x80</Lon><Lat>35.1</Lat></Pnt>"), 0, 0,
       "139\x81\x40,35.1"},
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

TEST(PointSplitter, ReadsEveryAnswerAsTheWholeBodyInPiecesOfEverySize) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // A failed ASSERT inside only leaves the helper, so the remaining cases still run.
    ExpectReadAsWhole(c.body, c.cut, c.runs, c.points);
  }
}

TEST(PointSplitter, LeavesOneElementOfTextsForARunInTheBody) {
  // The line break and blanks between the first two points do not end the run and vanish with it,
  // while the comment ends it and stays. Pieces of 7 bytes put boundaries inside the tags and
  // texts.
  Split split = SplitBody(Answer(kP1 + "\n  " + kP2 + kP3 + "<!---->" + kP1), 7);
  // Each text is followed by \x1F, Lon before Lat, so a point gives two texts. The literals are
  // split after every \x1F because a hex escape takes all hex digits that follow: "\x1F35" would
  // be read as one escape.
  EXPECT_EQ(split.body, Answer("<:->139.1\x1F"
                               "35.1\x1F"
                               "139.2\x1F"
                               "35.2\x1F"
                               "139.3\x1F"
                               "35.3\x1F</:-><!----><:->139.1\x1F"
                               "35.1\x1F</:->"));
  EXPECT_EQ(split.cut.points, 4u);
  EXPECT_EQ(split.cut.runs, 2u);
}

TEST(PointSplitter, StopsCuttingAtATokenTooLongToHoldAndPassesTheRest) {
  // A comment longer than what is held between pieces: the points after
  // it stay in the body, and are read all the same.
  std::string body = Answer(kP1 + "<!--" + std::string(70000, 'c') + "-->" + kP2);
  // With pieces of 1000 bytes the comment stretches over some 70 of them, so its end is far off
  // when its start arrives.
  Split split = SplitBody(body, 1000);
  // Only the point before the comment. The second one must come from the body, as the next checks
  // show.
  EXPECT_EQ(split.cut.points, 1u);
  Read read = ReadSplit(split);
  ASSERT_TRUE(read.loaded);
  EXPECT_EQ(Describe(read.pnts), "139.1,35.1 139.2,35.2");
}

TEST(PointSplitter, ReadsALongRouteFromASmallBody) {
  std::string points;
  for (int i = 0; i < 5000; ++i) {
    // A point with four digits takes 48 bytes here and 17 as two texts of a run, which is why less
    // than half of the body is expected to remain.
    points += "<Pnt><Lon>139." + std::to_string(i) + "</Lon><Lat>35." + std::to_string(i) +
              "</Lat></Pnt>";
  }
  std::string body = Answer(points);
  Split split = SplitBody(body, 4096);
  EXPECT_EQ(split.cut.points, 5000u);
  // No point of the usual shape may be left behind, also where a boundary between pieces of 4096
  // bytes fell inside it.
  EXPECT_EQ(split.body.find("<Pnt>"), std::string::npos);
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
  void Take(std::string_view piece, std::string* body) override {
    seen += piece;
    // Keeps the first half of each piece, rounded down, so 5 bytes leave 2 and a single byte
    // leaves none. The body kept is thus shorter than what arrived, and the tests can tell the two
    // apart.
    body->append(piece.substr(0, piece.size() / 2));
    ++pieces;
  }
  void Finish(std::string* body) override {
    ++finished;
    // A mark that shows in the response body that Finish ran, and that nothing was appended after
    // it.
    body->append("|end");
  }
  // Every byte given to Take, kept apart from the body so that it can be compared with what the
  // server sent.
  std::string seen;
  int pieces = 0;
  // A count and not a flag, so that a second call would be noticed.
  int finished = 0;
};

// Sends one real request to a local server for each test, with the filter under test attached.
class BodyFilterExchange : public ::testing::Test {
 protected:
  // The filter is only borrowed and must live until HttpPost returns. With the default max of 0,
  // an answer of more than 300000 bytes passes.
  HttpResponse Post(BodyFilter* filter, std::size_t max = 0) {
    HttpRequest request;
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // that returns one.
    EXPECT_TRUE(kolvarin::platform::SplitUrl(server_.Url(), &request.url));
    request.body = "<r/>";
    request.receive_timeout_ms = 5000;
    request.max_body_bytes = max;
    request.body_filter = filter;
    return HttpPost(request);
  }

  // Each test gets its own server, so a reply pushed by one is never served to another.
  kolvarin_test::SoapServer server_;
};

TEST_F(BodyFilterExchange, HandsEveryByteOfA200AnswerToTheFilter) {
  // The blanks after the root element make the answer large while the XML stays the same.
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
  EXPECT_LT(response.body.size(), answer.size());
  // The mark must be the last thing in the body: Finish comes after all pieces.
  EXPECT_EQ(response.body.substr(response.body.size() - 4), "|end");
}

TEST_F(BodyFilterExchange, BoundsTheBytesThatArrivedNotTheBytesKept) {
  kolvarin_test::Reply reply;
  reply.body = std::string(10000, 'x');
  reply.kind = kolvarin_test::Reply::Kind::kStream;
  int sent = 0;
  // The counter gives 10000 bytes for 0 to 3, and the fifth call returns an empty string, which
  // ends the stream.
  reply.stream = [&sent]() { return sent++ < 4 ? std::string(10000, 'x') : std::string(); };
  server_.Push(reply);
  Recorder recorder;  // keeps half of it: 20000 bytes of 40000
  // The bound lies between the 20000 bytes kept and the 40000 that arrive, so the exchange fails
  // only if the arriving bytes are counted.
  HttpResponse response = Post(&recorder, 30000);
  EXPECT_EQ(response.outcome, HttpResponse::Outcome::kBrokenBody);
  EXPECT_EQ(response.error, kolvarin::platform::kHttpInvalidServerResponse);
  // Finish belongs to a complete body, so a filter must not count on being called after a broken
  // one.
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
  // Tells the caller that this body is as the server sent it and has no cut to go with it.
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
  // No byte arrives, yet Finish is still called once, so a filter can rely on it for every 200
  // answer that came in whole.
  EXPECT_EQ(recorder.finished, 1);
  // All of the body comes from Finish here, which shows that its output is kept even when there
  // was nothing to filter.
  EXPECT_EQ(response.body, "|end");
}

}  // namespace
