/*
 * Gives callers access to the parameter records kept in the session. Each public accessor passes
 * its constant to Get or Set, which finds the record through a pointer to member and leaves
 * copying, the null check and the failure code to the records helpers. A further parameter record
 * therefore takes a session member, two failures, one constant and one pair of accessors.
 */
#include "distance/params.h"

#include "frame/session.h"
#include "records/list.h"

namespace kolvarin::distance {
namespace {

// A parameter record of the session: where it is kept and the failures of
// its two accessors.
template <typename T>
struct ParamRecord {
  // A pointer to member rather than an address, so that Session() is asked on each call and the
  // constants need no session when they are built.
  T SessionState::*member;
  // Held by reference: the Failure objects must live as long as these constants.
  const Failure& get_failed;
  const Failure& set_failed;
};

// T is deduced from both arguments, so a constant paired with a pointer to another record type
// does not compile.
template <typename T>
int Get(const ParamRecord<T>& record, T* out) {
  return records::GetRecord(Session().*record.member, out, record.get_failed);
}

template <typename T>
int Set(const ParamRecord<T>& record, T* in) {
  return records::SetRecord(Session().*record.member, in, record.set_failed);
}

// In each constant the get failure comes before the set failure; both have one type, so a swapped
// pair would compile and report the wrong code.
const ParamRecord<CRParam> kCR{&SessionState::cr_param, failure::kGetCRParam, failure::kSetCRParam};
const ParamRecord<CSLParam> kCSL{&SessionState::csl_param, failure::kGetCSLParam,
                                 failure::kSetCSLParam};
const ParamRecord<CAParam> kCA{&SessionState::ca_param, failure::kGetCAParam, failure::kSetCAParam};
const ParamRecord<CA2Param> kCA2{&SessionState::ca2_param, failure::kGetCA2Param,
                                 failure::kSetCA2Param};
const ParamRecord<CA3Param> kCA3{&SessionState::ca3_param, failure::kGetCA3Param,
                                 failure::kSetCA3Param};
const ParamRecord<COWParam> kCOW{&SessionState::cow_param, failure::kGetCOWParam,
                                 failure::kSetCOWParam};
const ParamRecord<COW2Param> kCOW2{&SessionState::cow2_param, failure::kGetCOW2Param,
                                   failure::kSetCOW2Param};
const ParamRecord<COW3Param> kCOW3{&SessionState::cow3_param, failure::kGetCOW3Param,
                                   failure::kSetCOW3Param};
const ParamRecord<COW4Param> kCOW4{&SessionState::cow4_param, failure::kGetCOW4Param,
                                   failure::kSetCOW4Param};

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
