/*
 * Maps a service and a SOAP name to the function that answers the call, and result codes to
 * message texts. A request is resolved by FindOperation, which scans the table from Operations and
 * hands back a row; the caller then uses the row's run pointer and its reporting and counting
 * columns. ServiceMessage is independent of that table and searches its own list. Both tables are
 * fixed, so lookups share no changing state.
 */
#include "sim/operations.h"

#include "sim/handlers.h"

namespace kolvarin::sim {

// The table is a function-local static: it is built on the first call, with thread-safe
// initialisation, and pointers to its rows stay valid afterwards.
const std::vector<Operation>& Operations() {
  using S = Service;
  using R = ResultStyle;
  using C = Counter;
  // Handlers that need an extra argument are wrapped in lambdas. These must stay free of captures,
  // since run is a plain function pointer. A new operation needs one row here; names may repeat
  // across services, but within one service only the first match would be found.
  static const std::vector<Operation> table = {
      // Administration.
      {S::kRvadmin, "GetUsableNWInfos", R::kTrue, C::kNone, nullptr, RunUsableNetworks},
      {S::kRvadmin, "GetUsableRVServer", R::kTrue, C::kNone, nullptr,
       [](Call& c) { return RunUsableServer(c, S::kRvws); }},
      {S::kRvadmin, "GetUsableGeoServer", R::kTrue, C::kNone, nullptr,
       [](Call& c) { return RunUsableServer(c, S::kKpws); }},
      {S::kRvadmin, "GetUserInformation2", R::kTrue, C::kNone, nullptr, RunUserInformation},
      // Distance.
      {S::kRvws, "InvokeService", R::kTrue, C::kCalculation, "DistCalc", RunDistanceCommand},
      {S::kRvws, "CalcRoute", R::kCode, C::kCalculation, nullptr, RunRoute},
      {S::kRvws, "CalcOptRoute", R::kCode, C::kCalculation, nullptr, RunOptimisedRoute},
      {S::kRvws, "CalcStraightLine", R::kCode, C::kCalculation, nullptr, RunStraightLine},
      {S::kRvws, "CalcArea", R::kCode, C::kCalculation, nullptr,
       [](Call& c) { return RunArea(c, kArea); }},
      {S::kRvws, "CalcArea2", R::kCode, C::kCalculation, nullptr,
       [](Call& c) { return RunArea(c, kArea2); }},
      {S::kRvws, "CalcArea3", R::kCode, C::kCalculation, nullptr,
       [](Call& c) { return RunArea(c, kArea3); }},
      {S::kRvws, "CalcOneWay", R::kCode, C::kCalculation, nullptr,
       [](Call& c) { return RunOneWay(c, kOneWay); }},
      {S::kRvws, "CalcOneWay2", R::kCode, C::kCalculation, nullptr,
       [](Call& c) { return RunOneWay(c, kOneWay2); }},
      {S::kRvws, "CalcOneWay3", R::kCode, C::kCalculation, nullptr,
       [](Call& c) { return RunOneWay(c, kOneWay3); }},
      {S::kRvws, "CalcOneWay4", R::kCode, C::kCalculation, nullptr,
       [](Call& c) { return RunOneWay(c, kOneWay4); }},
      {S::kRvws, "GetRVWSMessage", R::kText, C::kNone, nullptr,
       [](Call& c) { return RunMessage(c, S::kRvws); }},
      // Geocoding.
      {S::kKpws, "InvokeService", R::kTrue, C::kGeocoding, "KPWSGeoCommand", RunGeoCommand},
      {S::kKpws, "SearchAddress", R::kCode, C::kGeocoding, nullptr, RunSearchAddress},
      {S::kKpws, "CreateFullAddressByCode", R::kCode, C::kGeocoding, nullptr, RunCreateFullAddress},
      {S::kKpws, "SearchAddressCode", R::kCode, C::kGeocoding, nullptr, RunSearchAddressCode},
      {S::kKpws, "CountLowerAddressByCode", R::kCode, C::kGeocoding, nullptr,
       [](Call& c) { return RunLowerAddresses(c, false); }},
      {S::kKpws, "EnumLowerAddressByCode", R::kCode, C::kGeocoding, nullptr,
       [](Call& c) { return RunLowerAddresses(c, true); }},
      {S::kKpws, "GetNearestAddress", R::kCode, C::kGeocoding, nullptr, RunNearestAddress},
      {S::kKpws, "SearchZip", R::kCode, C::kGeocoding, nullptr, RunSearchZip},
      {S::kKpws, "CountAddressByZip", R::kCode, C::kGeocoding, nullptr,
       [](Call& c) { return RunAddressesByZip(c, false); }},
      {S::kKpws, "EnumAddressByZip", R::kCode, C::kGeocoding, nullptr,
       [](Call& c) { return RunAddressesByZip(c, true); }},
      {S::kKpws, "GetKPWSMessage", R::kText, C::kNone, nullptr,
       [](Call& c) { return RunMessage(c, S::kKpws); }},
  };
  return table;
}

const Operation* FindOperation(Service service, std::string_view name) {
  for (const Operation& op : Operations()) {
    // Both parts of the key are needed: InvokeService exists for distance and for geocoding, with
    // different handlers. The name must match exactly, including case.
    if (op.service == service && name == op.name) return &op;
  }
  return nullptr;
}

std::string ServiceMessage(Service service, int number) {
  // Each entry serves both services, so a text that does not depend on the service is written
  // once.
  struct Message {
    int number;
    const char* distance;   // the distance service's text
    const char* geocoding;  // the geocoding service's, when it differs
  };
  // A null second text means that geocoding shares the first. Numbers from 100 up are notices
  // rather than result codes; they can be asked for in the same way.
  static constexpr Message kMessages[] = {
      {kOk, "正常に終了しました。", nullptr},
      {kMalformed, "要求の内容が正しくありません。", nullptr},
      {kTooFewLocations, "地点の数が足りません。", "検索項目がありません。"},
      {kUnplaced, "地点を道路網上に特定できません。", "住所を特定できません。"},
      {kTooMany, "地点の数が上限を超えています。", "検索項目の数が上限を超えています。"},
      {kBadRange, "範囲の指定が正しくありません。", nullptr},
      {kTooManyPoints, "形状点の数が上限を超えています。", nullptr},
      {kUnknownCommand, "指定されたコマンドは使用できません。", nullptr},
      {kUnknownNetwork, "指定された道路網は使用できません。", nullptr},
      {kInternal, "サーバ内部でエラーが発生しました。", nullptr},
      {100, "このサービスはシミュレータです。計算結果は実在の道路網によるものではありません。",
       "このサービスはシミュレータです。住所辞書は都道府県と主な市区のみを収録しています。"},
      {101, "サービスは通常どおり稼働しています。", nullptr},
  };
  for (const Message& m : kMessages) {
    if (m.number != number) continue;
    // Number 2 gives the text about search items for kKpws and the one about locations otherwise.
    // Number 1 has no geocoding text, so both services get the same sentence.
    return service == Service::kKpws && m.geocoding != nullptr ? m.geocoding : m.distance;
  }
  // An unknown number is not an error to the caller: it gets a sentence that names the number, so
  // the result is never empty.
  return "メッセージ番号" + std::to_string(number) + "はありません。";
}

}  // namespace kolvarin::sim
