/*
 * Turns the distance records into request elements and fills them again from response elements.
 * The writers append to the caller's string, tags as literals and fields through the Append
 * helpers. The readers, apart from ReadPnt, are one ChildReader chain whose ok() tells at the end
 * whether the lookups succeeded. ReadPnt tries a cheap path first and falls back to a full search,
 * because points can be the bulk of a long answer.
 */
#include "distance/record_xml.h"

#include <cstring>
#include <string_view>

#include "xml/child_reader.h"
#include "xml/request_text.h"
#include "xml/response_document.h"

namespace kolvarin::distance {
namespace {

using xml::AppendInt;
using xml::AppendText;
using xml::ChildReader;

// The result figures of a location as a request carries them: fixed zeros,
// and no Dist.
constexpr const char* kZeroFigures =
    "<Time>0</Time><DSec>0</DSec><HighwayTime>0</HighwayTime>"
    "<HighwayDSec>0</HighwayDSec><HighwayDist>0</HighwayDist>"
    "<Toll_SS>0</Toll_SS><Toll_S>0</Toll_S><Toll_M>0</Toll_M>"
    "<Toll_L>0</Toll_L><Toll_LL>0</Toll_LL>";

}  // namespace

// The element names are the ones ReadParam looks up, so a field renamed or added on one side needs
// the same change on the other.
void WriteParam(const Param& p, std::string* out) {
  out->append("<Param>");
  AppendInt(out, "Datum", p.Datum);
  AppendInt(out, "CoordinateFormat", p.CoordinateFormat);
  AppendInt(out, "CalcKind", p.CalcKind);
  AppendInt(out, "NotUseHiway", p.NotUseHiway);
  AppendInt(out, "LocsOutput", p.LocsOutput);
  AppendInt(out, "PntsOutput", p.PntsOutput);
  AppendInt(out, "RnsOutput", p.RnsOutput);
  AppendInt(out, "TrdsOutput", p.TrdsOutput);
  AppendInt(out, "CalcRoute_HighwayOutput", p.CalcRoute_HighwayOutput);
  AppendInt(out, "CalcRoute_TollOutput", p.CalcRoute_TollOutput);
  AppendInt(out, "CalcRoute_RouteKind", p.CalcRoute_RouteKind);
  AppendText(out, "CalcArea_StartNode", p.CalcArea_StartNode);
  AppendText(out, "CalcArea_StartLon", p.CalcArea_StartLon);
  AppendText(out, "CalcArea_StartLat", p.CalcArea_StartLat);
  AppendInt(out, "CalcArea_AreaKind", p.CalcArea_AreaKind);
  AppendInt(out, "CalcArea_Range", p.CalcArea_Range);
  AppendInt(out, "CalcArea_PolygonLevel", p.CalcArea_PolygonLevel);
  AppendInt(out, "CalcArea_AreaDirection", p.CalcArea_AreaDirection);
  out->append("</Param>");
}

// An empty list still gives the opening and closing Locs tags.
void WriteLocs(const std::vector<Loc>& locs, std::string* out) {
  out->append("<Locs>");
  for (const Loc& loc : locs) {
    out->append("<Loc>");
    AppendText(out, "Node", loc.Node);
    AppendText(out, "Lon", loc.Lon);
    AppendText(out, "Lat", loc.Lat);
    // Stands in place of the figures held in loc, so a record filled by an earlier answer goes out
    // with zeros, not with its old times and tolls.
    out->append(kZeroFigures);
    AppendText(out, "Tag", loc.Tag);
    out->append("</Loc>");
  }
  out->append("</Locs>");
}

void WriteGeoLocs(const std::vector<GeoLoc>& locs, std::string* out) {
  out->append("<GeoLocs>");
  for (const GeoLoc& loc : locs) {
    out->append("<GeoLoc>");
    AppendText(out, "SearchString", loc.SearchString);
    AppendInt(out, "GeoLevel", loc.GeoLevel);
    AppendText(out, "AddrCode", loc.AddrCode);
    AppendText(out, "Address", loc.Address);
    AppendText(out, "RestAddress", loc.RestAddress);
    AppendText(out, "ZipCode", loc.ZipCode);
    AppendText(out, "Lon", loc.Lon);
    AppendText(out, "Lat", loc.Lat);
    AppendText(out, "Node", loc.Node);
    out->append(kZeroFigures);
    AppendText(out, "Tag", loc.Tag);
    out->append("</GeoLoc>");
  }
  out->append("</GeoLocs>");
}

// Folder and Note are sent empty whatever info holds, so values read by ReadNWInfo do not travel
// back.
void WriteNWInfo(const NWInfo& info, std::string* out) {
  out->append("<NWInfo><Folder></Folder><Note></Note>");
  xml::AppendBool(out, "IsDetailExist", info.IsDetailExist);
  xml::AppendBool(out, "IsTollExist", info.IsTollExist);
  // The braces are literals outside the escaped text; a field that already held a pair would be
  // sent with two.
  out->append("<NWID>{");
  xml::EscapeAndEncode(out, info.NWID);
  out->append("}</NWID><NWID_WithoutSpeed>{");
  xml::EscapeAndEncode(out, info.NWID_WithoutSpeed);
  out->append("}</NWID_WithoutSpeed></NWInfo>");
}

bool ReadEnviron(pugi::xml_node node, const char* url_name, Environ* out) {
  return ChildReader(node, Children::kRequired)
      .Text("UserID", out->UserID)
      .Text("UUID", out->UUID)
      .Text("HWUID", out->HWUID)
      .Text(url_name, out->WSURL)
      .Text("Host", out->Host)
      .Int("Port", &out->Port)
      .ok();
}

bool ReadParam(pugi::xml_node node, Param* p) {
  return ChildReader(node, Children::kRequired)
      .Int("Datum", &p->Datum)
      .Int("CoordinateFormat", &p->CoordinateFormat)
      .Int("CalcKind", &p->CalcKind)
      .Int("NotUseHiway", &p->NotUseHiway)
      .Int("LocsOutput", &p->LocsOutput)
      .Int("PntsOutput", &p->PntsOutput)
      .Int("RnsOutput", &p->RnsOutput)
      .Int("TrdsOutput", &p->TrdsOutput)
      .Int("CalcRoute_HighwayOutput", &p->CalcRoute_HighwayOutput)
      .Int("CalcRoute_TollOutput", &p->CalcRoute_TollOutput)
      .Int("CalcRoute_RouteKind", &p->CalcRoute_RouteKind)
      .Text("CalcArea_StartNode", p->CalcArea_StartNode)
      .Text("CalcArea_StartLon", p->CalcArea_StartLon)
      .Text("CalcArea_StartLat", p->CalcArea_StartLat)
      .Int("CalcArea_AreaKind", &p->CalcArea_AreaKind)
      .Int("CalcArea_Range", &p->CalcArea_Range)
      .Int("CalcArea_PolygonLevel", &p->CalcArea_PolygonLevel)
      .Int("CalcArea_AreaDirection", &p->CalcArea_AreaDirection)
      .ok();
}

// Dist is required here although WriteLocs leaves it out, so an element in the request form makes
// this return false.
bool ReadLoc(pugi::xml_node node, Loc* l) {
  return ChildReader(node, Children::kRequired)
      .Text("Node", l->Node)
      .Text("Lon", l->Lon)
      .Text("Lat", l->Lat)
      .Int("Time", &l->Time)
      .Int("DSec", &l->DSec)
      .Int("Dist", &l->Dist)
      .Int("HighwayTime", &l->HighwayTime)
      .Int("HighwayDSec", &l->HighwayDSec)
      .Int("HighwayDist", &l->HighwayDist)
      .Int("Toll_SS", &l->Toll_SS)
      .Int("Toll_S", &l->Toll_S)
      .Int("Toll_M", &l->Toll_M)
      .Int("Toll_L", &l->Toll_L)
      .Int("Toll_LL", &l->Toll_LL)
      .Text("Tag", l->Tag)
      .ok();
}

// The chain asks for Node before Lon and Lat while WriteGeoLocs puts it after them; lookup by name
// makes the difference harmless.
bool ReadGeoLoc(pugi::xml_node node, GeoLoc* l) {
  return ChildReader(node, Children::kRequired)
      .Text("SearchString", l->SearchString)
      .Int("GeoLevel", &l->GeoLevel)
      .Text("AddrCode", l->AddrCode)
      .Text("Address", l->Address)
      .Text("RestAddress", l->RestAddress)
      .Text("ZipCode", l->ZipCode)
      .Text("Node", l->Node)
      .Text("Lon", l->Lon)
      .Text("Lat", l->Lat)
      .Int("Time", &l->Time)
      .Int("DSec", &l->DSec)
      .Int("Dist", &l->Dist)
      .Int("HighwayTime", &l->HighwayTime)
      .Int("HighwayDSec", &l->HighwayDSec)
      .Int("HighwayDist", &l->HighwayDist)
      .Int("Toll_SS", &l->Toll_SS)
      .Int("Toll_S", &l->Toll_S)
      .Int("Toll_M", &l->Toll_M)
      .Int("Toll_L", &l->Toll_L)
      .Int("Toll_LL", &l->Toll_LL)
      .Text("Tag", l->Tag)
      .ok();
}

bool ReadRn(pugi::xml_node node, Rn* r) {
  return ChildReader(node, Children::kRequired)
      .Int("LocFlag", &r->LocFlag)
      .Int("LinkFlag", &r->LinkFlag)
      .Text("NLCode", r->NLCode)
      .Text("Name", r->Name)
      .Int("Time", &r->Time)
      .Int("DSec", &r->DSec)
      .Int("Dist", &r->Dist)
      .Int("ICType", &r->ICType)
      .Int("Toll_SS", &r->Toll_SS)
      .Int("Toll_S", &r->Toll_S)
      .Int("Toll_M", &r->Toll_M)
      .Int("Toll_L", &r->Toll_L)
      .Int("Toll_LL", &r->Toll_LL)
      .Text("Lon", r->Lon)
      .Text("Lat", r->Lat)
      .ok();
}

bool ReadTrd(pugi::xml_node node, Trd* t) {
  return ChildReader(node, Children::kRequired)
      .Text("InRdName", t->InRdName)
      .Text("InICName", t->InICName)
      .Text("OutRdName", t->OutRdName)
      .Text("OutICName", t->OutICName)
      .Int("Toll_SS", &t->Toll_SS)
      .Int("Toll_S", &t->Toll_S)
      .Int("Toll_M", &t->Toll_M)
      .Int("Toll_L", &t->Toll_L)
      .Int("Toll_LL", &t->Toll_LL)
      .Int("Dist", &t->Dist)
      .ok();
}

bool ReadNWInfo(pugi::xml_node node, NWInfo* n, Children children) {
  return ChildReader(node, children)
      .Text("Folder", n->Folder)
      .Text("Note", n->Note)
      .Flag("IsDetailExist", &n->IsDetailExist)
      .Flag("IsTollExist", &n->IsTollExist)
      .Text("NWID", n->NWID)
      .Text("NWID_WithoutSpeed", n->NWID_WithoutSpeed)
      .ok();
}

// Has up to three ways of finding the two elements, cheapest first, which agree on the first Lon
// and Lat in document order. There is no failure result: pugixml's null nodes answer these queries
// with empty values, so a node without children falls through to the last two stores.
void ReadPnt(pugi::xml_node node, Pnt* p) {
  // The usual point: Lon, then Lat, each holding its text alone.  (A long
  // answer carries very many points; this asks the parser for little.)
  pugi::xml_node lon = node.first_child();
  pugi::xml_node lat = lon.next_sibling();
  // pugixml gives an element's text as its own value only when parsed with embedded character
  // data; otherwise the text is a child node, first_child() finds it and the point goes on to the
  // searches below. Lon 139.7 followed by Lat 35.6, both embedded, ends here.
  if (xml::NameMatches(lon.name(), "Lon") && xml::NameMatches(lat.name(), "Lat") &&
      !lon.first_child() && !lat.first_child()) {
    xml::StoreLeafText(p->Lon, lon.value());
    xml::StoreLeafText(p->Lat, lat.value());
    return;
  }
  // Otherwise one pass over the children, as long as none has children of
  // its own that may hide a Lon or Lat coming first in document order.
  lon = pugi::xml_node();
  // Both must be reset, since the steps above may have left them on unrelated children.
  lat = pugi::xml_node();
  bool flat = true;
  // Stops once both are found: a later child cannot hold an earlier Lon or Lat.
  for (pugi::xml_node child = node.first_child(); child && !(lon && lat);
       child = child.next_sibling()) {
    // Tested before the name, because a child with children may contain the true first match: for
    // a Box holding Lon 1, followed by Lon 2, the answer is 1, which only the descendant search
    // finds.
    if (child.first_child()) {
      flat = false;
      break;
    }
    // The first of several wins: for Lat 5, Lat 6, Lon 7 the loop keeps 5 and 7.
    if (!lon && xml::NameMatches(child, "Lon")) {
      lon = child;
    } else if (!lat && xml::NameMatches(child, "Lat")) {
      lat = child;
    }
  }
  // Searching again does not change one already found: the children before it were leaves, so it
  // is still the first.
  if (!flat) {
    lon = xml::FirstDescendant(node, "Lon");
    lat = xml::FirstDescendant(node, "Lat");
  }
  xml::StoreElementText(p->Lon, lon);
  xml::StoreElementText(p->Lat, lat);
}

}  // namespace kolvarin::distance
