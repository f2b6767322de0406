// The table of every record of the interface, and the forms of the records
// whose request or answer elements differ from their table.
//
// A table lists the fields in layout order (Reserved areas are not fields).
// Unless a form says otherwise, a record is written into requests and read
// from answers as its table lists it: every field, by its own name, in table
// order.
#ifndef KOLVARIN_RECORDS_TABLES_H_
#define KOLVARIN_RECORDS_TABLES_H_

#include <iterator>

#include "kolvarin.h"
#include "records/record_table.h"

namespace kolvarin::records {

// ---------------------------------------------------------------------------
// Distance records.

inline constexpr Field kEnvironFields[] = {
    KOLVARIN_FIELD(Environ, UserID, kText), KOLVARIN_FIELD(Environ, UUID, kText),
    KOLVARIN_FIELD(Environ, HWUID, kText),  KOLVARIN_FIELD(Environ, WSURL, kText),
    KOLVARIN_FIELD(Environ, Host, kText),   KOLVARIN_FIELD(Environ, Port, kInt),
};
// The count comes from std::size and the size from sizeof, so adding a row above updates the count
// by itself. The size is taken from the struct and not from the sum of the widths, because
// reserved areas and alignment padding belong to the record but have no row. The variable must be
// called k plus the type's name, since KOLVARIN_TABLE_OF at the end of the file builds that name
// to find it.
inline constexpr RecordTable kEnviron{"Environ", kEnvironFields, std::size(kEnvironFields),
                                      sizeof(Environ)};

// Each row takes its element name from the member's own spelling, so renaming a member in the
// public struct also renames its XML element. The CalcRoute_ and CalcArea_ prefixes are therefore
// part of the element names. The start point lies flat here as three texts, where the CAParam
// family holds an inner record.
inline constexpr Field kParamFields[] = {
    KOLVARIN_FIELD(Param, Datum, kInt),
    KOLVARIN_FIELD(Param, CoordinateFormat, kInt),
    KOLVARIN_FIELD(Param, CalcKind, kInt),
    KOLVARIN_FIELD(Param, NotUseHiway, kInt),
    KOLVARIN_FIELD(Param, LocsOutput, kInt),
    KOLVARIN_FIELD(Param, PntsOutput, kInt),
    KOLVARIN_FIELD(Param, RnsOutput, kInt),
    KOLVARIN_FIELD(Param, TrdsOutput, kInt),
    KOLVARIN_FIELD(Param, CalcRoute_HighwayOutput, kInt),
    KOLVARIN_FIELD(Param, CalcRoute_TollOutput, kInt),
    KOLVARIN_FIELD(Param, CalcRoute_RouteKind, kInt),
    KOLVARIN_FIELD(Param, CalcArea_StartNode, kText),
    KOLVARIN_FIELD(Param, CalcArea_StartLon, kText),
    KOLVARIN_FIELD(Param, CalcArea_StartLat, kText),
    KOLVARIN_FIELD(Param, CalcArea_AreaKind, kInt),
    KOLVARIN_FIELD(Param, CalcArea_Range, kInt),
    KOLVARIN_FIELD(Param, CalcArea_PolygonLevel, kInt),
    KOLVARIN_FIELD(Param, CalcArea_AreaDirection, kInt),
};
// The first of three tables whose element name is "Param"; kGeoParam and kAddressSearchParam are
// the others. The element name therefore does not identify a record type, and a table has to be
// picked by type or by variable.
inline constexpr RecordTable kParam{"Param", kParamFields, std::size(kParamFields), sizeof(Param)};

// Node, Lon and Lat are texts and not numbers, so a coordinate keeps the characters it was given
// instead of going through a conversion. Tag has its own type because its limit differs from that
// of other texts: of its 128 bytes at most 126 are kept.
inline constexpr Field kLocFields[] = {
    KOLVARIN_FIELD(Loc, Node, kText),       KOLVARIN_FIELD(Loc, Lon, kText),
    KOLVARIN_FIELD(Loc, Lat, kText),        KOLVARIN_FIELD(Loc, Time, kInt),
    KOLVARIN_FIELD(Loc, DSec, kInt),        KOLVARIN_FIELD(Loc, Dist, kInt),
    KOLVARIN_FIELD(Loc, HighwayTime, kInt), KOLVARIN_FIELD(Loc, HighwayDSec, kInt),
    KOLVARIN_FIELD(Loc, HighwayDist, kInt), KOLVARIN_FIELD(Loc, Toll_SS, kInt),
    KOLVARIN_FIELD(Loc, Toll_S, kInt),      KOLVARIN_FIELD(Loc, Toll_M, kInt),
    KOLVARIN_FIELD(Loc, Toll_L, kInt),      KOLVARIN_FIELD(Loc, Toll_LL, kInt),
    KOLVARIN_FIELD(Loc, Tag, kTag),
};
// GetEntry, GetAll and Append move whole records of such a type through Copy, which works from the
// table. A member added to the struct without a row above has no offset, width or type for code
// that works from the table.
inline constexpr RecordTable kLoc{"Loc", kLocFields, std::size(kLocFields), sizeof(Loc)};

// Both fields are texts, as the coordinates in the other tables are. Lon comes before Lat, and
// since no form is given for this record, that is also the order of the elements.
inline constexpr Field kPntFields[] = {
    KOLVARIN_FIELD(Pnt, Lon, kText),
    KOLVARIN_FIELD(Pnt, Lat, kText),
};
inline constexpr RecordTable kPnt{"Pnt", kPntFields, std::size(kPntFields), sizeof(Pnt)};

// The order follows the struct and not the sibling records: Lon and Lat close this table, while
// Loc has them right after Node. Rows must not be rearranged to match Loc, because the row order
// is also the element order wherever no form is given.
inline constexpr Field kRnFields[] = {
    KOLVARIN_FIELD(Rn, LocFlag, kInt), KOLVARIN_FIELD(Rn, LinkFlag, kInt),
    KOLVARIN_FIELD(Rn, NLCode, kText), KOLVARIN_FIELD(Rn, Name, kText),
    KOLVARIN_FIELD(Rn, Time, kInt),    KOLVARIN_FIELD(Rn, DSec, kInt),
    KOLVARIN_FIELD(Rn, Dist, kInt),    KOLVARIN_FIELD(Rn, ICType, kInt),
    KOLVARIN_FIELD(Rn, Toll_SS, kInt), KOLVARIN_FIELD(Rn, Toll_S, kInt),
    KOLVARIN_FIELD(Rn, Toll_M, kInt),  KOLVARIN_FIELD(Rn, Toll_L, kInt),
    KOLVARIN_FIELD(Rn, Toll_LL, kInt), KOLVARIN_FIELD(Rn, Lon, kText),
    KOLVARIN_FIELD(Rn, Lat, kText),
};
// Offsets and widths in the rows are cast to 16 bits, and the cast gives no error when a value
// does not fit. A record described this way has to keep every offset and width at 65535 or less;
// the size here is a std::size_t and has no such limit.
inline constexpr RecordTable kRn{"Rn", kRnFields, std::size(kRnFields), sizeof(Rn)};

// Dist stands after the five tolls here, while in Rn it stands before them. The two tables cannot
// share a block of rows for that reason, and offsetof is taken from each struct separately.
inline constexpr Field kTrdFields[] = {
    KOLVARIN_FIELD(Trd, InRdName, kText),  KOLVARIN_FIELD(Trd, InICName, kText),
    KOLVARIN_FIELD(Trd, OutRdName, kText), KOLVARIN_FIELD(Trd, OutICName, kText),
    KOLVARIN_FIELD(Trd, Toll_SS, kInt),    KOLVARIN_FIELD(Trd, Toll_S, kInt),
    KOLVARIN_FIELD(Trd, Toll_M, kInt),     KOLVARIN_FIELD(Trd, Toll_L, kInt),
    KOLVARIN_FIELD(Trd, Toll_LL, kInt),    KOLVARIN_FIELD(Trd, Dist, kInt),
};
inline constexpr RecordTable kTrd{"Trd", kTrdFields, std::size(kTrdFields), sizeof(Trd)};

// The two kFlag rows are the only ones in these tables. They are int32_t members like kInt, but a
// 1 is written as "true" and a 0 as "false" in a request, and an answer may hold "true" or a
// number. Declaring them kInt would keep the layout and change the XML text.
inline constexpr Field kNWInfoFields[] = {
    KOLVARIN_FIELD(NWInfo, Folder, kText),        KOLVARIN_FIELD(NWInfo, Note, kText),
    KOLVARIN_FIELD(NWInfo, IsDetailExist, kFlag), KOLVARIN_FIELD(NWInfo, IsTollExist, kFlag),
    KOLVARIN_FIELD(NWInfo, NWID, kText),          KOLVARIN_FIELD(NWInfo, NWID_WithoutSpeed, kText),
};
inline constexpr RecordTable kNWInfo{"NWInfo", kNWInfoFields, std::size(kNWInfoFields),
                                     sizeof(NWInfo)};

// This record has the plain names HighwayOutput, TollOutput and RouteKind where Param has the same
// words behind CalcRoute_. It also has Transport in the place where Param has NotUseHiway. The
// element names differ accordingly, so rows cannot be carried over from one table to the other
// unchanged.
inline constexpr Field kCRParamFields[] = {
    KOLVARIN_FIELD(CRParam, Datum, kInt),      KOLVARIN_FIELD(CRParam, CoordinateFormat, kInt),
    KOLVARIN_FIELD(CRParam, CalcKind, kInt),   KOLVARIN_FIELD(CRParam, Transport, kInt),
    KOLVARIN_FIELD(CRParam, PntsOutput, kInt), KOLVARIN_FIELD(CRParam, RnsOutput, kInt),
    KOLVARIN_FIELD(CRParam, TrdsOutput, kInt), KOLVARIN_FIELD(CRParam, HighwayOutput, kInt),
    KOLVARIN_FIELD(CRParam, TollOutput, kInt), KOLVARIN_FIELD(CRParam, RouteKind, kInt),
};
inline constexpr RecordTable kCRParam{"CRParam", kCRParamFields, std::size(kCRParamFields),
                                      sizeof(CRParam)};

// These two fields also open the other parameter records of the distance group, in the same order,
// but each table repeats them because the offsets must be taken from its own struct.
inline constexpr Field kCSLParamFields[] = {
    KOLVARIN_FIELD(CSLParam, Datum, kInt),
    KOLVARIN_FIELD(CSLParam, CoordinateFormat, kInt),
};
inline constexpr RecordTable kCSLParam{"CSLParam", kCSLParamFields, std::size(kCSLParamFields),
                                       sizeof(CSLParam)};

// Node is the last row, after Lon and Lat, while GeoLoc has it before them. This table is used in
// two ways: as it stands inside COWParam and COW2Param, where the node's element is Node, and
// through the form below inside CAParam and CA2Param.
inline constexpr Field kStartGeoPntFields[] = {
    KOLVARIN_FIELD(StartGeoPnt, SearchString, kText), KOLVARIN_FIELD(StartGeoPnt, GeoLevel, kInt),
    KOLVARIN_FIELD(StartGeoPnt, AddrCode, kText),     KOLVARIN_FIELD(StartGeoPnt, Address, kText),
    KOLVARIN_FIELD(StartGeoPnt, RestAddress, kText),  KOLVARIN_FIELD(StartGeoPnt, ZipCode, kText),
    KOLVARIN_FIELD(StartGeoPnt, Lon, kText),          KOLVARIN_FIELD(StartGeoPnt, Lat, kText),
    KOLVARIN_FIELD(StartGeoPnt, Node, kText),
};
// This definition has to stay above the form and the parameter tables that use it, because they
// store its address and FieldIndex reads its rows while compiling. Being inline, it is one object
// across all translation units, so those addresses agree everywhere.
inline constexpr RecordTable kStartGeoPnt{"StartGeoPnt", kStartGeoPntFields,
                                          std::size(kStartGeoPntFields), sizeof(StartGeoPnt)};

// Inside the area records the start point's node element is NodeCode.
inline constexpr FormItem kStartGeoPntInAreaItems[] = {
    Item(kStartGeoPnt, "SearchString"),
    Item(kStartGeoPnt, "GeoLevel"),
    Item(kStartGeoPnt, "AddrCode"),
    Item(kStartGeoPnt, "Address"),
    Item(kStartGeoPnt, "RestAddress"),
    Item(kStartGeoPnt, "ZipCode"),
    Item(kStartGeoPnt, "Lon"),
    Item(kStartGeoPnt, "Lat"),
    Item(kStartGeoPnt, "Node", Use::kValue, "NodeCode"),
};
// MakeForm takes the item count from the array, here nine. All nine fields are listed although
// only the last one differs, because a form with items replaces the table's order entirely and a
// field left out would not be an element. Item finds each field by name, so "Node" gives index 8
// and a misspelt name stops the build. The element name "NodeCode" is not checked against
// anything.
inline constexpr Form kStartGeoPntInArea = MakeForm(kStartGeoPnt, kStartGeoPntInAreaItems);

// The short start point, with coordinates and node but no address texts. It is embedded in
// CA3Param, COW3Param and COW4Param, each time with a null form, so its elements are Lon, Lat and
// Node in this order.
inline constexpr Field kStartPntFields[] = {
    KOLVARIN_FIELD(StartPnt, Lon, kText),
    KOLVARIN_FIELD(StartPnt, Lat, kText),
    KOLVARIN_FIELD(StartPnt, Node, kText),
};
inline constexpr RecordTable kStartPnt{"StartPnt", kStartPntFields, std::size(kStartPntFields),
                                       sizeof(StartPnt)};

// StartGeoPnt is a whole record inside this one. Its row carries the inner table, for the fields,
// and the form kStartGeoPntInArea, for the elements, so the node is written as NodeCode here.
// Passing nullptr instead would compile and change that element to Node.
inline constexpr Field kCAParamFields[] = {
    KOLVARIN_FIELD(CAParam, Datum, kInt),
    KOLVARIN_FIELD(CAParam, CoordinateFormat, kInt),
    KOLVARIN_FIELD(CAParam, CalcKind, kInt),
    KOLVARIN_FIELD(CAParam, NotUseHiway, kInt),
    KOLVARIN_FIELD(CAParam, PolygonKind, kInt),
    KOLVARIN_RECORD_FIELD(CAParam, StartGeoPnt, kStartGeoPnt, &kStartGeoPntInArea),
    KOLVARIN_FIELD(CAParam, AreaKind, kInt),
    KOLVARIN_FIELD(CAParam, AreaRange, kInt),
    KOLVARIN_FIELD(CAParam, PolygonLevel, kInt),
    KOLVARIN_FIELD(CAParam, DonutPolygonLevel, kInt),
    KOLVARIN_FIELD(CAParam, AreaDirection, kInt),
};
// The size covers the embedded StartGeoPnt as well, since it is stored by value. The inner fields
// have no rows of their own here: their offsets in kStartGeoPntFields count from the start of the
// inner record, so they must be added to the offset of the StartGeoPnt row.
inline constexpr RecordTable kCAParam{"CAParam", kCAParamFields, std::size(kCAParamFields),
                                      sizeof(CAParam)};

// The rows of CAParam in the same order, followed by PolygonDetail. The table is written out in
// full because each offset is taken from CA2Param itself, and a change to a shared field has to be
// made in both tables.
inline constexpr Field kCA2ParamFields[] = {
    KOLVARIN_FIELD(CA2Param, Datum, kInt),
    KOLVARIN_FIELD(CA2Param, CoordinateFormat, kInt),
    KOLVARIN_FIELD(CA2Param, CalcKind, kInt),
    KOLVARIN_FIELD(CA2Param, NotUseHiway, kInt),
    KOLVARIN_FIELD(CA2Param, PolygonKind, kInt),
    KOLVARIN_RECORD_FIELD(CA2Param, StartGeoPnt, kStartGeoPnt, &kStartGeoPntInArea),
    KOLVARIN_FIELD(CA2Param, AreaKind, kInt),
    KOLVARIN_FIELD(CA2Param, AreaRange, kInt),
    KOLVARIN_FIELD(CA2Param, PolygonLevel, kInt),
    KOLVARIN_FIELD(CA2Param, DonutPolygonLevel, kInt),
    KOLVARIN_FIELD(CA2Param, AreaDirection, kInt),
    KOLVARIN_FIELD(CA2Param, PolygonDetail, kInt),
};
inline constexpr RecordTable kCA2Param{"CA2Param", kCA2ParamFields, std::size(kCA2ParamFields),
                                       sizeof(CA2Param)};

// Differs from CA2Param in two places: Transport stands where NotUseHiway was, and the start is a
// StartPnt instead of a StartGeoPnt. The null form selects the inner record's own table, so the
// node's element is Node here and not NodeCode as in the two records above.
inline constexpr Field kCA3ParamFields[] = {
    KOLVARIN_FIELD(CA3Param, Datum, kInt),
    KOLVARIN_FIELD(CA3Param, CoordinateFormat, kInt),
    KOLVARIN_FIELD(CA3Param, CalcKind, kInt),
    KOLVARIN_FIELD(CA3Param, Transport, kInt),
    KOLVARIN_FIELD(CA3Param, PolygonKind, kInt),
    KOLVARIN_RECORD_FIELD(CA3Param, StartPnt, kStartPnt, nullptr),
    KOLVARIN_FIELD(CA3Param, AreaKind, kInt),
    KOLVARIN_FIELD(CA3Param, AreaRange, kInt),
    KOLVARIN_FIELD(CA3Param, PolygonLevel, kInt),
    KOLVARIN_FIELD(CA3Param, DonutPolygonLevel, kInt),
    KOLVARIN_FIELD(CA3Param, AreaDirection, kInt),
    KOLVARIN_FIELD(CA3Param, PolygonDetail, kInt),
};
inline constexpr RecordTable kCA3Param{"CA3Param", kCA3ParamFields, std::size(kCA3ParamFields),
                                       sizeof(CA3Param)};

// The start point is the same record type as in CAParam, but with a null form, so its node element
// is Node. The same struct contents thus give different XML in the two records, and the form
// argument must not be made uniform. There are no polygon fields in this family.
inline constexpr Field kCOWParamFields[] = {
    KOLVARIN_FIELD(COWParam, Datum, kInt),
    KOLVARIN_FIELD(COWParam, CoordinateFormat, kInt),
    KOLVARIN_FIELD(COWParam, CalcKind, kInt),
    KOLVARIN_FIELD(COWParam, NotUseHiway, kInt),
    KOLVARIN_RECORD_FIELD(COWParam, StartGeoPnt, kStartGeoPnt, nullptr),
    KOLVARIN_FIELD(COWParam, AreaKind, kInt),
    KOLVARIN_FIELD(COWParam, AreaRange, kInt),
    KOLVARIN_FIELD(COWParam, AreaDirection, kInt),
};
inline constexpr RecordTable kCOWParam{"COWParam", kCOWParamFields, std::size(kCOWParamFields),
                                       sizeof(COWParam)};

// The rows of COWParam followed by HighwayOutput and TollOutput. The start point keeps the null
// form, as in COWParam.
inline constexpr Field kCOW2ParamFields[] = {
    KOLVARIN_FIELD(COW2Param, Datum, kInt),
    KOLVARIN_FIELD(COW2Param, CoordinateFormat, kInt),
    KOLVARIN_FIELD(COW2Param, CalcKind, kInt),
    KOLVARIN_FIELD(COW2Param, NotUseHiway, kInt),
    KOLVARIN_RECORD_FIELD(COW2Param, StartGeoPnt, kStartGeoPnt, nullptr),
    KOLVARIN_FIELD(COW2Param, AreaKind, kInt),
    KOLVARIN_FIELD(COW2Param, AreaRange, kInt),
    KOLVARIN_FIELD(COW2Param, AreaDirection, kInt),
    KOLVARIN_FIELD(COW2Param, HighwayOutput, kInt),
    KOLVARIN_FIELD(COW2Param, TollOutput, kInt),
};
inline constexpr RecordTable kCOW2Param{"COW2Param", kCOW2ParamFields, std::size(kCOW2ParamFields),
                                        sizeof(COW2Param)};

// The rows of COW2Param with two replacements, the same two that lead from CA2Param to CA3Param:
// Transport for NotUseHiway, and StartPnt for StartGeoPnt.
inline constexpr Field kCOW3ParamFields[] = {
    KOLVARIN_FIELD(COW3Param, Datum, kInt),
    KOLVARIN_FIELD(COW3Param, CoordinateFormat, kInt),
    KOLVARIN_FIELD(COW3Param, CalcKind, kInt),
    KOLVARIN_FIELD(COW3Param, Transport, kInt),
    KOLVARIN_RECORD_FIELD(COW3Param, StartPnt, kStartPnt, nullptr),
    KOLVARIN_FIELD(COW3Param, AreaKind, kInt),
    KOLVARIN_FIELD(COW3Param, AreaRange, kInt),
    KOLVARIN_FIELD(COW3Param, AreaDirection, kInt),
    KOLVARIN_FIELD(COW3Param, HighwayOutput, kInt),
    KOLVARIN_FIELD(COW3Param, TollOutput, kInt),
};
inline constexpr RecordTable kCOW3Param{"COW3Param", kCOW3ParamFields, std::size(kCOW3ParamFields),
                                        sizeof(COW3Param)};

// The first ten rows are those of COW3Param in the same order; PntsOutput, RnsOutput, TrdsOutput
// and RouteKind follow. In CRParam the three Pnts, Rns and Trds switches come before
// HighwayOutput, so the element order differs between the two records.
inline constexpr Field kCOW4ParamFields[] = {
    KOLVARIN_FIELD(COW4Param, Datum, kInt),
    KOLVARIN_FIELD(COW4Param, CoordinateFormat, kInt),
    KOLVARIN_FIELD(COW4Param, CalcKind, kInt),
    KOLVARIN_FIELD(COW4Param, Transport, kInt),
    KOLVARIN_RECORD_FIELD(COW4Param, StartPnt, kStartPnt, nullptr),
    KOLVARIN_FIELD(COW4Param, AreaKind, kInt),
    KOLVARIN_FIELD(COW4Param, AreaRange, kInt),
    KOLVARIN_FIELD(COW4Param, AreaDirection, kInt),
    KOLVARIN_FIELD(COW4Param, HighwayOutput, kInt),
    KOLVARIN_FIELD(COW4Param, TollOutput, kInt),
    KOLVARIN_FIELD(COW4Param, PntsOutput, kInt),
    KOLVARIN_FIELD(COW4Param, RnsOutput, kInt),
    KOLVARIN_FIELD(COW4Param, TrdsOutput, kInt),
    KOLVARIN_FIELD(COW4Param, RouteKind, kInt),
};
inline constexpr RecordTable kCOW4Param{"COW4Param", kCOW4ParamFields, std::size(kCOW4ParamFields),
                                        sizeof(COW4Param)};

// Combines two other records: the first six rows match StartGeoPnt up to ZipCode, and the last
// twelve match Loc from Time to Tag. Between them stand Node, Lon and Lat in the order of Loc, not
// in that of StartGeoPnt, which makes 21 rows. Offsets still come from GeoLoc, so the matching
// parts cannot be copied as blocks on the strength of the names.
inline constexpr Field kGeoLocFields[] = {
    KOLVARIN_FIELD(GeoLoc, SearchString, kText), KOLVARIN_FIELD(GeoLoc, GeoLevel, kInt),
    KOLVARIN_FIELD(GeoLoc, AddrCode, kText),     KOLVARIN_FIELD(GeoLoc, Address, kText),
    KOLVARIN_FIELD(GeoLoc, RestAddress, kText),  KOLVARIN_FIELD(GeoLoc, ZipCode, kText),
    KOLVARIN_FIELD(GeoLoc, Node, kText),         KOLVARIN_FIELD(GeoLoc, Lon, kText),
    KOLVARIN_FIELD(GeoLoc, Lat, kText),          KOLVARIN_FIELD(GeoLoc, Time, kInt),
    KOLVARIN_FIELD(GeoLoc, DSec, kInt),          KOLVARIN_FIELD(GeoLoc, Dist, kInt),
    KOLVARIN_FIELD(GeoLoc, HighwayTime, kInt),   KOLVARIN_FIELD(GeoLoc, HighwayDSec, kInt),
    KOLVARIN_FIELD(GeoLoc, HighwayDist, kInt),   KOLVARIN_FIELD(GeoLoc, Toll_SS, kInt),
    KOLVARIN_FIELD(GeoLoc, Toll_S, kInt),        KOLVARIN_FIELD(GeoLoc, Toll_M, kInt),
    KOLVARIN_FIELD(GeoLoc, Toll_L, kInt),        KOLVARIN_FIELD(GeoLoc, Toll_LL, kInt),
    KOLVARIN_FIELD(GeoLoc, Tag, kTag),
};
inline constexpr RecordTable kGeoLoc{"GeoLoc", kGeoLocFields, std::size(kGeoLocFields),
                                     sizeof(GeoLoc)};

// The largest table here, with 24 rows. Form items hold a field's index in eight bits, so a table
// used with a form can have at most 256 rows, far above this. The Expand_ members are ordinary
// rows: they have elements under exactly these names and take part like the other fields.
inline constexpr Field kUserInformationFields[] = {
    KOLVARIN_FIELD(UserInformation, MemberKind, kText),
    KOLVARIN_FIELD(UserInformation, ExpiryDate, kText),
    KOLVARIN_FIELD(UserInformation, CalcInterval, kInt),
    KOLVARIN_FIELD(UserInformation, CalcRouteMaxLocs, kInt),
    KOLVARIN_FIELD(UserInformation, CalcOptRouteMaxLocs, kInt),
    KOLVARIN_FIELD(UserInformation, CalcAreaMaxTime, kInt),
    KOLVARIN_FIELD(UserInformation, CalcAreaMaxDist, kInt),
    KOLVARIN_FIELD(UserInformation, CalcAreaMaxLocs, kInt),
    KOLVARIN_FIELD(UserInformation, GeoMaxAddressLevel, kInt),
    KOLVARIN_FIELD(UserInformation, GeoInterval, kInt),
    KOLVARIN_FIELD(UserInformation, GeoEnumInterval, kInt),
    KOLVARIN_FIELD(UserInformation, GeoMaxLocs, kInt),
    KOLVARIN_FIELD(UserInformation, CalcCount, kInt),
    KOLVARIN_FIELD(UserInformation, MaxCalcCount, kInt),
    KOLVARIN_FIELD(UserInformation, GeoCount, kInt),
    KOLVARIN_FIELD(UserInformation, MaxGeoCount, kInt),
    KOLVARIN_FIELD(UserInformation, Expand_I32_1, kInt),
    KOLVARIN_FIELD(UserInformation, Expand_I32_2, kInt),
    KOLVARIN_FIELD(UserInformation, Expand_I32_3, kInt),
    KOLVARIN_FIELD(UserInformation, Expand_I32_4, kInt),
    KOLVARIN_FIELD(UserInformation, Expand_Str_1, kText),
    KOLVARIN_FIELD(UserInformation, Expand_Str_2, kText),
    KOLVARIN_FIELD(UserInformation, Expand_Str_3, kText),
    KOLVARIN_FIELD(UserInformation, Expand_Str_4, kText),
};
inline constexpr RecordTable kUserInformation{"UserInformation", kUserInformationFields,
                                              std::size(kUserInformationFields),
                                              sizeof(UserInformation)};

// ---------------------------------------------------------------------------
// Geocoding records.

inline constexpr Field kGeoParamFields[] = {
    KOLVARIN_FIELD(GeoParam, Datum, kInt),
    KOLVARIN_FIELD(GeoParam, CoordinateFormat, kInt),
    KOLVARIN_FIELD(GeoParam, AddressLevel, kInt),
    KOLVARIN_FIELD(GeoParam, SearchFlag, kInt),
    // A field of nothing but blanks arrives as a single blank: stored empty.
    Field{"SearchEnumString", FieldType::kText,
          static_cast<std::uint16_t>(offsetof(GeoParam, SearchEnumString)),
          static_cast<std::uint16_t>(sizeof(GeoParam::SearchEnumString)), nullptr, nullptr, true},
};
// The element name is "Param" and not the type's name, so the table cannot be found by its type's
// spelling in the XML. The last row above is written out by hand because KOLVARIN_FIELD stops at
// the width and would leave blank_is_empty false; the two nulls only fill the record and form
// members that precede it.
inline constexpr RecordTable kGeoParam{"Param", kGeoParamFields, std::size(kGeoParamFields),
                                       sizeof(GeoParam)};

// The three levels are int16_t members, the only kShort rows in these tables. An answer's decimal
// keeps its low 16 bits, so 70000 would be stored as 70000 - 65536 = 4464. Declaring them kInt
// would describe four bytes where the member has two, and so reach into its neighbour.
inline constexpr Field kGeoItemFields[] = {
    KOLVARIN_FIELD(GeoItem, SearchString, kText),
    KOLVARIN_FIELD(GeoItem, ResultLevel, kShort),
    KOLVARIN_FIELD(GeoItem, UpperLevel, kShort),
    KOLVARIN_FIELD(GeoItem, LowerLevel, kShort),
    KOLVARIN_FIELD(GeoItem, ResultCode, kText),
    KOLVARIN_FIELD(GeoItem, ResultAddress, kText),
    KOLVARIN_FIELD(GeoItem, ResultRestAddress, kText),
    KOLVARIN_FIELD(GeoItem, ResultKana, kText),
    KOLVARIN_FIELD(GeoItem, ResultKataKana, kText),
    KOLVARIN_FIELD(GeoItem, ResultZip, kText),
    KOLVARIN_FIELD(GeoItem, Lon, kText),
    KOLVARIN_FIELD(GeoItem, Lat, kText),
    KOLVARIN_FIELD(GeoItem, Tag, kTag),
};
inline constexpr RecordTable kGeoItem{"GeoItem", kGeoItemFields, std::size(kGeoItemFields),
                                      sizeof(GeoItem)};

// Parallel to NWInfo, which also starts with Folder and Note, but without flags and with one
// identifier.
inline constexpr Field kGeoInfoFields[] = {
    KOLVARIN_FIELD(GeoInfo, Folder, kText),
    KOLVARIN_FIELD(GeoInfo, Note, kText),
    KOLVARIN_FIELD(GeoInfo, GeoID, kText),
};
inline constexpr RecordTable kGeoInfo{"GeoInfo", kGeoInfoFields, std::size(kGeoInfoFields),
                                      sizeof(GeoInfo)};

// The same fields as GeoParam without AddressLevel and SearchEnumString. No row needs the blank
// rule here, so the macro is enough for all of them.
inline constexpr Field kAddressSearchParamFields[] = {
    KOLVARIN_FIELD(AddressSearchParam, Datum, kInt),
    KOLVARIN_FIELD(AddressSearchParam, CoordinateFormat, kInt),
    KOLVARIN_FIELD(AddressSearchParam, SearchFlag, kInt),
};
inline constexpr RecordTable kAddressSearchParam{"Param", kAddressSearchParamFields,
                                                 std::size(kAddressSearchParamFields),
                                                 sizeof(AddressSearchParam)};

// Used on its own and as the inner record of SearchAddressCodeItem and GetNearestAddressItem, so a
// change to these rows changes the XML of all three. Its levels are full kInt fields, unlike the
// kShort levels of GeoItem.
inline constexpr Field kGeoAddressItemFields[] = {
    KOLVARIN_FIELD(GeoAddressItem, AddressLevel, kInt),
    KOLVARIN_FIELD(GeoAddressItem, UpperAddressLevel, kInt),
    KOLVARIN_FIELD(GeoAddressItem, LowerAddressLevel, kInt),
    KOLVARIN_FIELD(GeoAddressItem, AddressCode, kText),
    KOLVARIN_FIELD(GeoAddressItem, Address, kText),
    KOLVARIN_FIELD(GeoAddressItem, Kana, kText),
    KOLVARIN_FIELD(GeoAddressItem, KataKana, kText),
    KOLVARIN_FIELD(GeoAddressItem, Zip, kText),
    KOLVARIN_FIELD(GeoAddressItem, Lon, kText),
    KOLVARIN_FIELD(GeoAddressItem, Lat, kText),
};
// The element name drops the "Geo" of the type and equals the member name AddressItem in the two
// records that embed this one. The definition must stay above their tables, which store its
// address.
inline constexpr RecordTable kGeoAddressItem{
    "AddressItem", kGeoAddressItemFields, std::size(kGeoAddressItemFields), sizeof(GeoAddressItem)};

// SearchAddress and Tag frame the record, with the other fields between them. As in the other
// tables that have a Tag, it is the last row, so it is also the last element under the table's own
// order.
inline constexpr Field kSearchAddressItemFields[] = {
    KOLVARIN_FIELD(SearchAddressItem, SearchAddress, kText),
    KOLVARIN_FIELD(SearchAddressItem, AddressLevel, kInt),
    KOLVARIN_FIELD(SearchAddressItem, AddressCode, kText),
    KOLVARIN_FIELD(SearchAddressItem, AnalyzedAddress, kText),
    KOLVARIN_FIELD(SearchAddressItem, RestAddress, kText),
    KOLVARIN_FIELD(SearchAddressItem, Lon, kText),
    KOLVARIN_FIELD(SearchAddressItem, Lat, kText),
    KOLVARIN_FIELD(SearchAddressItem, FullAddress, kText),
    KOLVARIN_FIELD(SearchAddressItem, Tag, kTag),
};
inline constexpr RecordTable kSearchAddressItem{"SearchAddressItem", kSearchAddressItemFields,
                                                std::size(kSearchAddressItemFields),
                                                sizeof(SearchAddressItem)};

// The address appears once as FullAddress and again in separate parts from PrefAddress to
// OtherAddress. Each part is an independent text with its own width, so nothing in the table ties
// the parts to the full text.
inline constexpr Field kCreateFullAddressByCodeItemFields[] = {
    KOLVARIN_FIELD(CreateFullAddressByCodeItem, SearchAddressCode, kText),
    KOLVARIN_FIELD(CreateFullAddressByCodeItem, AddressLevel, kInt),
    KOLVARIN_FIELD(CreateFullAddressByCodeItem, AddressCode, kText),
    KOLVARIN_FIELD(CreateFullAddressByCodeItem, FullAddress, kText),
    KOLVARIN_FIELD(CreateFullAddressByCodeItem, PrefAddress, kText),
    KOLVARIN_FIELD(CreateFullAddressByCodeItem, CityAddress, kText),
    KOLVARIN_FIELD(CreateFullAddressByCodeItem, StreetAddress, kText),
    KOLVARIN_FIELD(CreateFullAddressByCodeItem, BlockAddress, kText),
    KOLVARIN_FIELD(CreateFullAddressByCodeItem, HouseAddress, kText),
    KOLVARIN_FIELD(CreateFullAddressByCodeItem, OtherAddress, kText),
    KOLVARIN_FIELD(CreateFullAddressByCodeItem, Tag, kTag),
};
inline constexpr RecordTable kCreateFullAddressByCodeItem{
    "CreateFullAddressByCodeItem", kCreateFullAddressByCodeItemFields,
    std::size(kCreateFullAddressByCodeItemFields), sizeof(CreateFullAddressByCodeItem)};

// The middle row holds a whole GeoAddressItem, so this table has three rows although the inner
// record adds ten fields. The null form makes those ten appear under their own names in the inner
// table's order.
inline constexpr Field kSearchAddressCodeItemFields[] = {
    KOLVARIN_FIELD(SearchAddressCodeItem, SearchAddressCode, kText),
    KOLVARIN_RECORD_FIELD(SearchAddressCodeItem, AddressItem, kGeoAddressItem, nullptr),
    KOLVARIN_FIELD(SearchAddressCodeItem, Tag, kTag),
};
inline constexpr RecordTable kSearchAddressCodeItem{
    "SearchAddressCodeItem", kSearchAddressCodeItemFields, std::size(kSearchAddressCodeItemFields),
    sizeof(SearchAddressCodeItem)};

inline constexpr Field kGetNearestAddressItemFields[] = {
    KOLVARIN_FIELD(GetNearestAddressItem, SearchLon, kText),
    KOLVARIN_FIELD(GetNearestAddressItem, SearchLat, kText),
    KOLVARIN_FIELD(GetNearestAddressItem, FullAddress, kText),
    KOLVARIN_RECORD_FIELD(GetNearestAddressItem, AddressItem, kGeoAddressItem, nullptr),
    KOLVARIN_FIELD(GetNearestAddressItem, Distance, kDouble),
    KOLVARIN_FIELD(GetNearestAddressItem, Tag, kTag),
};
inline constexpr RecordTable kGetNearestAddressItem{
    "GetNearestAddressItem", kGetNearestAddressItemFields, std::size(kGetNearestAddressItemFields),
    sizeof(GetNearestAddressItem)};

// AddressCode comes before AddressLevel here, while ZipItem has them the other way round. Each
// table follows its own struct, and the element order differs with it.
inline constexpr Field kSearchZipItemFields[] = {
    KOLVARIN_FIELD(SearchZipItem, SearchZip, kText),
    KOLVARIN_FIELD(SearchZipItem, AddressCode, kText),
    KOLVARIN_FIELD(SearchZipItem, AddressLevel, kInt),
    KOLVARIN_FIELD(SearchZipItem, FullAddress, kText),
    KOLVARIN_FIELD(SearchZipItem, Lon, kText),
    KOLVARIN_FIELD(SearchZipItem, Lat, kText),
    KOLVARIN_FIELD(SearchZipItem, Tag, kTag),
};
inline constexpr RecordTable kSearchZipItem{"SearchZipItem", kSearchZipItemFields,
                                            std::size(kSearchZipItemFields), sizeof(SearchZipItem)};

// This record has no Tag and calls its code Zip, where SearchZipItem has SearchZip. A row copied
// from there would not compile, since offsetof and sizeof name the member.
inline constexpr Field kZipItemFields[] = {
    KOLVARIN_FIELD(ZipItem, AddressLevel, kInt), KOLVARIN_FIELD(ZipItem, AddressCode, kText),
    KOLVARIN_FIELD(ZipItem, FullAddress, kText), KOLVARIN_FIELD(ZipItem, Zip, kText),
    KOLVARIN_FIELD(ZipItem, Lon, kText),         KOLVARIN_FIELD(ZipItem, Lat, kText),
};
inline constexpr RecordTable kZipItem{"ZipItem", kZipItemFields, std::size(kZipItemFields),
                                      sizeof(ZipItem)};

// The table of record type T, and whether T has one.
template <typename T>
inline constexpr const RecordTable* kTableOf = nullptr;
// False for a type that has no line in the list below, which lets templates test for a table while
// compiling. The match is on the exact type: kHasTable<Loc> is true, but kHasTable<const Loc>
// falls back to this default, and kTableOf<const Loc> to null. Templates should strip const and
// references first.
template <typename T>
inline constexpr bool kHasTable = false;
// Specialises both variables together so that they cannot disagree: a type with a table has a
// non-null pointer and true. For Loc the paste k##T gives kLoc. The last line ends in a semicolon,
// which is why the uses below have none.
#define KOLVARIN_TABLE_OF(T)                                 \
  template <>                                                \
  inline constexpr const RecordTable* kTableOf<T> = &k##T; \
  template <>                                                \
  inline constexpr bool kHasTable<T> = true;
// A new record needs its struct, its rows, its table and a line here. Without the line the table
// can still be used as an inner record, which goes by address, but a lookup by type finds nothing.
// The lines must come before any use of these templates with the same type, because a
// specialisation declared after such a use is an error.
KOLVARIN_TABLE_OF(Environ)
KOLVARIN_TABLE_OF(Param)
KOLVARIN_TABLE_OF(Loc)
KOLVARIN_TABLE_OF(Pnt)
KOLVARIN_TABLE_OF(Rn)
KOLVARIN_TABLE_OF(Trd)
KOLVARIN_TABLE_OF(NWInfo)
KOLVARIN_TABLE_OF(CRParam)
KOLVARIN_TABLE_OF(CSLParam)
KOLVARIN_TABLE_OF(StartGeoPnt)
KOLVARIN_TABLE_OF(StartPnt)
KOLVARIN_TABLE_OF(CAParam)
KOLVARIN_TABLE_OF(CA2Param)
KOLVARIN_TABLE_OF(CA3Param)
KOLVARIN_TABLE_OF(COWParam)
KOLVARIN_TABLE_OF(COW2Param)
KOLVARIN_TABLE_OF(COW3Param)
KOLVARIN_TABLE_OF(COW4Param)
KOLVARIN_TABLE_OF(GeoLoc)
KOLVARIN_TABLE_OF(UserInformation)
KOLVARIN_TABLE_OF(GeoParam)
KOLVARIN_TABLE_OF(GeoItem)
KOLVARIN_TABLE_OF(GeoInfo)
KOLVARIN_TABLE_OF(AddressSearchParam)
KOLVARIN_TABLE_OF(GeoAddressItem)
KOLVARIN_TABLE_OF(SearchAddressItem)
KOLVARIN_TABLE_OF(CreateFullAddressByCodeItem)
KOLVARIN_TABLE_OF(SearchAddressCodeItem)
KOLVARIN_TABLE_OF(GetNearestAddressItem)
KOLVARIN_TABLE_OF(SearchZipItem)
KOLVARIN_TABLE_OF(ZipItem)
#undef KOLVARIN_TABLE_OF

}  // namespace kolvarin::records

#endif  // KOLVARIN_RECORDS_TABLES_H_
