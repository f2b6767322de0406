/*
 * Gives callers access to the distance service's share of the session: identity, generic
 * parameters, locations, geocoded destinations and results. Most accessors only pick a session
 * member and the failures to report, and leave the work to the shared helpers in records. The rest
 * prepares a request: ClearResults empties what the last answer left, then WriteRequestLocs or
 * WriteRequestGeoLocs copies the input list and writes the copy to the body. That order matters,
 * because ClearResults empties those copies too.
 */
#include "distance/lists.h"

#include <vector>

#include "frame/error.h"
#include "frame/session.h"
#include "records/copy.h"
#include "records/forms.h"
#include "records/list.h"
#include "xml/record_xml.h"

namespace kolvarin::distance {
namespace {

using records::ListFailures;

// The five sets are filled by position, in one order: reading the whole list, reading one entry,
// an empty list, a bad index. A new set has to keep it, or callers get the wrong error.
const ListFailures kLocFailures{failure::kGetLocs, failure::kGetLoc, failure::kNoLoc,
                                failure::kLocIndex};
const ListFailures kPntFailures{failure::kGetPnts, failure::kGetPnt, failure::kNoPnt,
                                failure::kPntIndex};
const ListFailures kRnFailures{failure::kGetRns, failure::kGetRn, failure::kNoRn,
                               failure::kRnIndex};
const ListFailures kTrdFailures{failure::kGetTrds, failure::kGetTrd, failure::kNoTrd,
                                failure::kTrdIndex};
const ListFailures kGeoLocFailures{failure::kGetGeoLocs, failure::kGetGeoLoc, failure::kNoGeoLoc,
                                   failure::kGeoLocIndex};

using records::GetRecord;
using records::SetRecord;

}  // namespace

int GetEnviron(Environ* out) {
  return GetRecord(Session().distance_environ, out, failure::kGetEnviron);
}

// The identity is shared one way: a successful set also overwrites geo_environ, taken from the
// stored record and not from the caller's. A failed set returns before that and leaves geo_environ
// as it was.
int SetEnviron(Environ* in) {
  SessionState& s = Session();
  if (SetRecord(s.distance_environ, in, failure::kSetEnviron) == 0) return 0;
  records::Copy(&s.geo_environ, &s.distance_environ);
  return 1;
}

int GetParam(Param* out) { return GetRecord(Session().param, out, failure::kGetParam); }
int SetParam(Param* in) { return SetRecord(Session().param, in, failure::kSetParam); }

int GetLocsCount() { return static_cast<int>(Session().locs.size()); }
int GetLocs(Loc* out) { return records::GetAll(Session().locs, out, kLocFailures); }
int SetLocs(Loc* in, int n) {
  return records::Replace(Session().locs, in, n, failure::kSetLocs, failure::kAddLoc);
}
// Empties only the input list; the working copy of the last request and the results stay until
// ClearResults.
int ClearLocs() {
  Session().locs.clear();
  return 1;
}
int GetLoc(Loc* out, int index) {
  return records::GetEntry(Session().locs, out, index, kLocFailures);
}
int AddLoc(Loc* in) { return records::Append(Session().locs, in, failure::kAddLoc); }

// Points, route nodes and toll sections have no setters here: they are filled when an answer is
// read and emptied by ClearResults.
int GetPntsCount() { return static_cast<int>(Session().pnts.size()); }
int GetPnts(Pnt* out) { return records::GetAll(Session().pnts, out, kPntFailures); }
int GetPnt(Pnt* out, int index) {
  return records::GetEntry(Session().pnts, out, index, kPntFailures);
}

int GetRnsCount() { return static_cast<int>(Session().rns.size()); }
int GetRns(Rn* out) { return records::GetAll(Session().rns, out, kRnFailures); }
int GetRn(Rn* out, int index) { return records::GetEntry(Session().rns, out, index, kRnFailures); }

int GetTrdsCount() { return static_cast<int>(Session().trds.size()); }
int GetTrds(Trd* out) { return records::GetAll(Session().trds, out, kTrdFailures); }
int GetTrd(Trd* out, int index) {
  return records::GetEntry(Session().trds, out, index, kTrdFailures);
}

// An empty Folder is the mark of an absent record. The null test comes first, so a null out
// reports kGetNWInfo even when there is no record; on either failure nothing is copied.
int GetNWInfo(NWInfo* out) {
  if (out == nullptr) {
    SetLastError(failure::kGetNWInfo);
    return 0;
  }
  SessionState& s = Session();
  if (s.nwinfo.Folder[0] == '\0') {
    SetLastError(failure::kNoNWInfo);
    return 0;
  }
  records::Copy(out, &s.nwinfo);
  return 1;
}

void ClearResults() {
  // Clearing keeps each list's storage for the next result: a large answer
  // then takes no fresh memory when it comes again.
  SessionState& s = Session();
  // The input lists locs and geo_locs and the parameter records are not touched, since the request
  // about to be written still needs them.
  s.request_locs.clear();
  s.pnts.clear();
  s.rns.clear();
  s.trds.clear();
  // One byte is enough, as GetNWInfo tests only that; the other fields keep their old contents, so
  // code that reads the record directly must test Folder first.
  s.nwinfo.Folder[0] = '\0';
  s.geo_info.Folder[0] = '\0';
  s.request_geo_locs.clear();
  s.trd_lists.clear();
}

namespace {

// Makes the working list as long as the input, copies entry by entry and writes the body from the
// copy, leaving the input unchanged. After ClearResults the working list is empty, so 3 locations
// give 3 fresh entries; without it, entries left from the last request would be copied over
// instead.
template <typename T>
void WriteWorkingCopy(std::vector<T>& list, std::vector<T>* working, const char* element,
                      const records::Form& form, std::string* body) {
  working->resize(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) records::Copy(&(*working)[i], &list[i]);
  xml::WriteList(body, element, form, *working);
}

}  // namespace

void WriteRequestLocs(std::string* body) {
  SessionState& s = Session();
  WriteWorkingCopy(s.locs, &s.request_locs, "Locs", records::forms::kLocRequest, body);
}

void WriteRequestGeoLocs(std::string* body) {
  SessionState& s = Session();
  WriteWorkingCopy(s.geo_locs, &s.request_geo_locs, "GeoLocs", records::forms::kGeoLocRequest,
                   body);
}

// The geocoded destinations are input and output at once: CalcOneWay and CalcOneWay2 send this
// list, write the answer's figures into it and may shorten it to the number of destinations
// answered.
int GetGeoLocsCount() { return static_cast<int>(Session().geo_locs.size()); }
int GetGeoLocs(GeoLoc* out) { return records::GetAll(Session().geo_locs, out, kGeoLocFailures); }
int SetGeoLocs(GeoLoc* in, int n) {
  return records::Replace(Session().geo_locs, in, n, failure::kSetGeoLocs, failure::kAddGeoLoc);
}
int ClearGeoLocs() {
  Session().geo_locs.clear();
  return 1;
}
int GetGeoLoc(GeoLoc* out, int index) {
  return records::GetEntry(Session().geo_locs, out, index, kGeoLocFailures);
}
int AddGeoLoc(GeoLoc* in) { return records::Append(Session().geo_locs, in, failure::kAddGeoLoc); }

}  // namespace kolvarin::distance
