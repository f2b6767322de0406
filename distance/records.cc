/*
 * Copies the records field by field into zeroed destinations, so that text and numbers can be
 * treated differently. Each record copy runs Start first, then assigns integers and sends text
 * through CopyField or CopyTag, both of which end in CopyTextBounded. The copies can alter their
 * source, since blanks are trimmed there. A field that a copy does not name stays zero in the
 * destination, so a field added to a record must be added to its copy too.
 */
#include "distance/records.h"

#include <cstring>

#include "platform/codepage.h"

namespace kolvarin {
namespace {

// The common rule, with the number of bytes looked at (`scan`, at most the
// field's width - 1) and the number copied (`keep` <= scan).
void CopyTextBounded(char* dst, char* src, std::size_t scan, std::size_t keep) {
  // n reaches scan only when no NUL comes earlier. If it stops short, src[n] is the NUL itself and
  // the loop below does nothing, which keeps the trailing blanks of a shorter text.
  std::size_t n = strnlen(src, scan);
  // Starts at src[n], the byte just past the scanned text, and goes back over blanks. With width
  // 8, AB and six blanks lose bytes 7 down to 2 and AB is left; AB, five blanks and a NUL stay as
  // they are, because src[7] is not a blank. Byte 0 is never cleared, so a field of blanks alone
  // comes out as one blank.
  for (std::size_t i = n; i > 0 && src[i] == ' '; --i) src[i] = '\0';
  // Measured again because the loop may have shortened the text.
  std::size_t len = strnlen(src, keep);
  // Only a text that runs on past keep can be cut inside a double-byte character; one that ends
  // exactly at keep has its NUL there and is copied whole. Reading src[len] stays inside the
  // field, as keep is at most its width - 1.
  if (len == keep && src[len] != '\0') len = platform::Cp932CutPoint(src, len);
  std::memcpy(dst, src, len);
  dst[len] = '\0';
}

// Common opening of the record copies. dst and src must be different records: the whole of dst is
// zeroed before any field is read, so copying a record onto itself would erase it. T must be a
// plain struct, since memset writes over its bytes.
template <typename T>
bool Start(T* dst, T* src) {
  if (dst == nullptr || src == nullptr) return false;
  std::memset(dst, 0, sizeof(T));
  return true;
}

}  // namespace

// width must be at least 1, since width - 1 is unsigned and would wrap at 0. CopyField takes it
// from the array type, so it matches the field there.
void CopyText(char* dst, char* src, std::size_t width) {
  CopyTextBounded(dst, src, width - 1, width - 1);
}

// The gap between the two limits shows only in a full field: a text of 127 bytes is scanned whole,
// then cut at 126, or earlier if that would split a double-byte character.
void CopyTag(char (&dst)[128], char (&src)[128]) {
  CopyTextBounded(dst, src, 127, 126);
}

int CopyEnviron(Environ* dst, Environ* src) {
  if (!Start(dst, src)) return -1;
  CopyField(dst->UserID, src->UserID);
  CopyField(dst->UUID, src->UUID);
  CopyField(dst->HWUID, src->HWUID);
  CopyField(dst->WSURL, src->WSURL);
  CopyField(dst->Host, src->Host);
  dst->Port = src->Port;
  return 0;
}

int CopyParam(Param* dst, Param* src) {
  if (!Start(dst, src)) return -1;
  dst->Datum = src->Datum;
  dst->CoordinateFormat = src->CoordinateFormat;
  dst->CalcKind = src->CalcKind;
  dst->NotUseHiway = src->NotUseHiway;
  dst->LocsOutput = src->LocsOutput;
  dst->PntsOutput = src->PntsOutput;
  dst->RnsOutput = src->RnsOutput;
  dst->TrdsOutput = src->TrdsOutput;
  dst->CalcRoute_HighwayOutput = src->CalcRoute_HighwayOutput;
  dst->CalcRoute_TollOutput = src->CalcRoute_TollOutput;
  dst->CalcRoute_RouteKind = src->CalcRoute_RouteKind;
  CopyField(dst->CalcArea_StartNode, src->CalcArea_StartNode);
  CopyField(dst->CalcArea_StartLon, src->CalcArea_StartLon);
  CopyField(dst->CalcArea_StartLat, src->CalcArea_StartLat);
  dst->CalcArea_AreaKind = src->CalcArea_AreaKind;
  dst->CalcArea_Range = src->CalcArea_Range;
  dst->CalcArea_PolygonLevel = src->CalcArea_PolygonLevel;
  dst->CalcArea_AreaDirection = src->CalcArea_AreaDirection;
  return 0;
}

// Tag alone goes through CopyTag, so it can lose one byte more than CopyField would take from the
// same 128-byte field.
int CopyLoc(Loc* dst, Loc* src) {
  if (!Start(dst, src)) return -1;
  CopyField(dst->Node, src->Node);
  CopyField(dst->Lon, src->Lon);
  CopyField(dst->Lat, src->Lat);
  dst->Time = src->Time;
  dst->DSec = src->DSec;
  dst->Dist = src->Dist;
  dst->HighwayTime = src->HighwayTime;
  dst->HighwayDSec = src->HighwayDSec;
  dst->HighwayDist = src->HighwayDist;
  dst->Toll_SS = src->Toll_SS;
  dst->Toll_S = src->Toll_S;
  dst->Toll_M = src->Toll_M;
  dst->Toll_L = src->Toll_L;
  dst->Toll_LL = src->Toll_LL;
  CopyTag(dst->Tag, src->Tag);
  return 0;
}

int CopyPnt(Pnt* dst, Pnt* src) {
  if (!Start(dst, src)) return -1;
  CopyField(dst->Lon, src->Lon);
  CopyField(dst->Lat, src->Lat);
  return 0;
}

int CopyRn(Rn* dst, Rn* src) {
  if (!Start(dst, src)) return -1;
  dst->LocFlag = src->LocFlag;
  dst->LinkFlag = src->LinkFlag;
  CopyField(dst->NLCode, src->NLCode);
  CopyField(dst->Name, src->Name);
  dst->Time = src->Time;
  dst->DSec = src->DSec;
  dst->Dist = src->Dist;
  dst->ICType = src->ICType;
  dst->Toll_SS = src->Toll_SS;
  dst->Toll_S = src->Toll_S;
  dst->Toll_M = src->Toll_M;
  dst->Toll_L = src->Toll_L;
  dst->Toll_LL = src->Toll_LL;
  CopyField(dst->Lon, src->Lon);
  CopyField(dst->Lat, src->Lat);
  return 0;
}

int CopyTrd(Trd* dst, Trd* src) {
  if (!Start(dst, src)) return -1;
  CopyField(dst->InRdName, src->InRdName);
  CopyField(dst->InICName, src->InICName);
  CopyField(dst->OutRdName, src->OutRdName);
  CopyField(dst->OutICName, src->OutICName);
  dst->Toll_SS = src->Toll_SS;
  dst->Toll_S = src->Toll_S;
  dst->Toll_M = src->Toll_M;
  dst->Toll_L = src->Toll_L;
  dst->Toll_LL = src->Toll_LL;
  dst->Dist = src->Dist;
  return 0;
}

int CopyNWInfo(NWInfo* dst, NWInfo* src) {
  if (!Start(dst, src)) return -1;
  CopyField(dst->Folder, src->Folder);
  CopyField(dst->Note, src->Note);
  dst->IsDetailExist = src->IsDetailExist;
  dst->IsTollExist = src->IsTollExist;
  CopyField(dst->NWID, src->NWID);
  CopyField(dst->NWID_WithoutSpeed, src->NWID_WithoutSpeed);
  return 0;
}

// Also called on the start point nested in area and one-way records, where it zeroes that part a
// second time without effect.
int CopyStartGeoPnt(StartGeoPnt* dst, StartGeoPnt* src) {
  if (!Start(dst, src)) return -1;
  CopyField(dst->SearchString, src->SearchString);
  dst->GeoLevel = src->GeoLevel;
  CopyField(dst->AddrCode, src->AddrCode);
  CopyField(dst->Address, src->Address);
  CopyField(dst->RestAddress, src->RestAddress);
  CopyField(dst->ZipCode, src->ZipCode);
  CopyField(dst->Lon, src->Lon);
  CopyField(dst->Lat, src->Lat);
  CopyField(dst->Node, src->Node);
  return 0;
}

int CopyStartPnt(StartPnt* dst, StartPnt* src) {
  if (!Start(dst, src)) return -1;
  CopyField(dst->Lon, src->Lon);
  CopyField(dst->Lat, src->Lat);
  CopyField(dst->Node, src->Node);
  return 0;
}

int CopyGeoLoc(GeoLoc* dst, GeoLoc* src) {
  if (!Start(dst, src)) return -1;
  CopyField(dst->SearchString, src->SearchString);
  dst->GeoLevel = src->GeoLevel;
  CopyField(dst->AddrCode, src->AddrCode);
  CopyField(dst->Address, src->Address);
  CopyField(dst->RestAddress, src->RestAddress);
  CopyField(dst->ZipCode, src->ZipCode);
  CopyField(dst->Node, src->Node);
  CopyField(dst->Lon, src->Lon);
  CopyField(dst->Lat, src->Lat);
  dst->Time = src->Time;
  dst->DSec = src->DSec;
  dst->Dist = src->Dist;
  dst->HighwayTime = src->HighwayTime;
  dst->HighwayDSec = src->HighwayDSec;
  dst->HighwayDist = src->HighwayDist;
  dst->Toll_SS = src->Toll_SS;
  dst->Toll_S = src->Toll_S;
  dst->Toll_M = src->Toll_M;
  dst->Toll_L = src->Toll_L;
  dst->Toll_LL = src->Toll_LL;
  CopyTag(dst->Tag, src->Tag);
  return 0;
}

int CopyCRParam(CRParam* dst, CRParam* src) {
  if (!Start(dst, src)) return -1;
  dst->Datum = src->Datum;
  dst->CoordinateFormat = src->CoordinateFormat;
  dst->CalcKind = src->CalcKind;
  dst->Transport = src->Transport;
  dst->PntsOutput = src->PntsOutput;
  dst->RnsOutput = src->RnsOutput;
  dst->TrdsOutput = src->TrdsOutput;
  dst->HighwayOutput = src->HighwayOutput;
  dst->TollOutput = src->TollOutput;
  dst->RouteKind = src->RouteKind;
  return 0;
}

int CopyCSLParam(CSLParam* dst, CSLParam* src) {
  if (!Start(dst, src)) return -1;
  dst->Datum = src->Datum;
  dst->CoordinateFormat = src->CoordinateFormat;
  return 0;
}

// The area and one-way records share their leading fields and the areas
// after the start point; these helpers copy what each generation has.
namespace {

// Works by member names alone, so it compiles only for records that have all nine fields. It makes
// no null check: callers run Start first.
template <typename T>
void CopyAreaCommon(T* dst, const T* src) {
  dst->Datum = src->Datum;
  dst->CoordinateFormat = src->CoordinateFormat;
  dst->CalcKind = src->CalcKind;
  dst->PolygonKind = src->PolygonKind;
  dst->AreaKind = src->AreaKind;
  dst->AreaRange = src->AreaRange;
  dst->PolygonLevel = src->PolygonLevel;
  dst->DonutPolygonLevel = src->DonutPolygonLevel;
  dst->AreaDirection = src->AreaDirection;
}

// Kept apart from CopyAreaCommon because the one-way copies carry no polygon fields.
template <typename T>
void CopyOneWayCommon(T* dst, const T* src) {
  dst->Datum = src->Datum;
  dst->CoordinateFormat = src->CoordinateFormat;
  dst->CalcKind = src->CalcKind;
  dst->AreaKind = src->AreaKind;
  dst->AreaRange = src->AreaRange;
  dst->AreaDirection = src->AreaDirection;
}

}  // namespace

int CopyCAParam(CAParam* dst, CAParam* src) {
  if (!Start(dst, src)) return -1;
  CopyAreaCommon(dst, src);
  dst->NotUseHiway = src->NotUseHiway;
  // The result can be ignored: the addresses of members of two checked records are not null, and
  // null is the only failure.
  CopyStartGeoPnt(&dst->StartGeoPnt, &src->StartGeoPnt);
  return 0;
}

int CopyCA2Param(CA2Param* dst, CA2Param* src) {
  if (!Start(dst, src)) return -1;
  CopyAreaCommon(dst, src);
  dst->NotUseHiway = src->NotUseHiway;
  dst->PolygonDetail = src->PolygonDetail;
  CopyStartGeoPnt(&dst->StartGeoPnt, &src->StartGeoPnt);
  return 0;
}

// This generation carries Transport where the two before it carry NotUseHiway, and a StartPnt
// without address fields in place of the StartGeoPnt.
int CopyCA3Param(CA3Param* dst, CA3Param* src) {
  if (!Start(dst, src)) return -1;
  CopyAreaCommon(dst, src);
  dst->Transport = src->Transport;
  dst->PolygonDetail = src->PolygonDetail;
  CopyStartPnt(&dst->StartPnt, &src->StartPnt);
  return 0;
}

int CopyCOWParam(COWParam* dst, COWParam* src) {
  if (!Start(dst, src)) return -1;
  CopyOneWayCommon(dst, src);
  dst->NotUseHiway = src->NotUseHiway;
  CopyStartGeoPnt(&dst->StartGeoPnt, &src->StartGeoPnt);
  return 0;
}

int CopyCOW2Param(COW2Param* dst, COW2Param* src) {
  if (!Start(dst, src)) return -1;
  CopyOneWayCommon(dst, src);
  dst->NotUseHiway = src->NotUseHiway;
  dst->HighwayOutput = src->HighwayOutput;
  dst->TollOutput = src->TollOutput;
  CopyStartGeoPnt(&dst->StartGeoPnt, &src->StartGeoPnt);
  return 0;
}

int CopyCOW3Param(COW3Param* dst, COW3Param* src) {
  if (!Start(dst, src)) return -1;
  CopyOneWayCommon(dst, src);
  dst->Transport = src->Transport;
  dst->HighwayOutput = src->HighwayOutput;
  dst->TollOutput = src->TollOutput;
  CopyStartPnt(&dst->StartPnt, &src->StartPnt);
  return 0;
}

// Adds to the fields of CopyCOW3Param the Pnts, Rns and Trds output settings and RouteKind, which
// CopyCRParam also copies.
int CopyCOW4Param(COW4Param* dst, COW4Param* src) {
  if (!Start(dst, src)) return -1;
  CopyOneWayCommon(dst, src);
  dst->Transport = src->Transport;
  dst->HighwayOutput = src->HighwayOutput;
  dst->TollOutput = src->TollOutput;
  dst->PntsOutput = src->PntsOutput;
  dst->RnsOutput = src->RnsOutput;
  dst->TrdsOutput = src->TrdsOutput;
  dst->RouteKind = src->RouteKind;
  CopyStartPnt(&dst->StartPnt, &src->StartPnt);
  return 0;
}

int CopyGeoParam(GeoParam* dst, GeoParam* src) {
  if (!Start(dst, src)) return -1;
  dst->Datum = src->Datum;
  dst->CoordinateFormat = src->CoordinateFormat;
  dst->AddressLevel = src->AddressLevel;
  dst->SearchFlag = src->SearchFlag;
  // CopyTextBounded never clears byte 0, which is why blanks alone come back as one. Only dst is
  // emptied below; src keeps its blank, and a string that was a single blank from the start is
  // emptied too.
  CopyField(dst->SearchEnumString, src->SearchEnumString);
  // A field of nothing but blanks arrives as a single blank: store it empty.
  if (std::strcmp(dst->SearchEnumString, " ") == 0) dst->SearchEnumString[0] = '\0';
  return 0;
}

int CopyGeoItem(GeoItem* dst, GeoItem* src) {
  if (!Start(dst, src)) return -1;
  CopyField(dst->SearchString, src->SearchString);
  dst->ResultLevel = src->ResultLevel;
  dst->UpperLevel = src->UpperLevel;
  dst->LowerLevel = src->LowerLevel;
  CopyField(dst->ResultCode, src->ResultCode);
  CopyField(dst->ResultAddress, src->ResultAddress);
  CopyField(dst->ResultRestAddress, src->ResultRestAddress);
  CopyField(dst->ResultKana, src->ResultKana);
  CopyField(dst->ResultKataKana, src->ResultKataKana);
  CopyField(dst->ResultZip, src->ResultZip);
  CopyField(dst->Lon, src->Lon);
  CopyField(dst->Lat, src->Lat);
  // As in CopyLoc, at most 126 bytes of the Tag arrive.
  CopyTag(dst->Tag, src->Tag);
  return 0;
}

int CopyGeoInfo(GeoInfo* dst, GeoInfo* src) {
  if (!Start(dst, src)) return -1;
  CopyField(dst->Folder, src->Folder);
  CopyField(dst->Note, src->Note);
  CopyField(dst->GeoID, src->GeoID);
  return 0;
}

}  // namespace kolvarin
