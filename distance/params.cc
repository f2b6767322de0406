#include "distance/params.h"

#include "distance/records.h"
#include "frame/error.h"
#include "frame/session.h"

namespace kolvarin::distance {
namespace {

// A parameter record of the session: where it is kept, how it is copied and
// the failures of its two accessors.
template <typename T>
struct ParamRecord {
  T SessionState::*member;
  int (*copy)(T*, T*);
  ErrorText get_failed;
  ErrorText set_failed;
};

template <typename T>
int Get(const ParamRecord<T>& record, T* out) {
  if (out == nullptr) {
    SetLastError(record.get_failed);
    return 0;
  }
  record.copy(out, &(Session().*record.member));
  return 1;
}

template <typename T>
int Set(const ParamRecord<T>& record, T* in) {
  if (in == nullptr) {
    SetLastError(record.set_failed);
    return 0;
  }
  record.copy(&(Session().*record.member), in);
  return 1;
}

const ParamRecord<CRParam> kCR{
    &SessionState::cr_param, CopyCRParam,
    {4361, u8"CalcRoute Parameter取得に失敗しました"},
    {4362, u8"CalcRoute Parameter設定に失敗しました"}};
const ParamRecord<CSLParam> kCSL{
    &SessionState::csl_param, CopyCSLParam,
    {4371, u8"CalcStraightLine Parameter取得に失敗しました"},
    {4372, u8"CalcStraightLine Parameter設定に失敗しました"}};
const ParamRecord<CAParam> kCA{
    &SessionState::ca_param, CopyCAParam,
    {4301, u8"CalcArea Parameter取得に失敗しました"},
    {4302, u8"CalcArea Parameter設定に失敗しました"}};
const ParamRecord<CA2Param> kCA2{
    &SessionState::ca2_param, CopyCA2Param,
    {4321, u8"CalcArea2 Parameter取得に失敗しました"},
    {4322, u8"CalcArea2 Parameter設定に失敗しました"}};
const ParamRecord<CA3Param> kCA3{
    &SessionState::ca3_param, CopyCA3Param,
    {4341, u8"CalcArea3 Parameter取得に失敗しました"},
    {4342, u8"CalcArea3 Parameter設定に失敗しました"}};
const ParamRecord<COWParam> kCOW{
    &SessionState::cow_param, CopyCOWParam,
    {4311, u8"CalcOneWay Parameter取得に失敗しました"},
    {4312, u8"CalcOneWay Parameter設定に失敗しました"}};
const ParamRecord<COW2Param> kCOW2{
    &SessionState::cow2_param, CopyCOW2Param,
    {4331, u8"CalcOneWay2 Parameter取得に失敗しました"},
    {4332, u8"CalcOneWay2 Parameter設定に失敗しました"}};
const ParamRecord<COW3Param> kCOW3{
    &SessionState::cow3_param, CopyCOW3Param,
    {4351, u8"CalcOneWay3 Parameter取得に失敗しました"},
    {4352, u8"CalcOneWay3 Parameter設定に失敗しました"}};
const ParamRecord<COW4Param> kCOW4{
    &SessionState::cow4_param, CopyCOW4Param,
    {4371, u8"CalcOneWay4 Parameter取得に失敗しました"},
    {4372, u8"CalcOneWay4 Parameter設定に失敗しました"}};

}  // namespace

int GetCRParam(CRParam* out) { return Get(kCR, out); }
int SetCRParam(CRParam* in) { return Set(kCR, in); }
int GetCSLParam(CSLParam* out) { return Get(kCSL, out); }
int SetCSLParam(CSLParam* in) { return Set(kCSL, in); }
int GetCAParam(CAParam* out) { return Get(kCA, out); }
int SetCAParam(CAParam* in) { return Set(kCA, in); }
int GetCA2Param(CA2Param* out) { return Get(kCA2, out); }
int SetCA2Param(CA2Param* in) { return Set(kCA2, in); }
int GetCA3Param(CA3Param* out) { return Get(kCA3, out); }
int SetCA3Param(CA3Param* in) { return Set(kCA3, in); }
int GetCOWParam(COWParam* out) { return Get(kCOW, out); }
int SetCOWParam(COWParam* in) { return Set(kCOW, in); }
int GetCOW2Param(COW2Param* out) { return Get(kCOW2, out); }
int SetCOW2Param(COW2Param* in) { return Set(kCOW2, in); }
int GetCOW3Param(COW3Param* out) { return Get(kCOW3, out); }
int SetCOW3Param(COW3Param* in) { return Set(kCOW3, in); }
int GetCOW4Param(COW4Param* out) { return Get(kCOW4, out); }
int SetCOW4Param(COW4Param* in) { return Set(kCOW4, in); }

}  // namespace kolvarin::distance
