// Copies of the records that cross the interface.
//
// Every copy zeroes the whole destination, copies integers as they stand and
// copies each text field by CopyText.  The copies take a non-const source:
// CopyText trims, in the source itself, the trailing blanks of a field that
// fills its whole width.  Each returns -1 when a pointer is null (nothing is
// written) and 0 otherwise.
#ifndef KOLVARIN_DISTANCE_RECORDS_H_
#define KOLVARIN_DISTANCE_RECORDS_H_

#include <cstddef>

#include "kolvarin.h"

namespace kolvarin {

// Copies the text of a field of `width` bytes into a field of the same width.
// The text is at most width-1 bytes (the first NUL ends it earlier).  When it
// fills them all, the blanks ending at that last position are overwritten
// with NULs in src first.  At most width-1 bytes are copied, cut back so that
// no half of a double-byte character is left, and dst is NUL-terminated.
void CopyText(char* dst, char* src, std::size_t width);

// The Tag rule: the text is looked at up to 127 bytes, but at most 126 bytes
// are copied.
void CopyTag(char (&dst)[128], char (&src)[128]);

template <std::size_t W>
inline void CopyField(char (&dst)[W], char (&src)[W]) {
  CopyText(dst, src, W);
}

int CopyEnviron(Environ* dst, Environ* src);
int CopyParam(Param* dst, Param* src);
int CopyLoc(Loc* dst, Loc* src);
int CopyPnt(Pnt* dst, Pnt* src);
int CopyRn(Rn* dst, Rn* src);
int CopyTrd(Trd* dst, Trd* src);
int CopyNWInfo(NWInfo* dst, NWInfo* src);
int CopyStartGeoPnt(StartGeoPnt* dst, StartGeoPnt* src);
int CopyStartPnt(StartPnt* dst, StartPnt* src);
int CopyGeoLoc(GeoLoc* dst, GeoLoc* src);

int CopyCRParam(CRParam* dst, CRParam* src);
int CopyCSLParam(CSLParam* dst, CSLParam* src);
int CopyCAParam(CAParam* dst, CAParam* src);
int CopyCA2Param(CA2Param* dst, CA2Param* src);
int CopyCA3Param(CA3Param* dst, CA3Param* src);
int CopyCOWParam(COWParam* dst, COWParam* src);
int CopyCOW2Param(COW2Param* dst, COW2Param* src);
int CopyCOW3Param(COW3Param* dst, COW3Param* src);
int CopyCOW4Param(COW4Param* dst, COW4Param* src);

int CopyGeoParam(GeoParam* dst, GeoParam* src);
int CopyGeoItem(GeoItem* dst, GeoItem* src);
int CopyGeoInfo(GeoInfo* dst, GeoInfo* src);

}  // namespace kolvarin

#endif  // KOLVARIN_DISTANCE_RECORDS_H_
