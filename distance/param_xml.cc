/*
 * Writes the parameter records of the route, straight-line, area and one-way calculations as XML.
 * Each writer appends an opening tag, the fields in a fixed order and the closing tag to the
 * caller's string, and does not clear what is already there. Runs of fields that several records
 * share come from the small templates, which accept whatever record has members of those names.
 * The start point has a long and a short form, and each record uses one of them or none.
 */
#include "distance/param_xml.h"

#include "xml/request_text.h"

namespace kolvarin::distance {
namespace {

using xml::AppendInt;
using xml::AppendText;

// The leading fields shared by the area and one-way records.
template <typename T>
void WriteLead(const T& p, std::string* out) {
  // CRParam begins with these three as well. The straight-line record writes only the first two,
  // so WriteCSLParam does not call this.
  AppendInt(out, "Datum", p.Datum);
  AppendInt(out, "CoordinateFormat", p.CoordinateFormat);
  AppendInt(out, "CalcKind", p.CalcKind);
}

// Serves the three area records. PolygonDetail is left out because CAParam does not write it; the
// other two append it after this block.
template <typename T>
void WriteAreaLimits(const T& p, std::string* out) {
  AppendInt(out, "AreaKind", p.AreaKind);
  AppendInt(out, "AreaRange", p.AreaRange);
  AppendInt(out, "PolygonLevel", p.PolygonLevel);
  AppendInt(out, "DonutPolygonLevel", p.DonutPolygonLevel);
  AppendInt(out, "AreaDirection", p.AreaDirection);
}

// The one-way counterpart of WriteAreaLimits: the same order without the two polygon levels, so
// AreaDirection follows AreaRange directly.
template <typename T>
void WriteOneWayLimits(const T& p, std::string* out) {
  AppendInt(out, "AreaKind", p.AreaKind);
  AppendInt(out, "AreaRange", p.AreaRange);
  AppendInt(out, "AreaDirection", p.AreaDirection);
}

}  // namespace

// The long start point, for CAParam, CA2Param, COWParam and COW2Param. Only the last child's tag
// varies: the area records pass NodeCode and the one-way records pass Node, while the value is
// p.Node in both cases. Mixing up the two names would still compile.
void WriteStartGeoPnt(const StartGeoPnt& p, const char* node_name, std::string* out) {
  out->append("<StartGeoPnt>");
  AppendText(out, "SearchString", p.SearchString);
  AppendInt(out, "GeoLevel", p.GeoLevel);
  AppendText(out, "AddrCode", p.AddrCode);
  AppendText(out, "Address", p.Address);
  AppendText(out, "RestAddress", p.RestAddress);
  AppendText(out, "ZipCode", p.ZipCode);
  AppendText(out, "Lon", p.Lon);
  AppendText(out, "Lat", p.Lat);
  AppendText(out, node_name, p.Node);
  out->append("</StartGeoPnt>");
}

// The short start point, for CA3Param, COW3Param and COW4Param. It is a different type from
// StartGeoPnt, and its node tag is fixed.
void WriteStartPnt(const StartPnt& p, std::string* out) {
  out->append("<StartPnt>");
  AppendText(out, "Lon", p.Lon);
  AppendText(out, "Lat", p.Lat);
  AppendText(out, "Node", p.Node);
  out->append("</StartPnt>");
}

// No start point is written: a route takes its places from the location list sent in the same
// request.
void WriteCRParam(const CRParam& p, std::string* out) {
  out->append("<CRParam>");
  WriteLead(p, out);
  AppendInt(out, "Transport", p.Transport);
  AppendInt(out, "PntsOutput", p.PntsOutput);
  AppendInt(out, "RnsOutput", p.RnsOutput);
  AppendInt(out, "TrdsOutput", p.TrdsOutput);
  AppendInt(out, "HighwayOutput", p.HighwayOutput);
  AppendInt(out, "TollOutput", p.TollOutput);
  AppendInt(out, "RouteKind", p.RouteKind);
  out->append("</CRParam>");
}

void WriteCSLParam(const CSLParam& p, std::string* out) {
  out->append("<CSLParam>");
  AppendInt(out, "Datum", p.Datum);
  AppendInt(out, "CoordinateFormat", p.CoordinateFormat);
  out->append("</CSLParam>");
}

void WriteCAParam(const CAParam& p, std::string* out) {
  out->append("<CAParam>");
  WriteLead(p, out);
  AppendInt(out, "NotUseHiway", p.NotUseHiway);
  AppendInt(out, "PolygonKind", p.PolygonKind);
  WriteStartGeoPnt(p.StartGeoPnt, "NodeCode", out);
  WriteAreaLimits(p, out);
  out->append("</CAParam>");
}

// The fields of CAParam in the same order, with PolygonDetail added at the end. CalcArea2
// overwrites that field in the session with the value the answer echoes, so it may differ from
// what the caller set.
void WriteCA2Param(const CA2Param& p, std::string* out) {
  out->append("<CA2Param>");
  WriteLead(p, out);
  AppendInt(out, "NotUseHiway", p.NotUseHiway);
  AppendInt(out, "PolygonKind", p.PolygonKind);
  WriteStartGeoPnt(p.StartGeoPnt, "NodeCode", out);
  WriteAreaLimits(p, out);
  AppendInt(out, "PolygonDetail", p.PolygonDetail);
  out->append("</CA2Param>");
}

// Differs from CA2Param in two places: Transport stands where NotUseHiway was, and the start point
// is the short form.
void WriteCA3Param(const CA3Param& p, std::string* out) {
  out->append("<CA3Param>");
  WriteLead(p, out);
  AppendInt(out, "Transport", p.Transport);
  AppendInt(out, "PolygonKind", p.PolygonKind);
  WriteStartPnt(p.StartPnt, out);
  WriteAreaLimits(p, out);
  AppendInt(out, "PolygonDetail", p.PolygonDetail);
  out->append("</CA3Param>");
}

void WriteCOWParam(const COWParam& p, std::string* out) {
  out->append("<COWParam>");
  WriteLead(p, out);
  AppendInt(out, "NotUseHiway", p.NotUseHiway);
  WriteStartGeoPnt(p.StartGeoPnt, "Node", out);
  WriteOneWayLimits(p, out);
  out->append("</COWParam>");
}

// COWParam with the two output switches added after the limits; the fields before them keep their
// order.
void WriteCOW2Param(const COW2Param& p, std::string* out) {
  out->append("<COW2Param>");
  WriteLead(p, out);
  AppendInt(out, "NotUseHiway", p.NotUseHiway);
  WriteStartGeoPnt(p.StartGeoPnt, "Node", out);
  WriteOneWayLimits(p, out);
  AppendInt(out, "HighwayOutput", p.HighwayOutput);
  AppendInt(out, "TollOutput", p.TollOutput);
  out->append("</COW2Param>");
}

// Relates to COW2Param as CA3Param does to CA2Param: Transport replaces NotUseHiway, and the short
// start point replaces the long one.
void WriteCOW3Param(const COW3Param& p, std::string* out) {
  out->append("<COW3Param>");
  WriteLead(p, out);
  AppendInt(out, "Transport", p.Transport);
  WriteStartPnt(p.StartPnt, out);
  WriteOneWayLimits(p, out);
  AppendInt(out, "HighwayOutput", p.HighwayOutput);
  AppendInt(out, "TollOutput", p.TollOutput);
  out->append("</COW3Param>");
}

// COW3Param followed by four more fields. The output switches are not in CRParam's order: there
// PntsOutput, RnsOutput and TrdsOutput come before HighwayOutput and TollOutput, here they come
// after. One shared helper for both would therefore reorder one of the two records.
void WriteCOW4Param(const COW4Param& p, std::string* out) {
  out->append("<COW4Param>");
  WriteLead(p, out);
  AppendInt(out, "Transport", p.Transport);
  WriteStartPnt(p.StartPnt, out);
  WriteOneWayLimits(p, out);
  AppendInt(out, "HighwayOutput", p.HighwayOutput);
  AppendInt(out, "TollOutput", p.TollOutput);
  AppendInt(out, "PntsOutput", p.PntsOutput);
  AppendInt(out, "RnsOutput", p.RnsOutput);
  AppendInt(out, "TrdsOutput", p.TrdsOutput);
  AppendInt(out, "RouteKind", p.RouteKind);
  out->append("</COW4Param>");
}

}  // namespace kolvarin::distance
