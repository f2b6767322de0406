// Get and Set of the parameter records of the calculations.  Get zeroes the
// caller's record and copies the stored one into it; Set stores a copy of the
// caller's record.  Both return 1, or 0 with the record's code when the
// pointer is null.
#ifndef KOLVARIN_DISTANCE_PARAMS_H_
#define KOLVARIN_DISTANCE_PARAMS_H_

#include "kolvarin.h"

namespace kolvarin::distance {

int GetCRParam(CRParam* out);
int SetCRParam(CRParam* in);
int GetCSLParam(CSLParam* out);
int SetCSLParam(CSLParam* in);
int GetCAParam(CAParam* out);
int SetCAParam(CAParam* in);
int GetCA2Param(CA2Param* out);
int SetCA2Param(CA2Param* in);
int GetCA3Param(CA3Param* out);
int SetCA3Param(CA3Param* in);
int GetCOWParam(COWParam* out);
int SetCOWParam(COWParam* in);
int GetCOW2Param(COW2Param* out);
int SetCOW2Param(COW2Param* in);
int GetCOW3Param(COW3Param* out);
int SetCOW3Param(COW3Param* in);
int GetCOW4Param(COW4Param* out);
int SetCOW4Param(COW4Param* in);

}  // namespace kolvarin::distance

#endif  // KOLVARIN_DISTANCE_PARAMS_H_
