// The nine address searches end to end.  What they share (the request
// envelope, how the result element is judged, GeoInfo, failures, arguments)
// is checked for each search from one table; what is particular to a search
// follows the table.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "support/geo_responses.h"
#include "support/result_text.h"
#include "support/soap_server.h"
#include "support/test_support.h"

namespace {

using kolvarin_test::Bytes;
using kolvarin_test::Failure;
using kolvarin_test::FillText;
using kolvarin_test::LastError;
using kolvarin_test::MessageBoxRecorder;
using kolvarin_test::ReadLastError;
using kolvarin_test::SetText;
using kolvarin_test::Sjis;
using kolvarin_test::SoapReply;
using kolvarin_test::SoapServer;
using namespace kolvarin_test::geo;

// The caller's side of a search: identity, parameters, data set, the
// arguments passed, and every array a search may write, each with a guard
// record after the one the search is given.
struct Caller {
  // Every output starts as a nonzero filler, so both a write and a missing write can be seen. Only
  // the first record of the input arrays then gets real parameters, because the default count is
  // one.
  explicit Caller(const std::string& url) {
    environ = MakeEnviron(url, "caller", "uuid-c", "caller.host", 8443);
    param = MakeSearchParam();
    std::memset(&info, 'g', sizeof info);
    std::memset(search_address, 'z', sizeof search_address);
    std::memset(create_full, 'z', sizeof create_full);
    std::memset(search_code, 'z', sizeof search_code);
    std::memset(nearest, 'z', sizeof nearest);
    std::memset(search_zip, 'z', sizeof search_zip);
    std::memset(addresses, 'z', sizeof addresses);
    std::memset(zips, 'z', sizeof zips);
    SetText(search_address[0].SearchAddress, Sjis("東京都港区芝公園"));
    search_address[0].AddressLevel = 5;
    SetText(create_full[0].SearchAddressCode, "13103");
    create_full[0].AddressLevel = 4;
    SetText(search_code[0].SearchAddressCode, "13103");
    SetText(nearest[0].SearchLon, "139.745");
    SetText(nearest[0].SearchLat, "35.658");
    nearest[0].Distance = 1000;
    SetText(search_zip[0].SearchZip, "1050011");
    search_zip[0].AddressLevel = 6;
  }

  // Every byte a search may write apart from GeoInfo.
  std::string Written() const {
    // Takes both records of each array, inputs included, so comparing it before and after a failed
    // call also shows a caller's input that was altered. GeoInfo is compared separately because
    // some tests expect it to change on its own.
    return Bytes(search_address) + Bytes(create_full) + Bytes(search_code) + Bytes(nearest) +
           Bytes(search_zip) + Bytes(addresses) + Bytes(zips) + Bytes(count);
  }
  // The records after the first of each array.
  std::string Guards() const {
    // With the default count or capacity of one, these records lie beyond what the search was
    // given and have to keep their filler.
    return Bytes(search_address[1]) + Bytes(create_full[1]) + Bytes(search_code[1]) +
           Bytes(nearest[1]) + Bytes(search_zip[1]) + Bytes(addresses[1]) + Bytes(zips[1]);
  }

  Environ environ{};
  AddressSearchParam param{};
  GeoInfo info;
  SearchAddressItem search_address[2];
  CreateFullAddressByCodeItem create_full[2];
  SearchAddressCodeItem search_code[2];
  GetNearestAddressItem nearest[2];
  SearchZipItem search_zip[2];
  GeoAddressItem addresses[2];
  ZipItem zips[2];
  // A value no answer in these tests contains, so a count that was never written is recognisable.
  int count = -77;

  // The arguments passed.
  Environ* environ_arg = &environ;
  // These pointers refer to members of the same object. A copied Caller would still point into the
  // original, so the fixtures build it in place and tests change single arguments by setting one
  // to null.
  AddressSearchParam* param_arg = &param;
  GeoInfo* info_arg = &info;
  int* count_arg = &count;
  // Stays null until Prepare() fills it from the table; searches without a code or postal code
  // never read it.
  const char* text_arg = nullptr;  // the code or postal code
  // A flag instead of a pointer, because each search takes an array of a different type; ArrayOf()
  // turns it into the null argument.
  bool null_array = false;
  int n = 1;  // count or capacity
};

// Every array search of the table passes its array through here, so one flag can make the argument
// null whichever type it has.
template <typename T>
T* ArrayOf(Caller& c, T* array) {
  return c.null_array ? nullptr : array;
}

// One search as the table knows it.
struct SearchCase {
  // The operation's name in the SOAP messages. The exported function may be spelled differently:
  // CreateFullAddressByCode is called through NVX_KPWS_CreateFullAddressByCd.
  const char* op;
  // The last error's code when the search fails by itself. For Enum searches the next number is
  // reported when the array is too small.
  int code;
  bool enumeration;        // an Enum search: failure code instead of -1
  bool has_array;          // takes an array
  bool has_count;          // takes a count pointer
  const char* text;        // the code or postal code it takes, or null
  std::string body;        // what follows Environ for the caller's defaults (before <GeoInfo/>)
  // Left empty for searches that send no item list; that emptiness is also how the count-zero test
  // picks the searches it applies to.
  std::string empty_body;  // the same with count 0 (array searches)
  // For array searches this has to be exactly one Items element, because a test below cuts off its
  // tags to repeat the item inside.
  std::string results;     // one readable result
  std::string broken;      // a result that lacks a child
  // Calls the exported function with whatever the Caller holds at that moment, so a test sets up
  // its arguments first and then calls.
  std::function<int(Caller&)> call;
  // Reads back one value that only a result can have put there; together with marker_value it
  // tells whether the result was stored.
  std::function<std::string(const Caller&)> marker;  // what the result writes
  std::string marker_value;

  // What the search returns for an unreadable answer or a null argument. EnumLowerAddressByCode
  // gives 2504 and SearchAddress gives -1, although both also set their own code as the last
  // error.
  int unreadable() const { return enumeration ? code : -1; }
  std::string message() const { return std::string(op) + "に失敗しました"; }
};

std::string Items(const std::string& inner) { return Element("Items", inner); }

// The table is built once, on first use, which already happens while the test cases are being
// generated. Tests refer to rows by position, such as Searches()[1] and Searches()[2], and the
// ranges run from 0 to 8, so rows must not be reordered, and a new one has to be added to those
// ranges.
const std::vector<SearchCase>& Searches() {
  static const std::vector<SearchCase> searches = [] {
    const std::string param = kSearchParamXml;
    // Shared by the three searches whose answers carry an AddressItem.
    const AnsweredAddress address = SampleAddress(1);
    std::vector<SearchCase> s;
    // The broken item lacks only the echoed SearchAddress. That element is thus required in the
    // answer, even though its text never replaces the caller's own, as a later test shows. The
    // output fields are sent as empty elements, not with the filler they hold.
    s.push_back(
        {"SearchAddress", 2500, false, true, false, nullptr,
         param + "<SearchAddressLevel>9</SearchAddressLevel><Items><SearchAddressItem>"
                 "<SearchAddress>東京都港区芝公園</SearchAddress><AddressLevel>5</AddressLevel>"
                 "<AddressCode/><AnalyzedAddress/><RestAddress/><Lon/><Lat/><FullAddress/>"
                 "<Tag/></SearchAddressItem></Items>",
         param + "<SearchAddressLevel>9</SearchAddressLevel><Items></Items>",
         Items("<SearchAddressItem><SearchAddress>東京都港区芝公園</SearchAddress>"
               "<AddressLevel>7</AddressLevel><AddressCode>13103001</AddressCode>"
               "<AnalyzedAddress>東京都港区</AnalyzedAddress><RestAddress>芝公園</RestAddress>"
               "<Lon>139.745</Lon><Lat>35.658</Lat><FullAddress>東京都港区芝公園</FullAddress>"
               "<Tag>answer-tag</Tag></SearchAddressItem>"),
         Items("<SearchAddressItem><AddressLevel>7</AddressLevel><AddressCode>1</AddressCode>"
               "<AnalyzedAddress/><RestAddress/><Lon/><Lat/><FullAddress/><Tag>t</Tag>"
               "</SearchAddressItem>"),
         [](Caller& c) {
           // The level 9 is fixed here and has to agree with SearchAddressLevel in the two
           // expected bodies above.
           return NVX_KPWS_SearchAddress(c.environ_arg, c.param_arg, 9, c.n,
                                         ArrayOf(c, c.search_address), c.info_arg);
         },
         [](const Caller& c) { return TextOf(c.search_address[0].Tag); }, "answer-tag"});
    // As with SearchAddress, the broken item lacks just the echoed search code and must still be
    // refused.
    s.push_back(
        {"CreateFullAddressByCode", 2502, false, true, false, nullptr,
         param + "<Items><CreateFullAddressByCodeItem><SearchAddressCode>13103"
                 "</SearchAddressCode><AddressLevel>4</AddressLevel><AddressCode/>"
                 "<FullAddress/><PrefAddress/><CityAddress/><StreetAddress/><BlockAddress/>"
                 "<HouseAddress/><OtherAddress/><Tag/></CreateFullAddressByCodeItem></Items>",
         param + "<Items></Items>",
         Items("<CreateFullAddressByCodeItem><SearchAddressCode>13103</SearchAddressCode>"
               "<AddressLevel>7</AddressLevel><AddressCode>13103001</AddressCode>"
               "<FullAddress>東京都港区芝公園一丁目</FullAddress><PrefAddress>東京都</PrefAddress>"
               "<CityAddress>港区</CityAddress><StreetAddress>芝公園</StreetAddress>"
               "<BlockAddress>一丁目</BlockAddress><HouseAddress>2番</HouseAddress>"
               "<OtherAddress>3号</OtherAddress><Tag>answer-tag</Tag>"
               "</CreateFullAddressByCodeItem>"),
         Items("<CreateFullAddressByCodeItem><AddressLevel>7</AddressLevel>"
               "<AddressCode>1</AddressCode><FullAddress/><PrefAddress/><CityAddress/>"
               "<StreetAddress/><BlockAddress/><HouseAddress/><OtherAddress/><Tag>t</Tag>"
               "</CreateFullAddressByCodeItem>"),
         [](Caller& c) {
           return NVX_KPWS_CreateFullAddressByCd(c.environ_arg, c.param_arg, c.n,
                                                 ArrayOf(c, c.create_full), c.info_arg);
         },
         [](const Caller& c) { return TextOf(c.create_full[0].Tag); }, "answer-tag"});
    // The AddressItem goes out as an empty element although the caller's struct is full of filler.
    // In the broken result that element is the one missing.
    s.push_back({"SearchAddressCode", 2501, false, true, false, nullptr,
                 param +
                     "<Items><SearchAddressCodeItem><SearchAddressCode>13103</SearchAddressCode>"
                     "<AddressItem/><Tag/></SearchAddressCodeItem></Items>",
                 param + "<Items></Items>",
                 Items("<SearchAddressCodeItem><SearchAddressCode>13103</SearchAddressCode>" +
                       AddressXml("AddressItem", address) +
                       "<Tag>answer-tag</Tag></SearchAddressCodeItem>"),
                 Items("<SearchAddressCodeItem><SearchAddressCode>13103</SearchAddressCode>"
                       "<Tag>t</Tag></SearchAddressCodeItem>"),
                 [](Caller& c) {
                   return NVX_KPWS_SearchAddressCd(c.environ_arg, c.param_arg, c.n,
                                                   ArrayOf(c, c.search_code), c.info_arg);
                 },
                 [](const Caller& c) { return TextOf(c.search_code[0].Tag); }, "answer-tag"});
    // The request always carries a Count of 0, not the -77 the caller's variable holds, so the
    // count is purely an output. The broken answer has the number under another name.
    s.push_back({"CountLowerAddressByCode", 2503, false, false, true, "13103",
                 param + "<SearchAddressCode>13103</SearchAddressCode><Count>0</Count>", "",
                 "<Count>42</Count>", "<Total>42</Total>",
                 [](Caller& c) {
                   return NVX_KPWS_CountLowerAddressByCd(c.environ_arg, c.param_arg, c.text_arg,
                                                         c.count_arg, c.info_arg);
                 },
                 [](const Caller& c) { return std::to_string(c.count); }, "42"});
    // Unlike EnumAddressByZip below, this request has no Count element. The capacity is not sent
    // either; it only matters when the answer is stored.
    s.push_back({"EnumLowerAddressByCode", 2504, true, true, true, "13103",
                 param + "<SearchAddressCode>13103</SearchAddressCode>", "",
                 Items(AddressXml("AddressItem", address)),
                 Items("<AddressItem><AddressLevel>1</AddressLevel></AddressItem>"),
                 [](Caller& c) {
                   return NVX_KPWS_EnumLowerAddressByCd(c.environ_arg, c.param_arg, c.text_arg, c.n,
                                                        ArrayOf(c, c.addresses), c.count_arg,
                                                        c.info_arg);
                 },
                 [](const Caller& c) { return TextOf(c.addresses[0].AddressCode); }, address.code});
    // The broken item lacks both AddressItem and Distance. A missing AddressItem alone is
    // accepted, as NearestReadsEachResultIntoItsRecord shows, so it is the missing Distance that
    // makes this one unreadable. The search position need not be echoed either.
    s.push_back({"GetNearestAddress", 2506, false, true, false, nullptr,
                 param + "<Items><GetNearestAddressItem><SearchLon>139.745</SearchLon>"
                         "<SearchLat>35.658</SearchLat><FullAddress/><AddressItem/>"
                         "<Distance>1000.000000</Distance><Tag/></GetNearestAddressItem></Items>",
                 param + "<Items></Items>",
                 Items("<GetNearestAddressItem><FullAddress>東京都港区芝公園</FullAddress>" +
                       AddressXml("AddressItem", address) +
                       "<Distance>12.5</Distance><Tag>answer-tag</Tag></GetNearestAddressItem>"),
                 Items("<GetNearestAddressItem><FullAddress>f</FullAddress><Tag>t</Tag>"
                       "</GetNearestAddressItem>"),
                 [](Caller& c) {
                   return NVX_KPWS_GetNearestAddress(c.environ_arg, c.param_arg, c.n,
                                                     ArrayOf(c, c.nearest), c.info_arg);
                 },
                 [](const Caller& c) { return TextOf(c.nearest[0].Tag); }, "answer-tag"});
    // The echoed postal code is the only child the broken item lacks.
    s.push_back(
        {"SearchZip", 2507, false, true, false, nullptr,
         param + "<Items><SearchZipItem><SearchZip>1050011</SearchZip>"
                 "<AddressLevel>6</AddressLevel><AddressCode/><FullAddress/><Lon/><Lat/>"
                 "<Tag/></SearchZipItem></Items>",
         param + "<Items></Items>",
         Items("<SearchZipItem><SearchZip>1050011</SearchZip><AddressLevel>7</AddressLevel>"
               "<AddressCode>13103001</AddressCode><FullAddress>東京都港区芝公園</FullAddress>"
               "<Lon>139.745</Lon><Lat>35.658</Lat><Tag>answer-tag</Tag></SearchZipItem>"),
         Items("<SearchZipItem><AddressLevel>7</AddressLevel><AddressCode>1</AddressCode>"
               "<FullAddress/><Lon/><Lat/><Tag>t</Tag></SearchZipItem>"),
         [](Caller& c) {
           return NVX_KPWS_SearchZip(c.environ_arg, c.param_arg, c.n, ArrayOf(c, c.search_zip),
                                     c.info_arg);
         },
         [](const Caller& c) { return TextOf(c.search_zip[0].Tag); }, "answer-tag"});
    // Same form as CountLowerAddressByCode, with the postal code in place of the address code.
    s.push_back({"CountAddressByZip", 2508, false, false, true, "1050011",
                 param + "<SearchZip>1050011</SearchZip><Count>0</Count>", "", "<Count>42</Count>",
                 "<Total>42</Total>",
                 [](Caller& c) {
                   return NVX_KPWS_CountAddressByZip(c.environ_arg, c.param_arg, c.text_arg,
                                                     c.count_arg, c.info_arg);
                 },
                 [](const Caller& c) { return std::to_string(c.count); }, "42"});
    // This enumeration does send a Count of 0, which EnumLowerAddressByCode does not. The broken
    // item lacks the Zip element.
    s.push_back({"EnumAddressByZip", 2509, true, true, true, "1050011",
                 param + "<SearchZip>1050011</SearchZip><Count>0</Count>", "",
                 Items("<ZipItem><AddressLevel>7</AddressLevel><AddressCode>13103001</AddressCode>"
                       "<FullAddress>東京都港区芝公園</FullAddress><Zip>1050011</Zip>"
                       "<Lon>139.745</Lon><Lat>35.658</Lat></ZipItem>"),
                 Items("<ZipItem><AddressLevel>7</AddressLevel><AddressCode>1</AddressCode>"
                       "<FullAddress/><Lon/><Lat/></ZipItem>"),
                 [](Caller& c) {
                   return NVX_KPWS_EnumAddressByZip(c.environ_arg, c.param_arg, c.text_arg, c.n,
                                                    ArrayOf(c, c.zips), c.count_arg, c.info_arg);
                 },
                 [](const Caller& c) { return TextOf(c.zips[0].AddressCode); }, "13103001"});
    return s;
  }();
  return searches;
}

// Appended after the results in an answer; the three texts are what the caller's GeoInfo must read
// afterwards.
const std::string kAnswerGeoInfo = GeoInfoXml("全国住所", "注記", "GEO-7");

// Runs the searches of the table against a server of their own, with the
// library's identities pointing elsewhere.
class SearchTest {
 protected:
  // The library's own identity leads to a second server, so a search that used it instead of the
  // environ argument would be counted there. The text argument comes from the table and stays null
  // for searches that take none.
  void Prepare(const SearchCase& search) {
    BoundWaits();
    Environ library = MakeEnviron(library_server_.Url(), "lib", "uuid-l", "lib.host", 1);
    ASSERT_EQ(NVX_RVWS_SetEnviron(&library), 1);
    caller_.text_arg = search.text;
  }

  // A copy of the caller's GeoInfo, for "unchanged" checks.
  std::string InfoBefore() const { return Bytes(caller_.info); }

  SoapServer server_;
  SoapServer library_server_;
  // Members are initialised in the order they are declared, so server_ has to stay above this one:
  // its address is needed here.
  Caller caller_{server_.Url("/KPWS/Service.asmx")};
};

// The parameter is an index into Searches() rather than the row itself, which keeps the printed
// parameter short and lets subsets be given as lists of numbers.
class AddressSearch : public SearchTest, public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override { Prepare(search()); }
  const SearchCase& search() const { return Searches()[GetParam()]; }
  int Call() { return search().call(caller_); }
  // Queues one answer for the current search: the text of its result element, followed by whatever
  // XML should come after it.
  void Push(const std::string& result, const std::string& rest) {
    server_.Push(SoapReply(SearchAnswer(search().op, result, rest)));
  }
};

// Used as the test name, so each operation in the table has to be unique and made of letters and
// digits only.
std::string SearchName(const ::testing::TestParamInfo<size_t>& info) {
  return Searches()[info.param].op;
}

// The body is compared as a whole, so order and empty elements count too. The closing GeoInfo is
// sent empty although the caller's struct is filled with other bytes.
TEST_P(AddressSearch, SendsTheCallersIdentityAndTheBody) {
  Push("0", search().results);
  EXPECT_EQ(Call(), 0) << ReadLastError();
  EXPECT_EQ(library_server_.RequestCount(), 0u);
  ASSERT_EQ(server_.RequestCount(), 1u);
  EXPECT_EQ(server_.Body(0), Request(search().op, kKpwsNs, EnvironXml(caller_.environ, true),
                                     search().body + "<GeoInfo/>"));
  EXPECT_NE(server_.Head(0).find(SoapAction(kKpwsNs, search().op)), std::string::npos)
      << server_.Head(0);
}

// The reference case in which everything is written: the marker, the three GeoInfo texts, and
// nothing past the first record.
TEST_P(AddressSearch, ReadsTheResultAndFillsTheGeoInfo) {
  Push("0", search().results + kAnswerGeoInfo);
  const std::string guards = caller_.Guards();
  EXPECT_EQ(Call(), 0) << ReadLastError();
  EXPECT_EQ(search().marker(caller_), search().marker_value);
  EXPECT_EQ(TextOf(caller_.info.Folder), "全国住所");
  EXPECT_EQ(TextOf(caller_.info.Note), "注記");
  EXPECT_EQ(TextOf(caller_.info.GeoID), "GEO-7");
  EXPECT_EQ(caller_.Guards(), guards);
}

// GeoInfo is optional in an answer. Without it the search still succeeds, and the caller's struct
// keeps every byte.
TEST_P(AddressSearch, AnswerWithoutGeoInfoLeavesTheCallersOne) {
  Push("0", search().results);
  const std::string info = InfoBefore();
  EXPECT_EQ(Call(), 0) << ReadLastError();
  EXPECT_EQ(search().marker(caller_), search().marker_value);
  EXPECT_EQ(Bytes(caller_.info), info);
}

// Shows the order of reading: results are stored first and GeoInfo is judged afterwards. A caller
// can thus get a failure code together with arrays that were already changed.
TEST_P(AddressSearch, TwoGeoInfosFailAfterTheResultsAreWritten) {
  Push("0", search().results + kAnswerGeoInfo + GeoInfoXml("second", "n", "GEO-8"));
  EXPECT_EQ(Call(), search().unreadable());
  EXPECT_EQ(ReadLastError(), Failure(search().code, search().message()));
  EXPECT_EQ(search().marker(caller_), search().marker_value);
}

// Uses the row's broken result; only the return value and the last error are checked, not whether
// the caller's records were touched.
TEST_P(AddressSearch, ResultLackingAChildIsUnreadable) {
  Push("0", search().broken);
  EXPECT_EQ(Call(), search().unreadable());
  EXPECT_EQ(ReadLastError(), Failure(search().code, search().message()));
}

// Here the Enum searches behave like the others: all of them return the transport's 5010 instead
// of their own code or -1, and leave the outputs alone.
TEST_P(AddressSearch, ExchangeFailureReturnsTheTransportCode) {
  RefusingEndpoint refusing;
  SetText(caller_.environ.WSURL, refusing.Url());
  const std::string written = caller_.Written();
  const std::string info = InfoBefore();
  EXPECT_EQ(Call(), 5010);
  EXPECT_EQ(ReadLastError(), ConnectionRefused());
  EXPECT_EQ(caller_.Written(), written);
  EXPECT_EQ(Bytes(caller_.info), info);
}

// The end of the range is exclusive, so this covers rows 0 to 8 and has to grow with the table.
INSTANTIATE_TEST_SUITE_P(All, AddressSearch, ::testing::Range<size_t>(0, 9), SearchName);

// The searches a predicate picks, by index.
template <typename Pick>
std::vector<size_t> SearchesWhere(Pick pick) {
  // Indexes are collected instead of rows, to fit the parameter type of AddressSearch.
  std::vector<size_t> picked;
  for (size_t i = 0; i < Searches().size(); ++i) {
    if (pick(Searches()[i])) picked.push_back(i);
  }
  return picked;
}

// Empty on purpose: a suite is instantiated by fixture name, so tests that suit only some searches
// need a fixture of their own to run on a subset.
class AddressSearchWithArray : public AddressSearch {};
class AddressSearchWithItemList : public AddressSearch {};

// The answer holds two items while the caller passes a capacity or count of one. Enum searches
// refuse it and report how many are needed; the others keep the first item and ignore the rest.
TEST_P(AddressSearchWithArray, MoreResultsThanTheArrayHoldsWriteNothingBeyondIt) {
  // The result twice.
  std::string items = search().results;
  // Drops the opening tag of 7 characters and the closing tag of 8, which makes 15 in all, and
  // leaves the bare item.
  const std::string inner = items.substr(7, items.size() - 15);
  Push("0", Items(inner + inner) + kAnswerGeoInfo);
  const std::string guards = caller_.Guards();
  int result = Call();
  if (search().enumeration) {
    // One above the search's failure code: 2505 for EnumLowerAddressByCode and 2510 for
    // EnumAddressByZip. The count is set to the needed size, 2, so the caller can try again with a
    // larger array.
    EXPECT_EQ(result, search().code + 1) << "the capacity code";
    EXPECT_EQ(caller_.count, 2);
  } else {
    EXPECT_EQ(result, 0) << ReadLastError();
    EXPECT_EQ(search().marker(caller_), search().marker_value);
  }
  EXPECT_EQ(caller_.Guards(), guards);
}

// A null array is accepted when the count is zero; the same null with a count of one is a failure
// in AddressSearchNull. The request still goes out, with an empty Items element.
TEST_P(AddressSearchWithItemList, CountZeroSendsNoItems) {
  caller_.n = 0;
  caller_.null_array = true;
  Push("0", "<Items></Items>");
  EXPECT_EQ(Call(), 0) << ReadLastError();
  ASSERT_EQ(server_.RequestCount(), 1u);
  EXPECT_EQ(server_.Body(0), Request(search().op, kKpwsNs, EnvironXml(caller_.environ, true),
                                     search().empty_body + "<GeoInfo/>"));
}

INSTANTIATE_TEST_SUITE_P(All, AddressSearchWithArray,
                         ::testing::ValuesIn(SearchesWhere([](const SearchCase& s) {
                           // Includes the Enum searches, which only receive an array.
                           return s.has_array;
                         })),
                         SearchName);
INSTANTIATE_TEST_SUITE_P(All, AddressSearchWithItemList,
                         ::testing::ValuesIn(SearchesWhere([](const SearchCase& s) {
                           // Leaves only the searches that send a list of items, since the others
                           // have no body for a count of zero.
                           return !s.empty_body.empty();
                         })),
                         SearchName);

// ---------------------------------------------------------------------------
// How the result element is judged.

struct ResultCase {
  const char* name;
  // Its meaning depends on with_response: the result's text when that is true, otherwise the
  // complete body of the reply, or null for a response element that lacks its result.
  const char* text;    // the text of "<OP>Result"
  // Here -1 stands for "unreadable"; the test replaces it with the search's own code for Enum
  // searches.
  int returned;        // what the search returns
  // When false, the last error has to keep the value it had before the call.
  bool fails;          // sets the search's failure
  bool with_response;  // the response element is there
};

void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }

class AddressSearchResult : public SearchTest,
                            public ::testing::TestWithParam<std::tuple<size_t, ResultCase>> {
 protected:
  void SetUp() override { Prepare(search()); }
  const SearchCase& search() const { return Searches()[std::get<0>(GetParam())]; }
  const ResultCase& result() const { return std::get<1>(GetParam()); }
};

// Every answer that has a response element also carries good results and a GeoInfo, so the result
// element alone decides that nothing is stored. "00" is the telling case: it returns 0 and sets no
// error, yet writes nothing, so only the exact text "0" counts as success.
TEST_P(AddressSearchResult, WritesNothingUnlessTheResultIsZero) {
  const SearchCase& s = search();
  const std::string op = s.op;
  if (result().with_response) {
    server_.Push(SoapReply(SearchAnswer(op, result().text, s.results + kAnswerGeoInfo)));
  } else if (result().text != nullptr) {
    server_.Push(BodyReply(result().text));
  } else {
    // A response element without its result.
    server_.Push(SoapReply("<" + op + "Response xmlns=\"" + kKpwsNs + "\">" + s.results +
                           kAnswerGeoInfo + "</" + op + "Response>"));
  }
  // Leaves a known last error behind, so that the test can tell an error that was kept from one
  // set again by the search.
  const LastError mark = MarkLastError();
  const std::string written = caller_.Written();
  const std::string info = InfoBefore();
  int returned = s.call(caller_);
  // The row cannot know which search it is combined with, so the return value for an unreadable
  // answer is taken from the search.
  if (result().returned == -1) {
    EXPECT_EQ(returned, s.unreadable());
  } else {
    EXPECT_EQ(returned, result().returned);
  }
  EXPECT_EQ(ReadLastError(), result().fails ? Failure(s.code, s.message()) : mark);
  EXPECT_EQ(caller_.Written(), written);
  EXPECT_EQ(Bytes(caller_.info), info);
}

// Nine searches with five results each give 45 tests.
INSTANTIATE_TEST_SUITE_P(
    All, AddressSearchResult,
    ::testing::Combine(::testing::Range<size_t>(0, 9),
                       ::testing::Values(ResultCase{"Twelve", "12", 12, true, true},
                                         ResultCase{"MinusThree", "-3", -3, true, true},
                                         ResultCase{"DoubleZero", "00", 0, false, true},
                                         ResultCase{"NotXml", kNotXml, -1, true, false},
                                         ResultCase{"ResultMissing", nullptr, -1, true, false})),
    [](const ::testing::TestParamInfo<std::tuple<size_t, ResultCase>>& info) {
      // Both parts are needed for a unique name, as every result case occurs once for each search.
      return std::string(Searches()[std::get<0>(info.param)].op) + "_" +
             std::get<1>(info.param).name;
    });

// ---------------------------------------------------------------------------
// Null arguments: the search's failure, nothing sent, no crash.

enum class Null { kEnviron, kParam, kInfo, kCount, kArray, kText };

// Holds a row index and the argument to drop, so only arguments that the search really takes are
// ever tried.
struct NullCase {
  size_t search;
  Null which;
  // Only used to build the test name and the printed parameter.
  const char* name;
};

void PrintTo(const NullCase& c, std::ostream* os) {
  *os << Searches()[c.search].op << "_" << c.name;
}

// Each search gets three cases for the arguments common to all. Four searches add a count, seven
// an array and four a text, which makes 27 + 4 + 7 + 4 = 42. The loop bound has to follow the size
// of the table.
std::vector<NullCase> NullCases() {
  std::vector<NullCase> cases;
  for (size_t i = 0; i < 9; ++i) {
    const SearchCase& s = Searches()[i];
    cases.push_back({i, Null::kEnviron, "Environ"});
    cases.push_back({i, Null::kParam, "Param"});
    cases.push_back({i, Null::kInfo, "Info"});
    if (s.has_count) cases.push_back({i, Null::kCount, "Count"});
    if (s.has_array) cases.push_back({i, Null::kArray, "Array"});
    if (s.text != nullptr) cases.push_back({i, Null::kText, "Text"});
  }
  return cases;
}

class AddressSearchNull : public SearchTest, public ::testing::TestWithParam<NullCase> {
 protected:
  void SetUp() override { Prepare(Searches()[GetParam().search]); }
};

// Exactly one argument is null; the rest keep the defaults that succeed in the other tests, so the
// failure can only come from that one.
TEST_P(AddressSearchNull, FailsWithTheSearchCode) {
  const SearchCase& s = Searches()[GetParam().search];
  switch (GetParam().which) {
    case Null::kEnviron:
      caller_.environ_arg = nullptr;
      break;
    case Null::kParam:
      caller_.param_arg = nullptr;
      break;
    case Null::kInfo:
      caller_.info_arg = nullptr;
      break;
    case Null::kCount:
      caller_.count_arg = nullptr;
      break;
    case Null::kArray:
      // The count stays at 1 here, which is what makes the null array an error.
      caller_.null_array = true;
      break;
    case Null::kText:
      caller_.text_arg = nullptr;
      break;
  }
  // A good answer is waiting, so a search that sent its request in spite of the null argument
  // would get a usable reply and show up in the return value and in the request count.
  server_.Push(SoapReply(SearchAnswer(s.op, "0", s.results)));
  const std::string written = caller_.Written();
  EXPECT_EQ(s.call(caller_), s.unreadable());
  EXPECT_EQ(ReadLastError(), Failure(s.code, s.message()));
  EXPECT_EQ(server_.RequestCount(), 0u);
  EXPECT_EQ(caller_.Written(), written);
}

INSTANTIATE_TEST_SUITE_P(All, AddressSearchNull, ::testing::ValuesIn(NullCases()),
                         [](const ::testing::TestParamInfo<NullCase>& info) {
                           return std::string(Searches()[info.param.search].op) + "_" +
                                  info.param.name;
                         });

// ---------------------------------------------------------------------------
// What is particular to each search.

// A caller and a server for one search, called directly.
class EachSearch : public ::testing::Test {
 protected:
  // The library's identity is the caller's own here, as these tests look at requests and results,
  // not at which identity was used.
  void SetUp() override {
    BoundWaits();
    ASSERT_EQ(NVX_RVWS_SetEnviron(&caller_.environ), 1);
  }
  // The operation is passed by name because each test calls its search directly; the result is
  // always "0".
  void Push(const std::string& op, const std::string& rest) {
    server_.Push(SoapReply(SearchAnswer(op, "0", rest)));
  }
  // The request body between Environ and <GeoInfo/>.
  std::string SentBody(size_t i = 0) const {
    std::string body = server_.Body(i);
    // Takes what lies between the two markers. If one of them is missing the whole body is
    // returned, so a failing expectation still prints something useful.
    size_t start = body.find("</Environ>");
    size_t end = body.rfind("<GeoInfo/>");
    if (start == std::string::npos || end == std::string::npos) return body;
    // The 10 is the length of "</Environ>", the marker the cut has to skip.
    return body.substr(start + 10, end - start - 10);
  }

  SoapServer server_;
  // Needs server_ to be constructed already, so the order of these two members matters.
  Caller caller_{server_.Url("/KPWS/Service.asmx")};
  Environ* env() { return &caller_.environ; }
  AddressSearchParam* param() { return &caller_.param; }
  GeoInfo* info() { return &caller_.info; }
};

// SearchAddress --------------------------------------------------------------

TEST_F(EachSearch, SearchAddressShowsTheFirstTextBeforeSending) {
  // The recorder has to exist before the call, since it collects the boxes shown during it.
  MessageBoxRecorder boxes;
  SetText(caller_.search_address[1].SearchAddress, "second");
  Push("SearchAddress", "<Items></Items>");
  EXPECT_EQ(NVX_KPWS_SearchAddress(env(), param(), 9, 2, caller_.search_address, info()), 0);
  // Two items are searched but just one box appears, with the text of the first item; "second" is
  // never shown.
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "東京都港区芝公園");
  EXPECT_EQ(boxes.boxes()[0].caption, "NVX_KPWS_SearchAddress");
  EXPECT_EQ(boxes.boxes()[0].buttons, 0);
}

// The box comes before any check or exchange. It appears when the connection is refused and when
// the environ is null, and for a null array it is shown with an empty text instead of being
// skipped.
TEST_F(EachSearch, SearchAddressShowsItsBoxWhenItFails) {
  MessageBoxRecorder boxes;
  RefusingEndpoint refusing;
  SetText(caller_.environ.WSURL, refusing.Url());
  EXPECT_EQ(NVX_KPWS_SearchAddress(env(), param(), 9, 1, caller_.search_address, info()), 5010);
  EXPECT_EQ(NVX_KPWS_SearchAddress(nullptr, param(), 9, 1, caller_.search_address, info()), -1);
  EXPECT_EQ(NVX_KPWS_SearchAddress(env(), param(), 9, 1, nullptr, info()), -1);
  ASSERT_EQ(boxes.boxes().size(), 3u);
  EXPECT_EQ(boxes.boxes()[0].text, "東京都港区芝公園");
  EXPECT_EQ(boxes.boxes()[1].text, "東京都港区芝公園");
  EXPECT_EQ(boxes.boxes()[2].text, "");
  for (const auto& box : boxes.boxes()) EXPECT_EQ(box.caption, "NVX_KPWS_SearchAddress");
}

TEST_F(EachSearch, SearchAddressEscapesTheTextAndWritesEveryResultField) {
  SetText(caller_.search_address[0].SearchAddress, Sjis("港区<芝>&公園"));
  // The echoed address differs from the one that was sent, so the check below can tell whether it
  // overwrites the caller's text.
  Push("SearchAddress",
       Items("<SearchAddressItem><SearchAddress>他の住所</SearchAddress>"
             "<AddressLevel>7</AddressLevel><AddressCode>13103001</AddressCode>"
             "<AnalyzedAddress>東京都港区</AnalyzedAddress><RestAddress>芝公園</RestAddress>"
             "<Lon>139.745</Lon><Lat>35.658</Lat><FullAddress>東京都港区芝公園</FullAddress>"
             "<Tag>answer&amp;tag</Tag></SearchAddressItem>"));
  ASSERT_EQ(NVX_KPWS_SearchAddress(env(), param(), 9, 1, caller_.search_address, info()), 0);
  // The characters special to XML are escaped only in the request; the caller's field still holds
  // them unescaped after the call.
  EXPECT_NE(SentBody().find("<SearchAddress>港区&lt;芝&gt;&amp;公園</SearchAddress>"),
            std::string::npos)
      << SentBody();
  const SearchAddressItem& r = caller_.search_address[0];
  EXPECT_EQ(TextOf(r.SearchAddress), "港区<芝>&公園") << "the caller's text was replaced";
  EXPECT_EQ(r.AddressLevel, 7);
  EXPECT_EQ(TextOf(r.AddressCode), "13103001");
  EXPECT_EQ(TextOf(r.AnalyzedAddress), "東京都港区");
  EXPECT_EQ(TextOf(r.RestAddress), "芝公園");
  EXPECT_EQ(TextOf(r.Lon), "139.745");
  EXPECT_EQ(TextOf(r.Lat), "35.658");
  EXPECT_EQ(TextOf(r.FullAddress), "東京都港区芝公園");
  // The entity from the answer has to be resolved before the text is stored.
  EXPECT_EQ(TextOf(r.Tag), "answer&tag");
}

// CreateFullAddressByCd ------------------------------------------------------

TEST_F(EachSearch, CreateFullAddressWritesEveryResultField) {
  // Row 1 of the table is CreateFullAddressByCode, whose readable result supplies all the values
  // checked here.
  Push("CreateFullAddressByCode", Searches()[1].results);
  ASSERT_EQ(NVX_KPWS_CreateFullAddressByCd(env(), param(), 1, caller_.create_full, info()), 0);
  const CreateFullAddressByCodeItem& r = caller_.create_full[0];
  EXPECT_EQ(TextOf(r.SearchAddressCode), "13103");
  EXPECT_EQ(r.AddressLevel, 7);
  EXPECT_EQ(TextOf(r.AddressCode), "13103001");
  EXPECT_EQ(TextOf(r.FullAddress), "東京都港区芝公園一丁目");
  EXPECT_EQ(TextOf(r.PrefAddress), "東京都");
  EXPECT_EQ(TextOf(r.CityAddress), "港区");
  EXPECT_EQ(TextOf(r.StreetAddress), "芝公園");
  EXPECT_EQ(TextOf(r.BlockAddress), "一丁目");
  EXPECT_EQ(TextOf(r.HouseAddress), "2番");
  EXPECT_EQ(TextOf(r.OtherAddress), "3号");
  EXPECT_EQ(TextOf(r.Tag), "answer-tag");
}

// Texts of every length, into an item that held other bytes.
class CreateFullAddressText : public EachSearch,
                              public ::testing::WithParamInterface<kolvarin_test::ResultTextCase> {
};

TEST_P(CreateFullAddressText, SetsByteWMinus2AndKeepsTheRest) {
  CreateFullAddressByCodeItem& r = caller_.create_full[0];
  // Sized for FullAddress; Tag receives the same text but is checked against its own width. The
  // filler 'z' is the one the Caller constructor put there.
  std::string text = GetParam().text(sizeof r.FullAddress);
  Push("CreateFullAddressByCode",
       Items("<CreateFullAddressByCodeItem><SearchAddressCode>13103</SearchAddressCode>"
             "<AddressLevel>7</AddressLevel><AddressCode>13103001</AddressCode><FullAddress>" +
             text +
             "</FullAddress><PrefAddress/><CityAddress/><StreetAddress/><BlockAddress/>"
             "<HouseAddress/><OtherAddress/><Tag>" +
             text + "</Tag></CreateFullAddressByCodeItem>"));
  ASSERT_EQ(NVX_KPWS_CreateFullAddressByCd(env(), param(), 1, caller_.create_full, info()), 0);
  {
    SCOPED_TRACE("FullAddress");
    kolvarin_test::ExpectResultText(r.FullAddress, sizeof r.FullAddress, 'z', text);
  }
  {
    SCOPED_TRACE("Tag");
    kolvarin_test::ExpectResultText(r.Tag, sizeof r.Tag, 'z', text);
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, CreateFullAddressText,
                         ::testing::ValuesIn(kolvarin_test::kResultTextCases));

// SearchAddressCd ------------------------------------------------------------

struct TrimCase {
  const char* name;
  std::string field;  // all 24 bytes
  std::string sent;
  // The search writes the trimmed code back, so the caller's own input may differ after the call.
  std::string after;  // the caller's field after the call
};

void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.name; }

class SearchAddressCodeTrim : public EachSearch, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(SearchAddressCodeTrim, TrimsTheCallersCodeInPlace) {
  // Protects the copy below, which always reads 24 bytes.
  ASSERT_EQ(GetParam().field.size(), 24u);
  // Copied as raw bytes because one of the cases fills the field completely and has no terminator.
  std::memcpy(caller_.search_code[0].SearchAddressCode, GetParam().field.data(), 24);
  Push("SearchAddressCode", "<Items></Items>");
  ASSERT_EQ(NVX_KPWS_SearchAddressCd(env(), param(), 1, caller_.search_code, info()), 0);
  EXPECT_NE(SentBody().find("<SearchAddressCode>" + GetParam().sent + "</SearchAddressCode>"),
            std::string::npos)
      << SentBody();
  EXPECT_EQ(std::string(caller_.search_code[0].SearchAddressCode, 24), GetParam().after);
}

// Trimming works from the last byte of the field. With "13" and 22 blanks the blanks reach the
// end, so they become NULs and "13" is sent. With 20 blanks and two NULs the last byte is not a
// blank, so nothing is trimmed and the 20 blanks are sent along.
INSTANTIATE_TEST_SUITE_P(
    Fields, SearchAddressCodeTrim,
    ::testing::Values(TrimCase{"BlanksWithoutTerminator", "13" + std::string(22, ' '), "13",
                               "13" + std::string(22, '\0')},
                      TrimCase{"BlanksWithTerminator",
                               "13" + std::string(20, ' ') + std::string(2, '\0'),
                               "13" + std::string(20, ' '),
                               "13" + std::string(20, ' ') + std::string(2, '\0')}),
    [](const ::testing::TestParamInfo<TrimCase>& info) { return std::string(info.param.name); });

TEST_F(EachSearch, SearchAddressCodeWritesTheAddressAndTheTag) {
  // Row 2 of the table is SearchAddressCode, and its result carries SampleAddress(1), which the
  // check below expects.
  Push("SearchAddressCode", Searches()[2].results);
  ASSERT_EQ(NVX_KPWS_SearchAddressCd(env(), param(), 1, caller_.search_code, info()), 0);
  EXPECT_EQ(Describe(caller_.search_code[0].AddressItem), Describe(SampleAddress(1)));
  EXPECT_EQ(TextOf(caller_.search_code[0].Tag), "answer-tag");
  EXPECT_EQ(TextOf(caller_.search_code[0].SearchAddressCode), "13103");
}

// EnumLowerAddressByCd -------------------------------------------------------

TEST_F(EachSearch, EnumLowerTooSmallArrayGivesTheNeededCountAndWritesNothing) {
  GeoAddressItem items[3];
  std::memset(items, 'z', sizeof items);
  const std::string before = Bytes(items);
  const std::string info_before = Bytes(caller_.info);
  Push("EnumLowerAddressByCode", Items(AddressXml("AddressItem", SampleAddress(1)) +
                                       AddressXml("AddressItem", SampleAddress(2)) +
                                       AddressXml("AddressItem", SampleAddress(3))) +
                                     kAnswerGeoInfo);
  int count = -1;
  EXPECT_EQ(NVX_KPWS_EnumLowerAddressByCd(env(), param(), "13103", 2, items, &count, info()), 2505);
  EXPECT_EQ(ReadLastError(),
            Failure(2505, "EnumLowerAddressByCodeで引数GeoAddressItem数が足りません"));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Bytes(items), before);
  EXPECT_EQ(Bytes(caller_.info), info_before);
}

// The boundary to the test above: a capacity equal to the number of results is enough, and the
// records keep the order of the answer.
TEST_F(EachSearch, EnumLowerFillsAnArrayOfExactlyTheNeededSize) {
  GeoAddressItem items[3];
  std::memset(items, 'z', sizeof items);
  Push("EnumLowerAddressByCode", Items(AddressXml("AddressItem", SampleAddress(1)) +
                                       AddressXml("AddressItem", SampleAddress(2)) +
                                       AddressXml("AddressItem", SampleAddress(3))));
  int count = -1;
  EXPECT_EQ(NVX_KPWS_EnumLowerAddressByCd(env(), param(), "13103", 3, items, &count, info()), 0);
  EXPECT_EQ(count, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Describe(items[i]), Describe(SampleAddress(i + 1))) << "record " << i;
  }
}

// GetNearestAddress ----------------------------------------------------------

struct DistanceCase {
  double distance;
  // Compared as text, so the number of decimals and the absence of an exponent are checked as
  // well.
  const char* sent;
};

void PrintTo(const DistanceCase& c, std::ostream* os) { *os << c.sent; }

class NearestDistance : public EachSearch, public ::testing::WithParamInterface<DistanceCase> {};

TEST_P(NearestDistance, IsSentWithSixDecimals) {
  caller_.nearest[0].Distance = GetParam().distance;
  Push("GetNearestAddress", "<Items></Items>");
  ASSERT_EQ(NVX_KPWS_GetNearestAddress(env(), param(), 1, caller_.nearest, info()), 0);
  EXPECT_NE(SentBody().find(std::string("<Distance>") + GetParam().sent + "</Distance>"),
            std::string::npos)
      << SentBody();
}

// The value 1e20 can be held exactly by a double, so its digits are the same wherever it is
// printed. It needs 21 digits before the point, which shows that large values are neither
// shortened nor written with an exponent.
INSTANTIATE_TEST_SUITE_P(Values, NearestDistance,
                         ::testing::Values(DistanceCase{1000, "1000.000000"},
                                           DistanceCase{0, "0.000000"},
                                           DistanceCase{-2.5, "-2.500000"},
                                           DistanceCase{1e20, "100000000000000000000.000000"}));

// A host application may set a locale whose decimal point is a comma: the
// distance still goes out and comes back with a point.
TEST_F(EachSearch, NearestDistanceKeepsItsPointWhateverTheLocale) {
  kolvarin_test::ScopedCommaLocale locale;
  // The test depends on such a locale; without one it would pass while proving nothing.
  if (!locale.ok()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  caller_.nearest[0].Distance = 1.5;
  Push("GetNearestAddress", Items("<GetNearestAddressItem><FullAddress>x</FullAddress>"
                                  "<Distance>12.75</Distance><Tag>t</Tag>"
                                  "</GetNearestAddressItem>"));
  ASSERT_EQ(NVX_KPWS_GetNearestAddress(env(), param(), 1, caller_.nearest, info()), 0)
      << ReadLastError();
  // Formatting that followed the locale would send 1,500000 here.
  EXPECT_NE(SentBody().find("<Distance>1.500000</Distance>"), std::string::npos) << SentBody();
  // A conversion that followed the locale would stop at the point and give 12. Exact comparison
  // works because 12.75 has an exact binary form.
  EXPECT_EQ(caller_.nearest[0].Distance, 12.75);
}

// Trimming changes the caller's fields and leaves NULs up to the end of their 32 bytes, while
// escaping applies only to the text sent: the field still reads "35&658".
TEST_F(EachSearch, NearestTrimsAndEscapesTheCallersPosition) {
  FillText(caller_.nearest[0].SearchLon, "139.745");
  FillText(caller_.nearest[0].SearchLat, "35&658");
  Push("GetNearestAddress", "<Items></Items>");
  ASSERT_EQ(NVX_KPWS_GetNearestAddress(env(), param(), 1, caller_.nearest, info()), 0);
  EXPECT_NE(SentBody().find("<SearchLon>139.745</SearchLon><SearchLat>35&amp;658</SearchLat>"),
            std::string::npos)
      << SentBody();
  EXPECT_EQ(std::string(caller_.nearest[0].SearchLon, 32), "139.745" + std::string(32 - 7, '\0'));
  EXPECT_EQ(std::string(caller_.nearest[0].SearchLat, 32), "35&658" + std::string(32 - 6, '\0'));
}

// Two results, two records, and different children in each: the first has no AddressItem, the
// second has one and also an echoed SearchLon.
TEST_F(EachSearch, NearestReadsEachResultIntoItsRecord) {
  FillText(caller_.nearest[1].SearchLon, "135.5", '\0');
  FillText(caller_.nearest[1].SearchLat, "34.7", '\0');
  caller_.nearest[1].Distance = 5;
  // Taken before the call, because the first result has no AddressItem and the struct must then
  // keep these bytes.
  const std::string kept_address = Bytes(caller_.nearest[0].AddressItem);
  Push("GetNearestAddress",
       Items("<GetNearestAddressItem><FullAddress>東京都港区</FullAddress>"
             "<Distance>12.75</Distance><Tag>first</Tag></GetNearestAddressItem>"
             "<GetNearestAddressItem><SearchLon>1</SearchLon><FullAddress>大阪市</FullAddress>" +
             AddressXml("AddressItem", SampleAddress(2)) +
             "<Distance>3</Distance><Tag>second</Tag></GetNearestAddressItem>"));
  ASSERT_EQ(NVX_KPWS_GetNearestAddress(env(), param(), 2, caller_.nearest, info()), 0)
      << ReadLastError();
  const GetNearestAddressItem& a = caller_.nearest[0];
  const GetNearestAddressItem& b = caller_.nearest[1];
  EXPECT_EQ(TextOf(a.FullAddress), "東京都港区");
  EXPECT_EQ(a.Distance, 12.75);
  EXPECT_EQ(TextOf(a.Tag), "first");
  EXPECT_EQ(Bytes(a.AddressItem), kept_address) << "no AddressItem: the caller's stays";
  EXPECT_EQ(TextOf(a.SearchLon), "139.745");
  EXPECT_EQ(TextOf(b.FullAddress), "大阪市");
  EXPECT_EQ(b.Distance, 3.0);
  EXPECT_EQ(TextOf(b.Tag), "second");
  EXPECT_EQ(Describe(b.AddressItem), Describe(SampleAddress(2)));
  // The answer echoed "1" for this record; the caller's position is not replaced by it.
  EXPECT_EQ(TextOf(b.SearchLon), "135.5");
}

// ---------------------------------------------------------------------------
// Running out of memory while the request is built is a failure, never a
// success.  The search runs in a child process whose address space is
// limited; its array is half a million zero records in untouched pages.

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

struct OutOfMemoryCase {
  const char* op;
  int code;
  // Needed to size the mapping, since the test itself sees the items only as untyped memory.
  size_t item_size;
  // The array is a void pointer so that searches with different item types fit one signature; each
  // row casts it back to its own type.
  int (*call)(Environ*, AddressSearchParam*, void*, int, GeoInfo*);
};

void PrintTo(const OutOfMemoryCase& c, std::ostream* os) { *os << c.op; }

// The size of the address space in use, in bytes.
size_t AddressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The number follows the 7 characters of "VmSize:" and is given in kB, hence the factor 1024.
    // The conversion skips the blanks before it and stops at the unit.
    if (line.rfind("VmSize:", 0) == 0) return std::stoul(line.substr(7)) * 1024;
  }
  return 0;
}

class AddressSearchOutOfMemory : public ::testing::TestWithParam<OutOfMemoryCase> {};

// The search runs in a forked child because the address space limit would otherwise stay in force
// for the remaining tests. The child sends back the return value and the last error through a
// pipe, as its memory is not shared with the parent.
TEST_P(AddressSearchOutOfMemory, ReturnsZeroWithTheSearchCode) {
  RefusingEndpoint refusing;  // nothing may reach a server
  Environ env = MakeEnviron(refusing.Url(), "caller", "uuid-c", "caller.host", 1);
  AddressSearchParam param = MakeSearchParam();
  GeoInfo info{};
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    int report[2] = {0, 0};
    // 524288 records, far more than can be written out as XML within the 32 MB left to the child.
    const int count = 1 << 19;
    // Mapped before the limit is set, so the array itself does not use up the allowance. The pages
    // read as zero and take no real memory until they are touched.
    void* items = mmap(nullptr, static_cast<size_t>(count) * GetParam().item_size,
                       PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    // Measured after the mapping, so the array is already included, and the search gets 32 MB on
    // top of what is in use. Only the soft limit is lowered.
    limit.rlim_cur = AddressSpaceInUse() + (32u << 20);
    if (items != MAP_FAILED && setrlimit(RLIMIT_AS, &limit) == 0) {
      report[0] = GetParam().call(&env, &param, items, count, &info);
      // Has to be read in the child, since the last error set there is not visible to the parent.
      report[1] = NVX_KPWS_LastErrorCode();
      if (write(fds[1], report, sizeof report) != sizeof report) _exit(2);
    }
    // Leaves without running exit handlers or the rest of the test program, which belong to the
    // parent. If the mapping or the limit failed, nothing was written and the parent notices the
    // missing report.
    _exit(0);
  }
  // The parent's copy of the write end must be closed, or a child that ended without a report
  // would never show as end of file and the wait below would last its full time.
  close(fds[1]);
  pollfd ready{fds[0], POLLIN, 0};
  int report[2] = {0, 0};
  ssize_t got = -1;
  // Waits at most 30 seconds. On a timeout the value stays -1, and if the child ended silently the
  // read returns 0; both count as no report.
  if (poll(&ready, 1, 30000) == 1) got = read(fds[0], report, sizeof report);
  // Must come before waitpid(), which would otherwise wait forever for a child that hangs. A child
  // that has already ended is not harmed by it.
  if (got != static_cast<ssize_t>(sizeof report)) kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(fds[0]);
  // Asserted only after the child has been collected and the pipe closed, because a failed
  // assertion leaves the test at once.
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof report)) << "the search gave no report";
  EXPECT_EQ(report[1], GetParam().code) << "the search did not run out of memory";
  // Lack of memory returns 0 like success; the code tells the two apart, as
  // for every search.
  EXPECT_EQ(report[0], 0);
}

// These are the five searches that send a list of items. The Enum searches only receive an array,
// so a large one would not make their request any bigger.
INSTANTIATE_TEST_SUITE_P(
    ArraySearches, AddressSearchOutOfMemory,
    ::testing::Values(
        OutOfMemoryCase{"SearchAddress", 2500, sizeof(SearchAddressItem),
                        [](Environ* e, AddressSearchParam* p, void* items, int n, GeoInfo* i) {
                          return NVX_KPWS_SearchAddress(e, p, 0, n,
                                                        static_cast<SearchAddressItem*>(items), i);
                        }},
        OutOfMemoryCase{"CreateFullAddressByCode", 2502, sizeof(CreateFullAddressByCodeItem),
                        [](Environ* e, AddressSearchParam* p, void* items, int n, GeoInfo* i) {
                          return NVX_KPWS_CreateFullAddressByCd(
                              e, p, n, static_cast<CreateFullAddressByCodeItem*>(items), i);
                        }},
        OutOfMemoryCase{"SearchAddressCode", 2501, sizeof(SearchAddressCodeItem),
                        [](Environ* e, AddressSearchParam* p, void* items, int n, GeoInfo* i) {
                          return NVX_KPWS_SearchAddressCd(
                              e, p, n, static_cast<SearchAddressCodeItem*>(items), i);
                        }},
        OutOfMemoryCase{"GetNearestAddress", 2506, sizeof(GetNearestAddressItem),
                        [](Environ* e, AddressSearchParam* p, void* items, int n, GeoInfo* i) {
                          return NVX_KPWS_GetNearestAddress(
                              e, p, n, static_cast<GetNearestAddressItem*>(items), i);
                        }},
        OutOfMemoryCase{"SearchZip", 2507, sizeof(SearchZipItem),
                        [](Environ* e, AddressSearchParam* p, void* items, int n, GeoInfo* i) {
                          return NVX_KPWS_SearchZip(e, p, n, static_cast<SearchZipItem*>(items), i);
                        }}),
    [](const ::testing::TestParamInfo<OutOfMemoryCase>& info) {
      return std::string(info.param.op);
    });

#endif  // no sanitizer

}  // namespace
