// The parameter elements of the calculations as requests carry them.
#ifndef KOLVARIN_DISTANCE_PARAM_XML_H_
#define KOLVARIN_DISTANCE_PARAM_XML_H_

#include <string>

#include "kolvarin.h"

namespace kolvarin::distance {

void WriteCRParam(const CRParam& p, std::string* out);
void WriteCSLParam(const CSLParam& p, std::string* out);
void WriteCAParam(const CAParam& p, std::string* out);
void WriteCA2Param(const CA2Param& p, std::string* out);
void WriteCA3Param(const CA3Param& p, std::string* out);
void WriteCOWParam(const COWParam& p, std::string* out);
void WriteCOW2Param(const COW2Param& p, std::string* out);
void WriteCOW3Param(const COW3Param& p, std::string* out);
void WriteCOW4Param(const COW4Param& p, std::string* out);

// The start points; node_name is "NodeCode" inside the area records and
// "Node" inside the one-way records.
void WriteStartGeoPnt(const StartGeoPnt& p, const char* node_name, std::string* out);
void WriteStartPnt(const StartPnt& p, std::string* out);

}  // namespace kolvarin::distance

#endif  // KOLVARIN_DISTANCE_PARAM_XML_H_
