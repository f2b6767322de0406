// The request and answer forms of the records whose elements differ from
// their tables: another order, fixed values, empty elements, or elements an
// answer must echo.
#ifndef KOLVARIN_RECORDS_FORMS_H_
#define KOLVARIN_RECORDS_FORMS_H_

#include "records/record_table.h"
#include "records/tables.h"

namespace kolvarin::records::forms {

// ---------------------------------------------------------------------------
// Requests.

// The identity in every envelope: the hardware identifier is sent empty.
inline constexpr FormItem kEnvironRequestItems[] = {
    Item(kEnviron, "UserID"), Item(kEnviron, "UUID"), Item(kEnviron, "HWUID", Use::kEmpty),
    Item(kEnviron, "WSURL"),  Item(kEnviron, "Host"), Item(kEnviron, "Port"),
};
// The items and the form name the same table, and the order of the items is the order of the
// elements. HWUID alone departs from its plain value here; kEnvironCommandAnswer below lists the
// same six fields, but takes HWUID as an ordinary value.
inline constexpr Form kEnvironRequest = MakeForm(kEnviron, kEnvironRequestItems);

// A location as a request carries it: the result figures as zeros, no Dist.
inline constexpr FormItem kLocRequestItems[] = {
    Item(kLoc, "Node"),
    Item(kLoc, "Lon"),
    Item(kLoc, "Lat"),
    Item(kLoc, "Time", Use::kZero),
    Item(kLoc, "DSec", Use::kZero),
    Item(kLoc, "HighwayTime", Use::kZero),
    Item(kLoc, "HighwayDSec", Use::kZero),
    Item(kLoc, "HighwayDist", Use::kZero),
    Item(kLoc, "Toll_SS", Use::kZero),
    Item(kLoc, "Toll_S", Use::kZero),
    Item(kLoc, "Toll_M", Use::kZero),
    Item(kLoc, "Toll_L", Use::kZero),
    Item(kLoc, "Toll_LL", Use::kZero),
    Item(kLoc, "Tag"),
};
// Node, Lon, Lat and Tag carry the record's values. The ten items between them go out as zeros
// whatever the record holds, so figures left in it from an earlier answer are not sent back.
inline constexpr Form kLocRequest = MakeForm(kLoc, kLocRequestItems);

// A geocoded destination as a request carries it: Lon and Lat before Node,
// the result figures as zeros, no Dist.
inline constexpr FormItem kGeoLocRequestItems[] = {
    Item(kGeoLoc, "SearchString"),
    Item(kGeoLoc, "GeoLevel"),
    Item(kGeoLoc, "AddrCode"),
    Item(kGeoLoc, "Address"),
    Item(kGeoLoc, "RestAddress"),
    Item(kGeoLoc, "ZipCode"),
    Item(kGeoLoc, "Lon"),
    Item(kGeoLoc, "Lat"),
    Item(kGeoLoc, "Node"),
    Item(kGeoLoc, "Time", Use::kZero),
    Item(kGeoLoc, "DSec", Use::kZero),
    Item(kGeoLoc, "HighwayTime", Use::kZero),
    Item(kGeoLoc, "HighwayDSec", Use::kZero),
    Item(kGeoLoc, "HighwayDist", Use::kZero),
    Item(kGeoLoc, "Toll_SS", Use::kZero),
    Item(kGeoLoc, "Toll_S", Use::kZero),
    Item(kGeoLoc, "Toll_M", Use::kZero),
    Item(kGeoLoc, "Toll_L", Use::kZero),
    Item(kGeoLoc, "Toll_LL", Use::kZero),
    Item(kGeoLoc, "Tag"),
};
// The ten zeroed figures are those of kLocRequest, in the same order. The position is not: here it
// runs Lon, Lat, Node, there Node, Lon, Lat, so the two lists cannot share that part.
inline constexpr Form kGeoLocRequest = MakeForm(kGeoLoc, kGeoLocRequestItems);

// A network named in a request: folder and note empty, identifiers in
// braces.
inline constexpr FormItem kNWInfoRequestItems[] = {
    Item(kNWInfo, "Folder", Use::kEmpty), Item(kNWInfo, "Note", Use::kEmpty),
    Item(kNWInfo, "IsDetailExist"),       Item(kNWInfo, "IsTollExist"),
    Item(kNWInfo, "NWID", Use::kBraced),  Item(kNWInfo, "NWID_WithoutSpeed", Use::kBraced),
};
// Folder and Note keep their places as elements although their text is withheld; removing the
// items would remove the elements too. The two Exist items go out as stored. An identifier held as
// 1234 is sent as {1234}.
inline constexpr Form kNWInfoRequest = MakeForm(kNWInfo, kNWInfoRequestItems);

// None of the five items has a special use, so what this form settles is which elements go out and
// in what order.
inline constexpr FormItem kGeoParamRequestItems[] = {
    Item(kGeoParam, "Datum"),        Item(kGeoParam, "CoordinateFormat"),
    Item(kGeoParam, "AddressLevel"), Item(kGeoParam, "SearchEnumString"),
    Item(kGeoParam, "SearchFlag"),
};
inline constexpr Form kGeoParamRequest = MakeForm(kGeoParam, kGeoParamRequestItems);

// An item of the geocoding command: the search and its levels; the results
// go out empty.
inline constexpr FormItem kGeoItemRequestItems[] = {
    Item(kGeoItem, "SearchString"),
    Item(kGeoItem, "ResultLevel"),
    Item(kGeoItem, "UpperLevel"),
    Item(kGeoItem, "LowerLevel"),
    Item(kGeoItem, "ResultCode", Use::kEmpty),
    Item(kGeoItem, "ResultAddress", Use::kEmpty),
    Item(kGeoItem, "ResultRestAddress", Use::kEmpty),
    Item(kGeoItem, "ResultKana", Use::kEmpty),
    Item(kGeoItem, "ResultKataKana", Use::kEmpty),
    Item(kGeoItem, "ResultZip", Use::kEmpty),
    Item(kGeoItem, "Lon", Use::kEmpty),
    Item(kGeoItem, "Lat", Use::kEmpty),
    Item(kGeoItem, "Tag"),
};
// The eight results use kEmpty, where the address searches below use kBare for theirs. Tag differs
// as well: it is sent with its value here, but as a bare element there.
inline constexpr Form kGeoItemRequest = MakeForm(kGeoItem, kGeoItemRequestItems);

// The items of the address searches: what is searched, then the results as
// self-closing elements.
inline constexpr FormItem kSearchAddressItemRequestItems[] = {
    Item(kSearchAddressItem, "SearchAddress", Use::kTrimmed),
    Item(kSearchAddressItem, "AddressLevel"),
    Item(kSearchAddressItem, "AddressCode", Use::kBare),
    Item(kSearchAddressItem, "AnalyzedAddress", Use::kBare),
    Item(kSearchAddressItem, "RestAddress", Use::kBare),
    Item(kSearchAddressItem, "Lon", Use::kBare),
    Item(kSearchAddressItem, "Lat", Use::kBare),
    Item(kSearchAddressItem, "FullAddress", Use::kBare),
    Item(kSearchAddressItem, "Tag", Use::kBare),
};
// SearchAddress and AddressLevel are the only values sent. Tag is bare like the results, so the
// text a caller put there does not go out with the request.
inline constexpr Form kSearchAddressItemRequest =
    MakeForm(kSearchAddressItem, kSearchAddressItemRequestItems);

// The code goes out as the caller wrote it, without the trim of the others.
inline constexpr FormItem kCreateFullAddressByCodeItemRequestItems[] = {
    Item(kCreateFullAddressByCodeItem, "SearchAddressCode"),
    Item(kCreateFullAddressByCodeItem, "AddressLevel"),
    Item(kCreateFullAddressByCodeItem, "AddressCode", Use::kBare),
    Item(kCreateFullAddressByCodeItem, "FullAddress", Use::kBare),
    Item(kCreateFullAddressByCodeItem, "PrefAddress", Use::kBare),
    Item(kCreateFullAddressByCodeItem, "CityAddress", Use::kBare),
    Item(kCreateFullAddressByCodeItem, "StreetAddress", Use::kBare),
    Item(kCreateFullAddressByCodeItem, "BlockAddress", Use::kBare),
    Item(kCreateFullAddressByCodeItem, "HouseAddress", Use::kBare),
    Item(kCreateFullAddressByCodeItem, "OtherAddress", Use::kBare),
    Item(kCreateFullAddressByCodeItem, "Tag", Use::kBare),
};
// SearchAddressCode is the input and AddressCode a result, despite the similar names. A code
// padded with blanks is sent with its padding. The nine bare elements, AddressCode to Tag, are
// those the answer form takes values from.
inline constexpr Form kCreateFullAddressByCodeItemRequest =
    MakeForm(kCreateFullAddressByCodeItem, kCreateFullAddressByCodeItemRequestItems);

// The trimmed code is the only value sent. AddressItem stands for a whole address record, yet goes
// out as a single self-closing element with none of that record's contents.
inline constexpr FormItem kSearchAddressCodeItemRequestItems[] = {
    Item(kSearchAddressCodeItem, "SearchAddressCode", Use::kTrimmed),
    Item(kSearchAddressCodeItem, "AddressItem", Use::kBare),
    Item(kSearchAddressCodeItem, "Tag", Use::kBare),
};
inline constexpr Form kSearchAddressCodeItemRequest =
    MakeForm(kSearchAddressCodeItem, kSearchAddressCodeItemRequestItems);

// Distance is the one result without kBare: it goes out with whatever value the record holds,
// between two bare elements.
inline constexpr FormItem kGetNearestAddressItemRequestItems[] = {
    Item(kGetNearestAddressItem, "SearchLon", Use::kTrimmed),
    Item(kGetNearestAddressItem, "SearchLat", Use::kTrimmed),
    Item(kGetNearestAddressItem, "FullAddress", Use::kBare),
    Item(kGetNearestAddressItem, "AddressItem", Use::kBare),
    Item(kGetNearestAddressItem, "Distance"),
    Item(kGetNearestAddressItem, "Tag", Use::kBare),
};
inline constexpr Form kGetNearestAddressItemRequest =
    MakeForm(kGetNearestAddressItem, kGetNearestAddressItemRequestItems);

// FullAddress comes before Lon and Lat here, but after them in kSearchAddressItemRequest; the
// order matters when one list is taken as the pattern for another.
inline constexpr FormItem kSearchZipItemRequestItems[] = {
    Item(kSearchZipItem, "SearchZip", Use::kTrimmed),
    Item(kSearchZipItem, "AddressLevel"),
    Item(kSearchZipItem, "AddressCode", Use::kBare),
    Item(kSearchZipItem, "FullAddress", Use::kBare),
    Item(kSearchZipItem, "Lon", Use::kBare),
    Item(kSearchZipItem, "Lat", Use::kBare),
    Item(kSearchZipItem, "Tag", Use::kBare),
};
// kSearchZipItemAnswer lists the same seven elements in the same order, with SearchZip expected
// instead of trimmed and the bare ones taken as values.
inline constexpr Form kSearchZipItemRequest = MakeForm(kSearchZipItem, kSearchZipItemRequestItems);

// ---------------------------------------------------------------------------
// Answers.

// The identity in an answer of the generic distance command spells its URL
// element WSUrl.
inline constexpr FormItem kEnvironCommandAnswerItems[] = {
    Item(kEnviron, "UserID"), Item(kEnviron, "UUID"),
    Item(kEnviron, "HWUID"),  Item(kEnviron, "WSURL", Use::kValue, "WSUrl"),
    Item(kEnviron, "Host"),   Item(kEnviron, "Port"),
};
// The field is still looked up as WSURL; WSUrl is only the spelling of its element in this answer.
// kValue is written out because the element's name follows it in the argument list.
inline constexpr Form kEnvironCommandAnswer = MakeForm(kEnviron, kEnvironCommandAnswerItems);

// The search items come back with what was searched, which must be there and
// is not taken.
inline constexpr FormItem kSearchAddressItemAnswerItems[] = {
    Item(kSearchAddressItem, "SearchAddress", Use::kExpected),
    Item(kSearchAddressItem, "AddressLevel"),
    Item(kSearchAddressItem, "AddressCode"),
    Item(kSearchAddressItem, "AnalyzedAddress"),
    Item(kSearchAddressItem, "RestAddress"),
    Item(kSearchAddressItem, "Lon"),
    Item(kSearchAddressItem, "Lat"),
    Item(kSearchAddressItem, "FullAddress"),
    Item(kSearchAddressItem, "Tag"),
};
// As the echoed SearchAddress is not taken, the search text in the caller's record is not replaced
// by the one in the answer. AddressLevel, though also sent in the request, is taken back as a
// value.
inline constexpr Form kSearchAddressItemAnswer =
    MakeForm(kSearchAddressItem, kSearchAddressItemAnswerItems);

// The same eleven elements as in the request, in the same order. Only the searched code is an echo
// to be left alone; AddressCode, next but one, is a result and is taken.
inline constexpr FormItem kCreateFullAddressByCodeItemAnswerItems[] = {
    Item(kCreateFullAddressByCodeItem, "SearchAddressCode", Use::kExpected),
    Item(kCreateFullAddressByCodeItem, "AddressLevel"),
    Item(kCreateFullAddressByCodeItem, "AddressCode"),
    Item(kCreateFullAddressByCodeItem, "FullAddress"),
    Item(kCreateFullAddressByCodeItem, "PrefAddress"),
    Item(kCreateFullAddressByCodeItem, "CityAddress"),
    Item(kCreateFullAddressByCodeItem, "StreetAddress"),
    Item(kCreateFullAddressByCodeItem, "BlockAddress"),
    Item(kCreateFullAddressByCodeItem, "HouseAddress"),
    Item(kCreateFullAddressByCodeItem, "OtherAddress"),
    Item(kCreateFullAddressByCodeItem, "Tag"),
};
inline constexpr Form kCreateFullAddressByCodeItemAnswer =
    MakeForm(kCreateFullAddressByCodeItem, kCreateFullAddressByCodeItemAnswerItems);

// AddressItem has no kOptional here, unlike in kGetNearestAddressItemAnswer, so this form makes no
// allowance for an answer without the address record.
inline constexpr FormItem kSearchAddressCodeItemAnswerItems[] = {
    Item(kSearchAddressCodeItem, "SearchAddressCode", Use::kExpected),
    Item(kSearchAddressCodeItem, "AddressItem"),
    Item(kSearchAddressCodeItem, "Tag"),
};
inline constexpr Form kSearchAddressCodeItemAnswer =
    MakeForm(kSearchAddressCodeItem, kSearchAddressCodeItemAnswerItems);

// The nearest address: the searched position is not echoed, and the address
// record may be missing.
inline constexpr FormItem kGetNearestAddressItemAnswerItems[] = {
    Item(kGetNearestAddressItem, "FullAddress"),
    Item(kGetNearestAddressItem, "AddressItem", Use::kOptional),
    Item(kGetNearestAddressItem, "Distance"),
    Item(kGetNearestAddressItem, "Tag"),
};
// No item is marked kExpected, unlike in the other search answers: demanding SearchLon or
// SearchLat would ask for elements that this answer does not carry. FullAddress, Distance and Tag
// are not optional, even when the address record is absent.
inline constexpr Form kGetNearestAddressItemAnswer =
    MakeForm(kGetNearestAddressItem, kGetNearestAddressItemAnswerItems);

inline constexpr FormItem kSearchZipItemAnswerItems[] = {
    Item(kSearchZipItem, "SearchZip", Use::kExpected),
    Item(kSearchZipItem, "AddressLevel"),
    Item(kSearchZipItem, "AddressCode"),
    Item(kSearchZipItem, "FullAddress"),
    Item(kSearchZipItem, "Lon"),
    Item(kSearchZipItem, "Lat"),
    Item(kSearchZipItem, "Tag"),
};
// SearchZip must be present but leaves the record's own value alone. The other six items are taken
// as values, including Lon, Lat and Tag, which the request sent bare.
inline constexpr Form kSearchZipItemAnswer = MakeForm(kSearchZipItem, kSearchZipItemAnswerItems);

}  // namespace kolvarin::records::forms

#endif  // KOLVARIN_RECORDS_FORMS_H_
