// What is particular to the postal-code searches: the caller's code trimmed
// in place, the fields a result writes, and the enumeration's capacity.
// (What the nine searches share is in address_search_test.cc.)
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/geo_responses.h"
#include "support/soap_server.h"
#include "support/test_support.h"

namespace {

using kolvarin_test::Bytes;
using kolvarin_test::Failure;
using kolvarin_test::FillText;
using kolvarin_test::ReadLastError;
using kolvarin_test::SetText;
using kolvarin_test::SoapReply;
using kolvarin_test::SoapServer;
using namespace kolvarin_test::geo;

// The index ends up as the last digit of each text and is added to 4 for the level: ZipXml(1)
// gives level 5, code 13103001 and Zip 1050011. Values from 0 to 9 keep the Zip at seven digits.
std::string ZipXml(int i) {
  std::string n = std::to_string(i);
  return "<ZipItem>" + Element("AddressLevel", std::to_string(4 + i)) +
         Element("AddressCode", "1310300" + n) + Element("FullAddress", "東京都港区芝公園" + n) +
         Element("Zip", "105001" + n) + Element("Lon", "139.74" + n) + Element("Lat", "35.65" + n) +
         "</ZipItem>";
}

class ZipSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    BoundWaits();
    env_ = MakeEnviron(server_.Url("/KPWS/Service.asmx"), "caller", "uuid-c", "caller.host", 8443);
    param_ = MakeSearchParam();
    // The records start out as non-zero letters, so a byte the library writes, even a terminating
    // NUL, differs from what was there before.
    std::memset(&info_, 'g', sizeof info_);
    std::memset(items_, 'z', sizeof items_);
    std::memset(zips_, 'z', sizeof zips_);
  }
  // Queues an answer whose result is "0". It has to be called before the search that is to receive
  // it.
  void Push(const std::string& op, const std::string& rest) {
    server_.Push(SoapReply(SearchAnswer(op, "0", rest)));
  }

  SoapServer server_;
  Environ env_{};
  AddressSearchParam param_{};
  GeoInfo info_;
  SearchZipItem items_[2];
  // Two more than the capacity of 5 the tests pass, so a write past that capacity lands in memory
  // the tests can compare.
  ZipItem zips_[7];
};

TEST_F(ZipSearch, SearchZipTrimsTheCallersCodeInPlace) {
  FillText(items_[0].SearchZip, "1050011");
  items_[0].AddressLevel = 6;
  Push("SearchZip", "<Items></Items>");
  ASSERT_EQ(NVX_KPWS_SearchZip(&env_, &param_, 1, items_, &info_), 0) << ReadLastError();
  ASSERT_EQ(server_.RequestCount(), 1u);
  EXPECT_NE(server_.Body(0).find("<Items><SearchZipItem><SearchZip>1050011</SearchZip>"
                                 "<AddressLevel>6</AddressLevel>"),
            std::string::npos)
      << server_.Body(0);
  // The field is compared over its full 16 bytes, 7 digits and 9 NULs. Read as a C string, it
  // would hide leftovers behind the first NUL.
  EXPECT_EQ(std::string(items_[0].SearchZip, 16), "1050011" + std::string(9, '\0'));
}

TEST_F(ZipSearch, SearchZipWritesEveryResultField) {
  SetText(items_[0].SearchZip, "1050011");
  items_[0].AddressLevel = 6;
  // The answer's code and level both differ from the caller's 1050011 and 6, which shows that the
  // level is taken over and the code is not.
  Push("SearchZip",
       "<Items><SearchZipItem><SearchZip>9999999</SearchZip><AddressLevel>7</AddressLevel>"
       "<AddressCode>13103001</AddressCode><FullAddress>東京都港区芝公園</FullAddress>"
       "<Lon>139.745</Lon><Lat>35.658</Lat><Tag>answer-tag</Tag></SearchZipItem></Items>");
  // The call is given a count of 1, so the second record must come back byte for byte as SetUp
  // filled it.
  const std::string guard = Bytes(items_[1]);
  ASSERT_EQ(NVX_KPWS_SearchZip(&env_, &param_, 1, items_, &info_), 0) << ReadLastError();
  const SearchZipItem& r = items_[0];
  EXPECT_EQ(TextOf(r.SearchZip), "1050011") << "the caller's code was replaced";
  EXPECT_EQ(r.AddressLevel, 7);
  EXPECT_EQ(TextOf(r.AddressCode), "13103001");
  EXPECT_EQ(TextOf(r.FullAddress), "東京都港区芝公園");
  EXPECT_EQ(TextOf(r.Lon), "139.745");
  EXPECT_EQ(TextOf(r.Lat), "35.658");
  EXPECT_EQ(TextOf(r.Tag), "answer-tag");
  EXPECT_EQ(Bytes(items_[1]), guard);
}

TEST_F(ZipSearch, CountAddressByZipSendsTheCodeAndReadsTheCount) {
  Push("CountAddressByZip", "<Count>7</Count>");
  int count = -1;
  // The ampersand shows that the code is escaped on its way into the XML.
  ASSERT_EQ(NVX_KPWS_CountAddressByZip(&env_, &param_, "105&0011", &count, &info_), 0);
  EXPECT_EQ(count, 7);
  ASSERT_EQ(server_.RequestCount(), 1u);
  // The Count element is sent as 0 although the caller's variable holds -1, so the caller's value
  // does not reach the request.
  EXPECT_NE(server_.Body(0).find(std::string(kSearchParamXml) +
                                 "<SearchZip>105&amp;0011</SearchZip><Count>0</Count><GeoInfo/>"),
            std::string::npos)
      << server_.Body(0);
}

TEST_F(ZipSearch, EnumAddressByZipTooSmallArrayGivesTheNeededCountAndWritesNothing) {
  std::string answer;
  // Seven addresses against a capacity of 5: the call fails with 2510 and reports 7, the size to
  // come back with.
  for (int i = 0; i < 7; ++i) answer += ZipXml(i);
  // The answer carries geocoding data as well, so an unchanged info_ shows that this output is
  // held back along with the records.
  Push("EnumAddressByZip", Element("Items", answer) + GeoInfoXml("F", "N", "G"));
  const std::string before = Bytes(zips_);
  const std::string info_before = Bytes(info_);
  int count = -1;
  EXPECT_EQ(NVX_KPWS_EnumAddressByZip(&env_, &param_, "1050011", 5, zips_, &count, &info_), 2510);
  EXPECT_EQ(ReadLastError(), Failure(2510, "EnumAddressByZipで引数GeoAddressItem数が足りません"));
  EXPECT_EQ(count, 7);
  EXPECT_EQ(Bytes(zips_), before);
  EXPECT_EQ(Bytes(info_), info_before);
}

TEST_F(ZipSearch, EnumAddressByZipFillsOneRecordPerAddress) {
  Push("EnumAddressByZip", Element("Items", ZipXml(1) + ZipXml(2)));
  // Covers records 2 to 6: those within the capacity but beyond the answer, and the two past the
  // capacity.
  const std::string rest = Bytes(zips_).substr(2 * sizeof(ZipItem));
  int count = -1;
  ASSERT_EQ(NVX_KPWS_EnumAddressByZip(&env_, &param_, "1050011", 5, zips_, &count, &info_), 0)
      << ReadLastError();
  EXPECT_EQ(count, 2);
  for (int i = 0; i < 2; ++i) {
    const ZipItem& z = zips_[i];
    std::string n = std::to_string(i + 1);
    // Record i comes from ZipXml(i + 1), hence level 4 + (i + 1) = 5 + i.
    EXPECT_EQ(z.AddressLevel, 5 + i) << "record " << i;
    EXPECT_EQ(TextOf(z.AddressCode), "1310300" + n);
    EXPECT_EQ(TextOf(z.FullAddress), "東京都港区芝公園" + n);
    EXPECT_EQ(TextOf(z.Zip), "105001" + n);
    EXPECT_EQ(TextOf(z.Lon), "139.74" + n);
    EXPECT_EQ(TextOf(z.Lat), "35.65" + n);
  }
  EXPECT_EQ(Bytes(zips_).substr(2 * sizeof(ZipItem)), rest) << "records beyond the answer";
}

}  // namespace
