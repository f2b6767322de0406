/*
 * kolvarin_layout.h - the layout of the records of kolvarin.h, pinned.
 *
 * The records of kolvarin.h cross the interface as they stand: callers
 * allocate them, fill them byte for byte and hand them over, and the library
 * copies them in and out field by field.  A record whose size or field
 * offsets changed would be read and written wrongly by every program built
 * against another layout, so these assertions pin each record's size and the
 * offset of each of its fields, and stop any build where one differs.
 *
 * kolvarin.h includes this file at its end, after the records; include
 * kolvarin.h, not this file.
 */
#ifndef KOLVARIN_LAYOUT_H
#define KOLVARIN_LAYOUT_H

#ifndef KOLVARIN_H
#error "include kolvarin.h, which includes kolvarin_layout.h"
#endif

#include <stddef.h>

/* The neighbouring literals join, so a mismatch in the first check below reads Environ size. This
   check catches growth at the end of a record, which moves no offset: a longer Tag in Loc would
   leave every offset of Loc as it is and only raise its 272 bytes. */
#define NVX_CHECK_SIZE(T, n) NVX_STATIC_ASSERT(sizeof(T) == (n), #T " size")
/* Catches what the size check misses: two neighbours of equal width that change places, such as
   Time and DSec in Loc, keep the size but move both offsets. A field whose type changes while its
   width and place stay the same passes both checks. offsetof needs the complete type, so the
   records must be defined before the checks are reached. */
#define NVX_CHECK_AT(T, f, n) NVX_STATIC_ASSERT(offsetof(T, f) == (n), #T "." #f " offset")

/* Three fields of 64 bytes, 256 for WSURL and 64 for Host make 3 * 64 + 256 + 64 = 512, where Port
   begins. SentIdentity in pipeline/run.cc ends each of these five texts in the field's last byte,
   so at most 63 bytes of UserID and 255 of WSURL are sent. */
NVX_CHECK_SIZE(Environ, 528);
NVX_CHECK_AT(Environ, UserID, 0);
NVX_CHECK_AT(Environ, UUID, 64);
NVX_CHECK_AT(Environ, HWUID, 128);
NVX_CHECK_AT(Environ, WSURL, 192);
NVX_CHECK_AT(Environ, Host, 448);
NVX_CHECK_AT(Environ, Port, 512);
NVX_CHECK_AT(Environ, Reserved, 516);

/* Twelve steps of 4 bytes fill the first 48 bytes, with Reserved1 as the last of them. */
NVX_CHECK_SIZE(Param, 176);
NVX_CHECK_AT(Param, Datum, 0);
NVX_CHECK_AT(Param, CoordinateFormat, 4);
NVX_CHECK_AT(Param, CalcKind, 8);
NVX_CHECK_AT(Param, NotUseHiway, 12);
NVX_CHECK_AT(Param, LocsOutput, 16);
NVX_CHECK_AT(Param, PntsOutput, 20);
NVX_CHECK_AT(Param, RnsOutput, 24);
NVX_CHECK_AT(Param, TrdsOutput, 28);
NVX_CHECK_AT(Param, CalcRoute_HighwayOutput, 32);
NVX_CHECK_AT(Param, CalcRoute_TollOutput, 36);
NVX_CHECK_AT(Param, CalcRoute_RouteKind, 40);
NVX_CHECK_AT(Param, Reserved1, 44);
/* The three start fields have 32 bytes each, 48 + 3 * 32 = 144, the same room as Node, Lon and Lat
   have in Loc. */
NVX_CHECK_AT(Param, CalcArea_StartNode, 48);
NVX_CHECK_AT(Param, CalcArea_StartLon, 80);
NVX_CHECK_AT(Param, CalcArea_StartLat, 112);
NVX_CHECK_AT(Param, CalcArea_AreaKind, 144);
NVX_CHECK_AT(Param, CalcArea_Range, 148);
NVX_CHECK_AT(Param, CalcArea_PolygonLevel, 152);
NVX_CHECK_AT(Param, CalcArea_AreaDirection, 156);
NVX_CHECK_AT(Param, Reserved2, 160);

/* GeoLoc repeats this whole record from its own offset 608 on, so a change here has to be matched
   there if the two are to stay parallel. */
NVX_CHECK_SIZE(Loc, 272);
NVX_CHECK_AT(Loc, Node, 0);
NVX_CHECK_AT(Loc, Lon, 32);
NVX_CHECK_AT(Loc, Lat, 64);
NVX_CHECK_AT(Loc, Time, 96);
NVX_CHECK_AT(Loc, DSec, 100);
NVX_CHECK_AT(Loc, Dist, 104);
NVX_CHECK_AT(Loc, HighwayTime, 108);
NVX_CHECK_AT(Loc, HighwayDSec, 112);
NVX_CHECK_AT(Loc, HighwayDist, 116);
NVX_CHECK_AT(Loc, Toll_SS, 120);
NVX_CHECK_AT(Loc, Toll_S, 124);
NVX_CHECK_AT(Loc, Toll_M, 128);
NVX_CHECK_AT(Loc, Toll_L, 132);
NVX_CHECK_AT(Loc, Toll_LL, 136);
/* These 4 bytes bring Tag to 144, which leaves it 272 - 144 = 128 bytes. */
NVX_CHECK_AT(Loc, Reserved, 140);
NVX_CHECK_AT(Loc, Tag, 144);

/* Two fields of 32 bytes and nothing spare, so consecutive elements of an array of Pnt lie 64
   bytes apart. */
NVX_CHECK_SIZE(Pnt, 64);
NVX_CHECK_AT(Pnt, Lon, 0);
NVX_CHECK_AT(Pnt, Lat, 32);

/* The order differs from Loc: the coordinates close the record, at 160 and 192, instead of
   standing near its start. Code that handles both must go by field name, not by a shared offset. */
NVX_CHECK_SIZE(Rn, 224);
NVX_CHECK_AT(Rn, LocFlag, 0);
NVX_CHECK_AT(Rn, LinkFlag, 4);
NVX_CHECK_AT(Rn, Reserved1, 8);
NVX_CHECK_AT(Rn, NLCode, 16);
NVX_CHECK_AT(Rn, Name, 48);
NVX_CHECK_AT(Rn, Time, 112);
NVX_CHECK_AT(Rn, DSec, 116);
NVX_CHECK_AT(Rn, Dist, 120);
NVX_CHECK_AT(Rn, ICType, 124);
NVX_CHECK_AT(Rn, Toll_SS, 128);
NVX_CHECK_AT(Rn, Toll_S, 132);
NVX_CHECK_AT(Rn, Toll_M, 136);
NVX_CHECK_AT(Rn, Toll_L, 140);
NVX_CHECK_AT(Rn, Toll_LL, 144);
/* Twelve bytes, from 148 to 160, stand between the last toll and Lon. */
NVX_CHECK_AT(Rn, Reserved2, 148);
NVX_CHECK_AT(Rn, Lon, 160);
NVX_CHECK_AT(Rn, Lat, 192);

/* Two pairs of names, in and out, take 4 * 64 = 256 bytes. The tolls follow in the same order as
   in Loc and Rn, from Toll_SS to Toll_LL in steps of 4. */
NVX_CHECK_SIZE(Trd, 288);
NVX_CHECK_AT(Trd, InRdName, 0);
NVX_CHECK_AT(Trd, InICName, 64);
NVX_CHECK_AT(Trd, OutRdName, 128);
NVX_CHECK_AT(Trd, OutICName, 192);
NVX_CHECK_AT(Trd, Toll_SS, 256);
NVX_CHECK_AT(Trd, Toll_S, 260);
NVX_CHECK_AT(Trd, Toll_M, 264);
NVX_CHECK_AT(Trd, Toll_L, 268);
NVX_CHECK_AT(Trd, Toll_LL, 272);
NVX_CHECK_AT(Trd, Dist, 276);
NVX_CHECK_AT(Trd, Reserved, 280);

/* Folder has 260 bytes, which is not a multiple of 16; the 12 of Reserved1 bring Note to 272.
   GeoInfo opens with the same three spans. */
NVX_CHECK_SIZE(NWInfo, 672);
NVX_CHECK_AT(NWInfo, Folder, 0);
NVX_CHECK_AT(NWInfo, Reserved1, 260);
NVX_CHECK_AT(NWInfo, Note, 272);
NVX_CHECK_AT(NWInfo, IsDetailExist, 528);
NVX_CHECK_AT(NWInfo, IsTollExist, 532);
NVX_CHECK_AT(NWInfo, Reserved2, 536);
/* Both identifiers have 64 bytes: 544 + 64 = 608, and 608 + 64 = 672, the end of the record. */
NVX_CHECK_AT(NWInfo, NWID, 544);
NVX_CHECK_AT(NWInfo, NWID_WithoutSpeed, 608);

/* Transport stands at 12, where Param has NotUseHiway, and the output switches follow without a
   LocsOutput, so PntsOutput is at 16 here and at 20 in Param. The two records can't be read
   through one another. */
NVX_CHECK_SIZE(CRParam, 48);
NVX_CHECK_AT(CRParam, Datum, 0);
NVX_CHECK_AT(CRParam, CoordinateFormat, 4);
NVX_CHECK_AT(CRParam, CalcKind, 8);
NVX_CHECK_AT(CRParam, Transport, 12);
NVX_CHECK_AT(CRParam, PntsOutput, 16);
NVX_CHECK_AT(CRParam, RnsOutput, 20);
NVX_CHECK_AT(CRParam, TrdsOutput, 24);
NVX_CHECK_AT(CRParam, HighwayOutput, 28);
NVX_CHECK_AT(CRParam, TollOutput, 32);
NVX_CHECK_AT(CRParam, RouteKind, 36);
NVX_CHECK_AT(CRParam, Reserved, 40);

/* Just the two fields that also open Param, CRParam and GeoParam at the same offsets, with no
   reserved bytes behind them. */
NVX_CHECK_SIZE(CSLParam, 8);
NVX_CHECK_AT(CSLParam, Datum, 0);
NVX_CHECK_AT(CSLParam, CoordinateFormat, 4);

/* Embedded whole in CAParam, CA2Param, COWParam and COW2Param, where 704 bytes are set aside for
   it; a change of this size moves all that follows it in those four. */
NVX_CHECK_SIZE(StartGeoPnt, 704);
NVX_CHECK_AT(StartGeoPnt, SearchString, 0);
NVX_CHECK_AT(StartGeoPnt, GeoLevel, 256);
NVX_CHECK_AT(StartGeoPnt, Reserved, 260);
NVX_CHECK_AT(StartGeoPnt, AddrCode, 272);
NVX_CHECK_AT(StartGeoPnt, Address, 296);
NVX_CHECK_AT(StartGeoPnt, RestAddress, 336);
NVX_CHECK_AT(StartGeoPnt, ZipCode, 592);
/* The order here is Lon, Lat, Node. GeoLoc matches this record up to ZipCode but then puts Node
   first, so a block copy past offset 608 would mix the fields up. */
NVX_CHECK_AT(StartGeoPnt, Lon, 608);
NVX_CHECK_AT(StartGeoPnt, Lat, 640);
NVX_CHECK_AT(StartGeoPnt, Node, 672);

/* The short counterpart of StartGeoPnt, 3 * 32 = 96 bytes, held by CA3Param, COW3Param and
   COW4Param. It is 704 - 96 = 608 bytes shorter, and that difference explains the offsets in those
   records. */
NVX_CHECK_SIZE(StartPnt, 96);
NVX_CHECK_AT(StartPnt, Lon, 0);
NVX_CHECK_AT(StartPnt, Lat, 32);
NVX_CHECK_AT(StartPnt, Node, 64);

/* The start point lies between 32 and 736, and 736 - 32 = 704 is the size pinned for StartGeoPnt. */
NVX_CHECK_SIZE(CAParam, 768);
NVX_CHECK_AT(CAParam, Datum, 0);
NVX_CHECK_AT(CAParam, CoordinateFormat, 4);
NVX_CHECK_AT(CAParam, CalcKind, 8);
NVX_CHECK_AT(CAParam, NotUseHiway, 12);
NVX_CHECK_AT(CAParam, PolygonKind, 16);
NVX_CHECK_AT(CAParam, Reserved1, 20);
NVX_CHECK_AT(CAParam, StartGeoPnt, 32);
NVX_CHECK_AT(CAParam, AreaKind, 736);
NVX_CHECK_AT(CAParam, AreaRange, 740);
NVX_CHECK_AT(CAParam, PolygonLevel, 744);
NVX_CHECK_AT(CAParam, DonutPolygonLevel, 748);
NVX_CHECK_AT(CAParam, AreaDirection, 752);
NVX_CHECK_AT(CAParam, Reserved2, 756);

/* Same size and offsets as CAParam up to AreaDirection. PolygonDetail takes the first 4 of the 12
   bytes that are reserved there from 756, so Reserved2 begins at 760 and the total stays 768. */
NVX_CHECK_SIZE(CA2Param, 768);
NVX_CHECK_AT(CA2Param, Datum, 0);
NVX_CHECK_AT(CA2Param, CoordinateFormat, 4);
NVX_CHECK_AT(CA2Param, CalcKind, 8);
NVX_CHECK_AT(CA2Param, NotUseHiway, 12);
NVX_CHECK_AT(CA2Param, PolygonKind, 16);
NVX_CHECK_AT(CA2Param, Reserved1, 20);
NVX_CHECK_AT(CA2Param, StartGeoPnt, 32);
NVX_CHECK_AT(CA2Param, AreaKind, 736);
NVX_CHECK_AT(CA2Param, AreaRange, 740);
NVX_CHECK_AT(CA2Param, PolygonLevel, 744);
NVX_CHECK_AT(CA2Param, DonutPolygonLevel, 748);
NVX_CHECK_AT(CA2Param, AreaDirection, 752);
NVX_CHECK_AT(CA2Param, PolygonDetail, 756);
NVX_CHECK_AT(CA2Param, Reserved2, 760);

/* CA2Param with Transport in place of NotUseHiway and a StartPnt in place of the StartGeoPnt. All
   fields after the start point lie 608 bytes lower: AreaKind moves from 736 to 128, PolygonDetail
   from 756 to 148, and the size from 768 to 160. */
NVX_CHECK_SIZE(CA3Param, 160);
NVX_CHECK_AT(CA3Param, Datum, 0);
NVX_CHECK_AT(CA3Param, CoordinateFormat, 4);
NVX_CHECK_AT(CA3Param, CalcKind, 8);
NVX_CHECK_AT(CA3Param, Transport, 12);
NVX_CHECK_AT(CA3Param, PolygonKind, 16);
NVX_CHECK_AT(CA3Param, Reserved1, 20);
NVX_CHECK_AT(CA3Param, StartPnt, 32);
NVX_CHECK_AT(CA3Param, AreaKind, 128);
NVX_CHECK_AT(CA3Param, AreaRange, 132);
NVX_CHECK_AT(CA3Param, PolygonLevel, 136);
NVX_CHECK_AT(CA3Param, DonutPolygonLevel, 140);
NVX_CHECK_AT(CA3Param, AreaDirection, 144);
NVX_CHECK_AT(CA3Param, PolygonDetail, 148);
NVX_CHECK_AT(CA3Param, Reserved2, 152);

/* Without the polygon fields the start point begins at 16 rather than 32, and it ends at 16 + 704
   = 720. */
NVX_CHECK_SIZE(COWParam, 736);
NVX_CHECK_AT(COWParam, Datum, 0);
NVX_CHECK_AT(COWParam, CoordinateFormat, 4);
NVX_CHECK_AT(COWParam, CalcKind, 8);
NVX_CHECK_AT(COWParam, NotUseHiway, 12);
NVX_CHECK_AT(COWParam, StartGeoPnt, 16);
NVX_CHECK_AT(COWParam, AreaKind, 720);
NVX_CHECK_AT(COWParam, AreaRange, 724);
NVX_CHECK_AT(COWParam, AreaDirection, 728);
NVX_CHECK_AT(COWParam, Reserved, 732);

/* Equal to COWParam up to AreaDirection, but two more fields and 12 reserved bytes make it 16
   bytes longer. A COWParam is therefore too short to be read as a COW2Param. */
NVX_CHECK_SIZE(COW2Param, 752);
NVX_CHECK_AT(COW2Param, Datum, 0);
NVX_CHECK_AT(COW2Param, CoordinateFormat, 4);
NVX_CHECK_AT(COW2Param, CalcKind, 8);
NVX_CHECK_AT(COW2Param, NotUseHiway, 12);
NVX_CHECK_AT(COW2Param, StartGeoPnt, 16);
NVX_CHECK_AT(COW2Param, AreaKind, 720);
NVX_CHECK_AT(COW2Param, AreaRange, 724);
NVX_CHECK_AT(COW2Param, AreaDirection, 728);
NVX_CHECK_AT(COW2Param, HighwayOutput, 732);
NVX_CHECK_AT(COW2Param, TollOutput, 736);
NVX_CHECK_AT(COW2Param, Reserved, 740);

/* COW2Param with a 96-byte start point, so the fields after it lie 608 bytes lower: HighwayOutput
   is at 732 - 608 = 124, and the size is 752 - 608 = 144. */
NVX_CHECK_SIZE(COW3Param, 144);
NVX_CHECK_AT(COW3Param, Datum, 0);
NVX_CHECK_AT(COW3Param, CoordinateFormat, 4);
NVX_CHECK_AT(COW3Param, CalcKind, 8);
NVX_CHECK_AT(COW3Param, Transport, 12);
NVX_CHECK_AT(COW3Param, StartPnt, 16);
NVX_CHECK_AT(COW3Param, AreaKind, 112);
NVX_CHECK_AT(COW3Param, AreaRange, 116);
NVX_CHECK_AT(COW3Param, AreaDirection, 120);
NVX_CHECK_AT(COW3Param, HighwayOutput, 124);
NVX_CHECK_AT(COW3Param, TollOutput, 128);
NVX_CHECK_AT(COW3Param, Reserved, 132);

/* Equal to COW3Param up to TollOutput. The three output switches fill the 12 bytes reserved there
   from 132, and RouteKind at 144 begins where a COW3Param ends. */
NVX_CHECK_SIZE(COW4Param, 160);
NVX_CHECK_AT(COW4Param, Datum, 0);
NVX_CHECK_AT(COW4Param, CoordinateFormat, 4);
NVX_CHECK_AT(COW4Param, CalcKind, 8);
NVX_CHECK_AT(COW4Param, Transport, 12);
NVX_CHECK_AT(COW4Param, StartPnt, 16);
NVX_CHECK_AT(COW4Param, AreaKind, 112);
NVX_CHECK_AT(COW4Param, AreaRange, 116);
NVX_CHECK_AT(COW4Param, AreaDirection, 120);
NVX_CHECK_AT(COW4Param, HighwayOutput, 124);
NVX_CHECK_AT(COW4Param, TollOutput, 128);
NVX_CHECK_AT(COW4Param, PntsOutput, 132);
NVX_CHECK_AT(COW4Param, RnsOutput, 136);
NVX_CHECK_AT(COW4Param, TrdsOutput, 140);
NVX_CHECK_AT(COW4Param, RouteKind, 144);
NVX_CHECK_AT(COW4Param, Reserved, 148);

/* A search part like the start of StartGeoPnt, followed from 608 by the fields of Loc in the same
   order and spacing: Time is at 608 + 96 = 704, Tag at 608 + 144 = 752, and the end at 608 + 272 =
   880. */
NVX_CHECK_SIZE(GeoLoc, 880);
NVX_CHECK_AT(GeoLoc, SearchString, 0);
NVX_CHECK_AT(GeoLoc, GeoLevel, 256);
NVX_CHECK_AT(GeoLoc, Reserved1, 260);
NVX_CHECK_AT(GeoLoc, AddrCode, 272);
NVX_CHECK_AT(GeoLoc, Address, 296);
NVX_CHECK_AT(GeoLoc, RestAddress, 336);
NVX_CHECK_AT(GeoLoc, ZipCode, 592);
NVX_CHECK_AT(GeoLoc, Node, 608);
NVX_CHECK_AT(GeoLoc, Lon, 640);
NVX_CHECK_AT(GeoLoc, Lat, 672);
NVX_CHECK_AT(GeoLoc, Time, 704);
NVX_CHECK_AT(GeoLoc, DSec, 708);
NVX_CHECK_AT(GeoLoc, Dist, 712);
NVX_CHECK_AT(GeoLoc, HighwayTime, 716);
NVX_CHECK_AT(GeoLoc, HighwayDSec, 720);
NVX_CHECK_AT(GeoLoc, HighwayDist, 724);
NVX_CHECK_AT(GeoLoc, Toll_SS, 728);
NVX_CHECK_AT(GeoLoc, Toll_S, 732);
NVX_CHECK_AT(GeoLoc, Toll_M, 736);
NVX_CHECK_AT(GeoLoc, Toll_L, 740);
NVX_CHECK_AT(GeoLoc, Toll_LL, 744);
NVX_CHECK_AT(GeoLoc, Reserved2, 748);
NVX_CHECK_AT(GeoLoc, Tag, 752);

/* Two fields of 64 bytes, then fourteen steps of 4 bytes from 128 to 184. */
NVX_CHECK_SIZE(UserInformation, 464);
NVX_CHECK_AT(UserInformation, MemberKind, 0);
NVX_CHECK_AT(UserInformation, ExpiryDate, 64);
NVX_CHECK_AT(UserInformation, CalcInterval, 128);
NVX_CHECK_AT(UserInformation, CalcRouteMaxLocs, 132);
NVX_CHECK_AT(UserInformation, CalcOptRouteMaxLocs, 136);
NVX_CHECK_AT(UserInformation, CalcAreaMaxTime, 140);
NVX_CHECK_AT(UserInformation, CalcAreaMaxDist, 144);
NVX_CHECK_AT(UserInformation, CalcAreaMaxLocs, 148);
NVX_CHECK_AT(UserInformation, GeoMaxAddressLevel, 152);
NVX_CHECK_AT(UserInformation, GeoInterval, 156);
NVX_CHECK_AT(UserInformation, GeoEnumInterval, 160);
NVX_CHECK_AT(UserInformation, GeoMaxLocs, 164);
NVX_CHECK_AT(UserInformation, CalcCount, 168);
NVX_CHECK_AT(UserInformation, MaxCalcCount, 172);
NVX_CHECK_AT(UserInformation, GeoCount, 176);
NVX_CHECK_AT(UserInformation, MaxGeoCount, 180);
NVX_CHECK_AT(UserInformation, Reserved, 184);
/* The expansion fields are pinned like the others: four steps of 4 bytes up to 208, then four
   spans of 64, 208 + 4 * 64 = 464. */
NVX_CHECK_AT(UserInformation, Expand_I32_1, 192);
NVX_CHECK_AT(UserInformation, Expand_I32_2, 196);
NVX_CHECK_AT(UserInformation, Expand_I32_3, 200);
NVX_CHECK_AT(UserInformation, Expand_I32_4, 204);
NVX_CHECK_AT(UserInformation, Expand_Str_1, 208);
NVX_CHECK_AT(UserInformation, Expand_Str_2, 272);
NVX_CHECK_AT(UserInformation, Expand_Str_3, 336);
NVX_CHECK_AT(UserInformation, Expand_Str_4, 400);

/* SearchEnumString has the last 256 bytes, from 16 to 272. */
NVX_CHECK_SIZE(GeoParam, 272);
NVX_CHECK_AT(GeoParam, Datum, 0);
NVX_CHECK_AT(GeoParam, CoordinateFormat, 4);
NVX_CHECK_AT(GeoParam, AddressLevel, 8);
NVX_CHECK_AT(GeoParam, SearchFlag, 12);
NVX_CHECK_AT(GeoParam, SearchEnumString, 16);

/* The three levels are only 2 bytes apart here, while GeoAddressItem spaces its levels by 4, so
   the level fields of the two records differ in width. */
NVX_CHECK_SIZE(GeoItem, 928);
NVX_CHECK_AT(GeoItem, SearchString, 0);
NVX_CHECK_AT(GeoItem, ResultLevel, 256);
NVX_CHECK_AT(GeoItem, UpperLevel, 258);
NVX_CHECK_AT(GeoItem, LowerLevel, 260);
NVX_CHECK_AT(GeoItem, Reserved1, 262);
NVX_CHECK_AT(GeoItem, ResultCode, 264);
NVX_CHECK_AT(GeoItem, ResultAddress, 288);
NVX_CHECK_AT(GeoItem, Reserved2, 328);
NVX_CHECK_AT(GeoItem, ResultRestAddress, 336);
NVX_CHECK_AT(GeoItem, ResultKana, 592);
NVX_CHECK_AT(GeoItem, ResultKataKana, 656);
NVX_CHECK_AT(GeoItem, ResultZip, 720);
NVX_CHECK_AT(GeoItem, Lon, 736);
NVX_CHECK_AT(GeoItem, Lat, 768);
NVX_CHECK_AT(GeoItem, Tag, 800);

/* GeoID follows Note directly at 528, where NWInfo has IsDetailExist. */
NVX_CHECK_SIZE(GeoInfo, 592);
NVX_CHECK_AT(GeoInfo, Folder, 0);
NVX_CHECK_AT(GeoInfo, Reserved, 260);
NVX_CHECK_AT(GeoInfo, Note, 272);
NVX_CHECK_AT(GeoInfo, GeoID, 528);

/* SearchFlag is at 8 because there is no AddressLevel before it; in GeoParam it stands at 12. */
NVX_CHECK_SIZE(AddressSearchParam, 12);
NVX_CHECK_AT(AddressSearchParam, Datum, 0);
NVX_CHECK_AT(AddressSearchParam, CoordinateFormat, 4);
NVX_CHECK_AT(AddressSearchParam, SearchFlag, 8);

/* Its 512 bytes are the span that SearchAddressCodeItem and GetNearestAddressItem keep for their
   AddressItem. */
NVX_CHECK_SIZE(GeoAddressItem, 512);
NVX_CHECK_AT(GeoAddressItem, AddressLevel, 0);
NVX_CHECK_AT(GeoAddressItem, UpperAddressLevel, 4);
NVX_CHECK_AT(GeoAddressItem, LowerAddressLevel, 8);
NVX_CHECK_AT(GeoAddressItem, Reserved1, 12);
NVX_CHECK_AT(GeoAddressItem, AddressCode, 16);
NVX_CHECK_AT(GeoAddressItem, Reserved2, 40);
NVX_CHECK_AT(GeoAddressItem, Address, 48);
NVX_CHECK_AT(GeoAddressItem, Kana, 304);
NVX_CHECK_AT(GeoAddressItem, KataKana, 368);
NVX_CHECK_AT(GeoAddressItem, Zip, 432);
NVX_CHECK_AT(GeoAddressItem, Lon, 448);
NVX_CHECK_AT(GeoAddressItem, Lat, 480);

/* Four texts of 256 bytes each; FullAddress comes after the coordinates, not beside the other two
   results. */
NVX_CHECK_SIZE(SearchAddressItem, 1248);
NVX_CHECK_AT(SearchAddressItem, SearchAddress, 0);
NVX_CHECK_AT(SearchAddressItem, AddressLevel, 256);
NVX_CHECK_AT(SearchAddressItem, Reserved, 260);
NVX_CHECK_AT(SearchAddressItem, AddressCode, 264);
NVX_CHECK_AT(SearchAddressItem, AnalyzedAddress, 288);
NVX_CHECK_AT(SearchAddressItem, RestAddress, 544);
NVX_CHECK_AT(SearchAddressItem, Lon, 800);
NVX_CHECK_AT(SearchAddressItem, Lat, 832);
NVX_CHECK_AT(SearchAddressItem, FullAddress, 864);
NVX_CHECK_AT(SearchAddressItem, Tag, 1120);

/* FullAddress and the six parts after it have 256 bytes each, 64 + 7 * 256 = 1856, where Tag
   begins. */
NVX_CHECK_SIZE(CreateFullAddressByCodeItem, 1984);
NVX_CHECK_AT(CreateFullAddressByCodeItem, SearchAddressCode, 0);
NVX_CHECK_AT(CreateFullAddressByCodeItem, AddressLevel, 24);
NVX_CHECK_AT(CreateFullAddressByCodeItem, Reserved1, 28);
NVX_CHECK_AT(CreateFullAddressByCodeItem, AddressCode, 32);
NVX_CHECK_AT(CreateFullAddressByCodeItem, Reserved2, 56);
NVX_CHECK_AT(CreateFullAddressByCodeItem, FullAddress, 64);
NVX_CHECK_AT(CreateFullAddressByCodeItem, PrefAddress, 320);
NVX_CHECK_AT(CreateFullAddressByCodeItem, CityAddress, 576);
NVX_CHECK_AT(CreateFullAddressByCodeItem, StreetAddress, 832);
NVX_CHECK_AT(CreateFullAddressByCodeItem, BlockAddress, 1088);
NVX_CHECK_AT(CreateFullAddressByCodeItem, HouseAddress, 1344);
NVX_CHECK_AT(CreateFullAddressByCodeItem, OtherAddress, 1600);
NVX_CHECK_AT(CreateFullAddressByCodeItem, Tag, 1856);

/* AddressItem spans 544 - 32 = 512 bytes, the size of GeoAddressItem. */
NVX_CHECK_SIZE(SearchAddressCodeItem, 672);
NVX_CHECK_AT(SearchAddressCodeItem, SearchAddressCode, 0);
NVX_CHECK_AT(SearchAddressCodeItem, Reserved, 24);
NVX_CHECK_AT(SearchAddressCodeItem, AddressItem, 32);
NVX_CHECK_AT(SearchAddressCodeItem, Tag, 544);

NVX_CHECK_SIZE(GetNearestAddressItem, 968);
NVX_CHECK_AT(GetNearestAddressItem, SearchLon, 0);
NVX_CHECK_AT(GetNearestAddressItem, SearchLat, 32);
/* FullAddress has only 128 bytes here, against 256 in SearchAddressItem and ZipItem, so a length
   limit taken from those would run into Reserved. */
NVX_CHECK_AT(GetNearestAddressItem, FullAddress, 64);
NVX_CHECK_AT(GetNearestAddressItem, Reserved, 192);
NVX_CHECK_AT(GetNearestAddressItem, AddressItem, 320);
NVX_CHECK_AT(GetNearestAddressItem, Distance, 832);
NVX_CHECK_AT(GetNearestAddressItem, Tag, 840);

/* The searched code comes first, in 16 bytes, and Tag takes the last 128. */
NVX_CHECK_SIZE(SearchZipItem, 496);
NVX_CHECK_AT(SearchZipItem, SearchZip, 0);
NVX_CHECK_AT(SearchZipItem, AddressCode, 16);
NVX_CHECK_AT(SearchZipItem, AddressLevel, 40);
NVX_CHECK_AT(SearchZipItem, Reserved, 44);
NVX_CHECK_AT(SearchZipItem, FullAddress, 48);
NVX_CHECK_AT(SearchZipItem, Lon, 304);
NVX_CHECK_AT(SearchZipItem, Lat, 336);
NVX_CHECK_AT(SearchZipItem, Tag, 368);

/* Holds the result fields of SearchZipItem in another order, with its own Zip at 288; only Lon and
   Lat share their offsets, 304 and 336. */
NVX_CHECK_SIZE(ZipItem, 368);
NVX_CHECK_AT(ZipItem, AddressLevel, 0);
NVX_CHECK_AT(ZipItem, Reserved, 4);
NVX_CHECK_AT(ZipItem, AddressCode, 8);
NVX_CHECK_AT(ZipItem, FullAddress, 32);
NVX_CHECK_AT(ZipItem, Zip, 288);
NVX_CHECK_AT(ZipItem, Lon, 304);
NVX_CHECK_AT(ZipItem, Lat, 336);

#endif /* KOLVARIN_LAYOUT_H */
