// The XML forms of the distance records: how requests carry them and how
// responses are read back into them.
#ifndef KOLVARIN_DISTANCE_RECORD_XML_H_
#define KOLVARIN_DISTANCE_RECORD_XML_H_

#include <string>
#include <vector>

#include <pugixml.hpp>

#include "kolvarin.h"
#include "xml/child_reader.h"

namespace kolvarin::distance {

// Writers: each appends one element to a request body.
void WriteParam(const Param& param, std::string* out);
// <Locs> with one <Loc> per record: Node, Lon, Lat, the result figures as
// fixed zeros (no Dist), and the Tag.
void WriteLocs(const std::vector<Loc>& locs, std::string* out);
// <NWInfo> naming a network: Folder and Note empty, flags as true/false,
// identifiers in braces.
void WriteNWInfo(const NWInfo& info, std::string* out);

// <GeoLocs> with one <GeoLoc> per record: the address fields, Lon, Lat, Node,
// the result figures as fixed zeros (no Dist), and the Tag.
void WriteGeoLocs(const std::vector<GeoLoc>& locs, std::string* out);

// Readers: each fills a record from one response element, looking its
// children up by name; false when a child is missing (the record may then be
// partly written).  Text fields keep at most W-2 bytes.
using xml::Children;

// url_name is "WSUrl" or "WSURL", as the response spells it.
bool ReadEnviron(pugi::xml_node node, const char* url_name, Environ* out);
bool ReadParam(pugi::xml_node node, Param* out);
bool ReadLoc(pugi::xml_node node, Loc* out);
bool ReadGeoLoc(pugi::xml_node node, GeoLoc* out);
bool ReadRn(pugi::xml_node node, Rn* out);
bool ReadTrd(pugi::xml_node node, Trd* out);
// With kOptional a missing child is skipped and its field keeps its value.
bool ReadNWInfo(pugi::xml_node node, NWInfo* out,
                Children children = Children::kRequired);
// A shape point: the first Lon and Lat elements inside the node, at any
// depth; a point without them gets empty fields.
void ReadPnt(pugi::xml_node node, Pnt* out);

}  // namespace kolvarin::distance

#endif  // KOLVARIN_DISTANCE_RECORD_XML_H_
