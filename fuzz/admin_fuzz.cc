// Fuzz target of discovery, account information and the service messages:
// the fuzzer's bytes are the answer to each of them, read by the library's
// own readers behind the public functions (fuzz/served_answer.h).  Each
// input starts from the same two identities.
//
// Besides memory errors (the sanitizers), it stops when
//  - more than 100 usable networks are counted, the count disagrees with
//    NVX_RVWS_GetUsableNWInfo, or a network breaks the text rule (at most
//    W-2 bytes, code page 932, never half a double-byte character);
//  - a call reports failure without its own code, or success with one;
//  - discovery changes the other service's identity, or leaves an identity
//    that breaks the text rule;
//  - the account record is changed on failure, or has its reserved bytes
//    or anything around it changed;
//  - a message is written on failure, beyond its 512 bytes, or holds more
//    than 510 bytes of text.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/api_support.h"
#include "fuzz/served_answer.h"
#include "kolvarin.h"

namespace {

using namespace kolvarin::fuzz;

constexpr unsigned char kUnwritten = 0x7F;

void Reset() {
  Environ env = SampleEnviron("fuzz-admin");
  FUZZ_CHECK(NVX_RVWS_SetEnviron(&env) == 1);
}

// Returns the first usable network, or a plain one when none was counted.
NWInfo CountNetworks() {
  StoreSentinelError();
  int count = NVX_RVWS_GetUsableNWInfosCount();
  FUZZ_CHECK(count >= 0 && count <= 100);
  FUZZ_CHECK(LastCode() == (count > 0 ? kSentinelCode : NVX_ERR_USABLE_NWINFOS_COUNT));
  Guarded<NWInfo> out(1, 0x5A);
  std::vector<NWInfo> networks;
  for (int i = 0; i < count; ++i) {
    FUZZ_CHECK(NVX_RVWS_GetUsableNWInfo(out.data(), i) == 1);
    CheckCopiedOut(out[0]);
    networks.push_back(out[0]);
  }
  std::vector<unsigned char> before = out.Snapshot();
  FUZZ_CHECK(NVX_RVWS_GetUsableNWInfo(out.data(), count) == 0);
  FUZZ_CHECK(NVX_RVWS_GetUsableNWInfo(out.data(), -1) == 0);
  FUZZ_CHECK(NVX_RVWS_GetUsableNWInfo(nullptr, 0) == 0);
  FUZZ_CHECK(out.Unchanged(before, 0));
  out.CheckGuards("usable network");
  if (!networks.empty()) return networks.front();
  NWInfo plain{};
  Put(plain.Folder, "NW");
  Put(plain.NWID, "{0001}");
  Put(plain.NWID_WithoutSpeed, "{0002}");
  plain.IsDetailExist = 1;
  return plain;
}

void DiscoverServers(NWInfo network) {
  Reset();
  Environ geo_identity = GetChecked(NVX_RVWS_GetGeoEnviron, "geocoding identity");
  StoreSentinelError();
  int found = NVX_RVWS_GetUsableRVServer(&network);
  FUZZ_CHECK(found == 0 || found == 1);
  FUZZ_CHECK(LastCode() == (found == 1 ? kSentinelCode : NVX_ERR_USABLE_RV_SERVER));
  GetChecked(NVX_RVWS_GetEnviron, "discovered distance identity");
  FUZZ_CHECK(SameBytes(GetChecked(NVX_RVWS_GetGeoEnviron, "geocoding identity"), geo_identity));

  Reset();
  Environ identity = GetChecked(NVX_RVWS_GetEnviron, "distance identity");
  StoreSentinelError();
  found = NVX_RVWS_GetUsableGeoServer();
  FUZZ_CHECK(found == 0 || found == 1);
  FUZZ_CHECK(LastCode() == (found == 1 ? kSentinelCode : NVX_ERR_USABLE_GEO_SERVER));
  GetChecked(NVX_RVWS_GetGeoEnviron, "discovered geocoding identity");
  FUZZ_CHECK(SameBytes(GetChecked(NVX_RVWS_GetEnviron, "distance identity"), identity));
}

// The account record: written whole from the answer, or not at all; its
// reserved bytes keep what the caller had there.
void ReadAccount() {
  Guarded<UserInformation> out(1, kUnwritten);
  std::vector<unsigned char> before = out.Snapshot();
  StoreSentinelError();
  int read = NVX_RVWS_GetUserInformation(out.data());
  FUZZ_CHECK(read == 0 || read == 1);
  FUZZ_CHECK(LastCode() == (read == 1 ? kSentinelCode : NVX_ERR_USER_INFORMATION));
  out.CheckGuards("account");
  for (std::size_t b = 0; b < sizeof out[0].Reserved; ++b) {
    FUZZ_CHECK(static_cast<unsigned char>(out[0].Reserved[b]) == kUnwritten);
  }
  if (read == 0) {
    FUZZ_CHECK(out.Unchanged(before, 0));
  } else if (!out.Unchanged(before, 0)) {
    CheckTexts(out[0]);
  }
}

void ReadMessage(int (*get)(int number, char* out), int failed, const char* context) {
  Guarded<char> out(512, kUnwritten);
  std::vector<unsigned char> before = out.Snapshot();
  StoreSentinelError();
  int read = get(7, out.data());
  FUZZ_CHECK_IN(read == 0 || read == 1, context);
  FUZZ_CHECK_IN(LastCode() == (read == 1 ? kSentinelCode : failed), context);
  out.CheckGuards(context);
  if (read == 1) {
    CheckText(out.data(), 512, context);
  } else {
    for (std::size_t i = 0; i < out.size(); ++i) FUZZ_CHECK_IN(out.Unchanged(before, i), context);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  AnswerBoxesWithOk();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ServeAnswer(data, size);
  Reset();
  NWInfo network = CountNetworks();
  DiscoverServers(network);
  Reset();
  ReadAccount();
  ReadMessage(NVX_RVWS_GetRVWSMessage, NVX_ERR_RVWS_MESSAGE, "distance message");
  ReadMessage(NVX_KPWS_GetKPWSMessage, NVX_ERR_KPWS_MESSAGE, "geocoding message");
  return 0;
}
