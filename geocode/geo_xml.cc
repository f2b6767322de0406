/*
 * Fills geocoding records from the children of a response element, one chained reader call per
 * field, with ok() judging the whole chain. A false result can leave the record partly written, so
 * a caller that must keep its old values reads into a copy first.
 */
#include "geocode/geo_xml.h"

#include "xml/child_reader.h"

namespace kolvarin::geocode {

// The three levels are 16-bit fields, so only the low 16 bits of the answer's number are kept:
// 65537 is stored as 1.
bool ReadGeoItem(pugi::xml_node node, GeoItem* g) {
  return xml::ChildReader(node)
      .Text("SearchString", g->SearchString)
      .Int16("ResultLevel", &g->ResultLevel)
      .Int16("UpperLevel", &g->UpperLevel)
      .Int16("LowerLevel", &g->LowerLevel)
      .Text("ResultCode", g->ResultCode)
      .Text("ResultAddress", g->ResultAddress)
      .Text("ResultRestAddress", g->ResultRestAddress)
      .Text("ResultKana", g->ResultKana)
      .Text("ResultKataKana", g->ResultKataKana)
      .Text("ResultZip", g->ResultZip)
      .Text("Lon", g->Lon)
      .Text("Lat", g->Lat)
      .Text("Tag", g->Tag)
      .ok();
}

bool ReadGeoInfo(pugi::xml_node node, GeoInfo* g) {
  return xml::ChildReader(node)
      .Text("Folder", g->Folder)
      .Text("Note", g->Note)
      .Text("GeoID", g->GeoID)
      .ok();
}

// Unlike those of GeoItem, these levels are read as full 32-bit integers.
bool ReadGeoAddressItem(pugi::xml_node node, GeoAddressItem* a) {
  return xml::ChildReader(node)
      .Int("AddressLevel", &a->AddressLevel)
      .Int("UpperAddressLevel", &a->UpperAddressLevel)
      .Int("LowerAddressLevel", &a->LowerAddressLevel)
      .Text("AddressCode", a->AddressCode)
      .Text("Address", a->Address)
      .Text("Kana", a->Kana)
      .Text("KataKana", a->KataKana)
      .Text("Zip", a->Zip)
      .Text("Lon", a->Lon)
      .Text("Lat", a->Lat)
      .ok();
}

}  // namespace kolvarin::geocode
