/*
 * Describes the library's C records as data, so that one reader and one printer serve them all. A
 * TypeOf overload lists the fields of its record with name, kind, offset and width; Read uses such
 * a field to pull a value out of the raw bytes. RowOf in the output header joins the two: it asks
 * TypeOf for the list and calls Read once per field. The order of a list is therefore the order of
 * table columns, JSON keys and help text.
 */
#include "records.h"

#include <cstring>

#include "text.h"

namespace kolvarin_cli {

// `record` must point to the very type that `field` was described for: the offset is added to the
// address and nothing checks the match.
Value Read(const Field& field, const void* record) {
  const char* at = static_cast<const char*>(record) + field.offset;
  switch (field.kind) {
    case Field::Kind::kText:
      // Text leaves code page 932 here, so tables and JSON work on UTF-8 alone.
      return Utf8FromCp932(FieldText(at, field.width));
    case Field::Kind::kInt32: {
      int32_t v;
      // Copies the bytes instead of casting the pointer, which would need the address to be
      // aligned for the type and break the aliasing rules.
      std::memcpy(&v, at, sizeof v);
      return static_cast<long long>(v);
    }
    case Field::Kind::kInt16: {
      int16_t v;
      std::memcpy(&v, at, sizeof v);
      // Both integer widths widen to long long, so a Value has a single integer kind and keeps the
      // sign: -1 in 16 bits stays -1.
      return static_cast<long long>(v);
    }
    case Field::Kind::kReal: {
      double v;
      std::memcpy(&v, at, sizeof v);
      return v;
    }
  }
  // Reached for a kind that has no case above; a new kind needs its own case or its fields come
  // out as a default Value.
  return Value();
}

// Makes the fields of a record inside another one readable from the outer record: with the inner
// record at offset 64, its field at 8 moves to 72. It works on a copy, so the inner type's own
// description stays as it is. The group is overwritten, so one level of nesting is kept, not two.
std::vector<Field> Embedded(const std::string& group, std::size_t offset, const RecordType& inner) {
  std::vector<Field> fields = inner.fields;
  for (Field& f : fields) {
    f.offset += offset;
    f.group = group;
  }
  return fields;
}

// Shortens the lists below; it is undefined again after the last of them.
#define F(R, member) KOLVARIN_CLI_FIELD(R, member)

// The pointer picks the overload and is not read, so a null one will do. The description is built
// at the first call and stays at one address, which the printers rely on when they compare types;
// returning a fresh object would break them.
const RecordType& TypeOf(const Environ*) {
  static const RecordType type{"Environ",
                               {F(Environ, UserID), F(Environ, UUID), F(Environ, HWUID),
                                F(Environ, WSURL), F(Environ, Host), F(Environ, Port)}};
  return type;
}

// These fields have no group, so names such as CalcRoute_RouteKind and CalcArea_Range become keys
// of the record itself, not of inner objects.
const RecordType& TypeOf(const Param*) {
  static const RecordType type{
      "Param",
      {F(Param, Datum), F(Param, CoordinateFormat), F(Param, CalcKind), F(Param, NotUseHiway),
       F(Param, LocsOutput), F(Param, PntsOutput), F(Param, RnsOutput), F(Param, TrdsOutput),
       F(Param, CalcRoute_HighwayOutput), F(Param, CalcRoute_TollOutput),
       F(Param, CalcRoute_RouteKind), F(Param, CalcArea_StartNode), F(Param, CalcArea_StartLon),
       F(Param, CalcArea_StartLat), F(Param, CalcArea_AreaKind), F(Param, CalcArea_Range),
       F(Param, CalcArea_PolygonLevel), F(Param, CalcArea_AreaDirection)}};
  return type;
}

// Each field carries its own offset, so the list may be reordered to change the output without
// touching the record.
const RecordType& TypeOf(const Loc*) {
  static const RecordType type{
      "Loc",
      {F(Loc, Node), F(Loc, Lon), F(Loc, Lat), F(Loc, Time), F(Loc, DSec), F(Loc, Dist),
       F(Loc, HighwayTime), F(Loc, HighwayDSec), F(Loc, HighwayDist), F(Loc, Toll_SS),
       F(Loc, Toll_S), F(Loc, Toll_M), F(Loc, Toll_L), F(Loc, Toll_LL), F(Loc, Tag)}};
  return type;
}

const RecordType& TypeOf(const Pnt*) {
  static const RecordType type{"Pnt", {F(Pnt, Lon), F(Pnt, Lat)}};
  return type;
}

const RecordType& TypeOf(const Rn*) {
  static const RecordType type{
      "Rn",
      {F(Rn, LocFlag), F(Rn, LinkFlag), F(Rn, NLCode), F(Rn, Name), F(Rn, Time), F(Rn, DSec),
       F(Rn, Dist), F(Rn, ICType), F(Rn, Toll_SS), F(Rn, Toll_S), F(Rn, Toll_M), F(Rn, Toll_L),
       F(Rn, Toll_LL), F(Rn, Lon), F(Rn, Lat)}};
  return type;
}

const RecordType& TypeOf(const Trd*) {
  static const RecordType type{
      "Trd",
      {F(Trd, InRdName), F(Trd, InICName), F(Trd, OutRdName), F(Trd, OutICName), F(Trd, Toll_SS),
       F(Trd, Toll_S), F(Trd, Toll_M), F(Trd, Toll_L), F(Trd, Toll_LL), F(Trd, Dist)}};
  return type;
}

// The record may be absent: ReadPresent then gives nothing, and a section without a row prints as
// "none" or JSON null.
const RecordType& TypeOf(const NWInfo*) {
  static const RecordType type{
      "NWInfo",
      {F(NWInfo, Folder), F(NWInfo, Note), F(NWInfo, IsDetailExist), F(NWInfo, IsTollExist),
       F(NWInfo, NWID), F(NWInfo, NWID_WithoutSpeed)}};
  return type;
}

// From Node to Tag the names are those of Loc, but they are members of GeoLoc itself and stay
// flat. A field added to the list of Loc does not appear here by itself.
const RecordType& TypeOf(const GeoLoc*) {
  static const RecordType type{
      "GeoLoc",
      {F(GeoLoc, SearchString), F(GeoLoc, GeoLevel),    F(GeoLoc, AddrCode),    F(GeoLoc, Address),
       F(GeoLoc, RestAddress),  F(GeoLoc, ZipCode),     F(GeoLoc, Node),        F(GeoLoc, Lon),
       F(GeoLoc, Lat),          F(GeoLoc, Time),        F(GeoLoc, DSec),        F(GeoLoc, Dist),
       F(GeoLoc, HighwayTime),  F(GeoLoc, HighwayDSec), F(GeoLoc, HighwayDist), F(GeoLoc, Toll_SS),
       F(GeoLoc, Toll_S),       F(GeoLoc, Toll_M),      F(GeoLoc, Toll_L),      F(GeoLoc, Toll_LL),
       F(GeoLoc, Tag)}};
  return type;
}

// The alias U only keeps the lines short; the output shows the names of the members.
const RecordType& TypeOf(const UserInformation*) {
  using U = UserInformation;
  static const RecordType type{
      "UserInformation",
      {F(U, MemberKind),       F(U, ExpiryDate),          F(U, CalcInterval),
       F(U, CalcRouteMaxLocs), F(U, CalcOptRouteMaxLocs), F(U, CalcAreaMaxTime),
       F(U, CalcAreaMaxDist),  F(U, CalcAreaMaxLocs),     F(U, GeoMaxAddressLevel),
       F(U, GeoInterval),      F(U, GeoEnumInterval),     F(U, GeoMaxLocs),
       F(U, CalcCount),        F(U, MaxCalcCount),        F(U, GeoCount),
       F(U, MaxGeoCount),      F(U, Expand_I32_1),        F(U, Expand_I32_2),
       F(U, Expand_I32_3),     F(U, Expand_I32_4),        F(U, Expand_Str_1),
       F(U, Expand_Str_2),     F(U, Expand_Str_3),        F(U, Expand_Str_4)}};
  return type;
}

const RecordType& TypeOf(const GeoItem*) {
  static const RecordType type{
      "GeoItem",
      {F(GeoItem, SearchString), F(GeoItem, ResultLevel), F(GeoItem, UpperLevel),
       F(GeoItem, LowerLevel), F(GeoItem, ResultCode), F(GeoItem, ResultAddress),
       F(GeoItem, ResultRestAddress), F(GeoItem, ResultKana), F(GeoItem, ResultKataKana),
       F(GeoItem, ResultZip), F(GeoItem, Lon), F(GeoItem, Lat), F(GeoItem, Tag)}};
  return type;
}

// Like NWInfo, read through a getter that can report none.
const RecordType& TypeOf(const GeoInfo*) {
  static const RecordType type{"GeoInfo",
                               {F(GeoInfo, Folder), F(GeoInfo, Note), F(GeoInfo, GeoID)}};
  return type;
}

// This list is also spliced into SearchAddressCodeItem and GetNearestAddressItem, so a change here
// alters the output of all three.
const RecordType& TypeOf(const GeoAddressItem*) {
  using G = GeoAddressItem;
  static const RecordType type{
      "GeoAddressItem",
      {F(G, AddressLevel), F(G, UpperAddressLevel), F(G, LowerAddressLevel), F(G, AddressCode),
       F(G, Address), F(G, Kana), F(G, KataKana), F(G, Zip), F(G, Lon), F(G, Lat)}};
  return type;
}

const RecordType& TypeOf(const SearchAddressItem*) {
  using S = SearchAddressItem;
  static const RecordType type{
      "SearchAddressItem",
      {F(S, SearchAddress), F(S, AddressLevel), F(S, AddressCode), F(S, AnalyzedAddress),
       F(S, RestAddress), F(S, Lon), F(S, Lat), F(S, FullAddress), F(S, Tag)}};
  return type;
}

const RecordType& TypeOf(const CreateFullAddressByCodeItem*) {
  using C = CreateFullAddressByCodeItem;
  static const RecordType type{
      "CreateFullAddressByCodeItem",
      {F(C, SearchAddressCode), F(C, AddressLevel), F(C, AddressCode), F(C, FullAddress),
       F(C, PrefAddress), F(C, CityAddress), F(C, StreetAddress), F(C, BlockAddress),
       F(C, HouseAddress), F(C, OtherAddress), F(C, Tag)}};
  return type;
}

const RecordType& TypeOf(const SearchAddressCodeItem*) {
  using S = SearchAddressCodeItem;
  // A lambda builds the list because the embedded fields go in the middle. It still runs once, as
  // the initializer of a static: one field, the ten of GeoAddressItem, then Tag, 12 in all.
  static const RecordType type = [] {
    RecordType t{"SearchAddressCodeItem", {F(S, SearchAddressCode)}};
    // The embedded fields are added in one run, which DescribeShows needs to put them inside a
    // single pair of braces.
    for (Field& f : Embedded("AddressItem", offsetof(S, AddressItem), TypeOf<GeoAddressItem>())) {
      t.fields.push_back(f);
    }
    t.fields.push_back(F(S, Tag));
    return t;
  }();
  return type;
}

const RecordType& TypeOf(const GetNearestAddressItem*) {
  using G = GetNearestAddressItem;
  // Built like SearchAddressCodeItem: 3 fields, the 10 embedded ones and 2 more make 15. The
  // embedded Lon and Lat go under AddressItem in JSON, apart from SearchLon and SearchLat.
  static const RecordType type = [] {
    RecordType t{"GetNearestAddressItem", {F(G, SearchLon), F(G, SearchLat), F(G, FullAddress)}};
    for (Field& f : Embedded("AddressItem", offsetof(G, AddressItem), TypeOf<GeoAddressItem>())) {
      t.fields.push_back(f);
    }
    t.fields.push_back(F(G, Distance));
    t.fields.push_back(F(G, Tag));
    return t;
  }();
  return type;
}

const RecordType& TypeOf(const SearchZipItem*) {
  using S = SearchZipItem;
  static const RecordType type{"SearchZipItem",
                               {F(S, SearchZip), F(S, AddressCode), F(S, AddressLevel),
                                F(S, FullAddress), F(S, Lon), F(S, Lat), F(S, Tag)}};
  return type;
}

// Close to SearchZipItem, but with Zip in place of SearchZip and without a Tag; the two lists are
// kept separately.
const RecordType& TypeOf(const ZipItem*) {
  static const RecordType type{
      "ZipItem",
      {F(ZipItem, AddressLevel), F(ZipItem, AddressCode), F(ZipItem, FullAddress), F(ZipItem, Zip),
       F(ZipItem, Lon), F(ZipItem, Lat)}};
  return type;
}

#undef F

}  // namespace kolvarin_cli
