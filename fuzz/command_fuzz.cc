// Fuzz target of the generic commands: the fuzzer's bytes are the answer to
// NVX_RVWS_Invoke and NVX_RVWS_GeoInvoke, read by the library's own readers
// behind the public functions (fuzz/served_answer.h).  Each input starts
// from the same identity, parameters and lists.
//
// Besides memory errors (the sanitizers), it stops when
//  - a command returns other than 1, or 0 with its own code stored (a
//    success must leave the last error alone);
//  - the message buffer is written beyond its 256 bytes, or holds other
//    than a terminated text of at most 254 bytes once written;
//  - a list's count disagrees with its Get functions, an array of exactly
//    count records is overrun, a record copied out breaks the text rule
//    (at most W-2 bytes, code page 932, never half a double-byte character)
//    or has non-zero reserved bytes;
//  - the item table holds more than 10000 items;
//  - a command changes what it must not: the identities, the other
//    service's lists.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/api_support.h"
#include "fuzz/served_answer.h"
#include "kolvarin.h"

namespace {

using namespace kolvarin::fuzz;

constexpr unsigned char kUnwritten = 0x7F;

void Reset() {
  Environ env = SampleEnviron("fuzz-command");
  FUZZ_CHECK(NVX_RVWS_SetEnviron(&env) == 1);
  Param param{};
  param.Datum = 1;
  param.CalcKind = 3;
  Put(param.CalcArea_StartNode, "start");
  FUZZ_CHECK(NVX_RVWS_SetParam(&param) == 1);
  Loc locs[3] = {SampleLoc(1), SampleLoc(2), SampleLoc(3)};
  FUZZ_CHECK(NVX_RVWS_SetLocs(locs, 3) == 1);
  GeoLoc geo_locs[2] = {SampleGeoLoc(1), SampleGeoLoc(2)};
  FUZZ_CHECK(NVX_RVWS_SetGeoLocs(geo_locs, 2) == 1);
  GeoParam geo_param{};
  geo_param.AddressLevel = 5;
  Put(geo_param.SearchEnumString, "enum");
  FUZZ_CHECK(NVX_RVWS_SetGeoParam(&geo_param) == 1);
  NVX_RVWS_ClearGeoItems();
  for (int id : {1, 2}) {
    GeoItem item = SampleGeoItem(id);
    FUZZ_CHECK(NVX_RVWS_AddGeoItem(&item) == id);
  }
}

// The message buffer after a command: untouched, or a terminated text
// within 254 bytes.  True when written.
bool CheckMessage(Guarded<char>& message, const char* context) {
  message.CheckGuards(context);
  bool written = false;
  for (std::size_t i = 0; i < message.size(); ++i) written |= message[i] != char{kUnwritten};
  if (written) CheckText(message.data(), message.size(), context);
  return written;
}

// What a command may change of the distance side: the locations and the
// results, never the identity.  The parameters are read back as copied out.
void CheckDistanceSide(const Environ& identity) {
  ReadBack(kLocs);
  ReadBack(kPnts);
  ReadBack(kRns);
  ReadBack(kTrds);
  FUZZ_CHECK(SameBytes(GetChecked(NVX_RVWS_GetEnviron, "distance identity"), identity));
  GetChecked(NVX_RVWS_GetParam, "parameters");
  Guarded<NWInfo> network(1, 0x5A);
  if (NVX_RVWS_GetNWInfo(network.data()) == 1) {
    CheckCopiedOut(network[0]);
    FUZZ_CHECK(network[0].Folder[0] != '\0');
  }
  network.CheckGuards("network");
}

void CheckGeoSide(const Environ& identity) {
  ReadBack(kGeoItems, 10000);
  FUZZ_CHECK(SameBytes(GetChecked(NVX_RVWS_GetGeoEnviron, "geocoding identity"), identity));
  GetChecked(NVX_RVWS_GetGeoParam, "geocoding parameters");
  Guarded<GeoInfo> info(1, 0x5A);
  if (NVX_RVWS_GetGeoInfo(info.data()) == 1) {
    CheckCopiedOut(info[0]);
    FUZZ_CHECK(info[0].Folder[0] != '\0');
  }
  info.CheckGuards("data set");
}

void Invoke(const char* command, bool with_message, const Environ& identity) {
  std::vector<GeoLoc> geo_locs = ReadBack(kGeoLocs);
  std::vector<GeoItem> geo_items = ReadBack(kGeoItems);
  Guarded<char> message(256, kUnwritten);
  StoreSentinelError();
  int result = NVX_RVWS_Invoke(command, with_message ? message.data() : nullptr);
  FUZZ_CHECK_IN(result == 0 || result == 1, command);
  FUZZ_CHECK_IN(LastCode() == (result == 1 ? kSentinelCode : NVX_ERR_INVOKE), command);
  bool written = CheckMessage(message, command);
  FUZZ_CHECK_IN(with_message || !written, command);
  CheckDistanceSide(identity);
  // The geocoding lists are not the distance command's.
  FUZZ_CHECK_IN(SameRecords(ReadBack(kGeoLocs), geo_locs), command);
  FUZZ_CHECK_IN(SameRecords(ReadBack(kGeoItems), geo_items), command);
}

void GeoInvoke(const char* command, bool with_message, const Environ& identity) {
  std::vector<Loc> locs = ReadBack(kLocs);
  std::vector<GeoLoc> geo_locs = ReadBack(kGeoLocs);
  int pnts = NVX_RVWS_GetPntsCount();
  int rns = NVX_RVWS_GetRnsCount();
  int trds = NVX_RVWS_GetTrdsCount();
  Guarded<char> message(256, kUnwritten);
  StoreSentinelError();
  int result = NVX_RVWS_GeoInvoke(command, with_message ? message.data() : nullptr);
  FUZZ_CHECK_IN(result == 0 || result == 1, command);
  FUZZ_CHECK_IN(LastCode() == (result == 1 ? kSentinelCode : NVX_ERR_GEO_INVOKE), command);
  bool written = CheckMessage(message, command);
  // An answer without a message is unreadable: success has delivered one.
  FUZZ_CHECK_IN(with_message || !written, command);
  FUZZ_CHECK_IN(!with_message || result == 0 || written, command);
  CheckGeoSide(identity);
  // The distance lists and results are not the geocoding command's.
  FUZZ_CHECK_IN(SameRecords(ReadBack(kLocs), locs), command);
  FUZZ_CHECK_IN(SameRecords(ReadBack(kGeoLocs), geo_locs), command);
  FUZZ_CHECK_IN(NVX_RVWS_GetPntsCount() == pnts, command);
  FUZZ_CHECK_IN(NVX_RVWS_GetRnsCount() == rns, command);
  FUZZ_CHECK_IN(NVX_RVWS_GetTrdsCount() == trds, command);
}

// The table's bound of 10000 items lies beyond the sizes the fuzzer tries:
// one answer of 10001 readable items is served once, at the start.
void CheckItemBound() {
  std::string answer =
      "<soap:Envelope><soap:Body><InvokeServiceResponse><InvokeServiceResult>true"
      "</InvokeServiceResult><KPWSGeoCommand><ResultMessage>bound</ResultMessage><GeoItems>";
  const std::string item =
      "<GeoItem><SearchString>s</SearchString><ResultLevel>1</ResultLevel><UpperLevel/>"
      "<LowerLevel/><ResultCode/><ResultAddress/><ResultRestAddress/><ResultKana/>"
      "<ResultKataKana/><ResultZip/><Lon/><Lat/><Tag>t</Tag></GeoItem>";
  for (int i = 0; i < 10001; ++i) answer += item;
  answer += "</GeoItems></KPWSGeoCommand></InvokeServiceResponse></soap:Body></soap:Envelope>";
  ServeAnswer(reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size());
  Reset();
  FUZZ_CHECK(NVX_RVWS_GeoInvoke("SEARCHADDRESS", nullptr) == 1);
  FUZZ_CHECK(NVX_RVWS_GetGeoItemsCount() == 10000);
  ReadBack(kGeoItems, 10000);
  NVX_RVWS_ClearGeoItems();
  ServeAnswer(nullptr, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  AnswerBoxesWithOk();
  CheckItemBound();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ServeAnswer(data, size);
  Reset();
  Environ identity = GetChecked(NVX_RVWS_GetEnviron, "identity as set");
  // A distance command, then one that empties the locations first; a
  // geocoding search, then an enumeration that empties the items first.
  Invoke("CALCROUTE", true, identity);
  Invoke("ENUMNEARNODE", false, identity);
  GeoInvoke("SEARCHADDRESS", true, identity);
  GeoInvoke("ENUMADDRESS", false, identity);
  // A null command sends nothing.
  StoreSentinelError();
  FUZZ_CHECK(NVX_RVWS_GeoInvoke(nullptr, nullptr) == -1);
  FUZZ_CHECK(LastCode() == NVX_ERR_GEO_INVOKE);
  return 0;
}
