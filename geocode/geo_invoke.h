// The generic geocoding command.
#ifndef KOLVARIN_GEOCODE_GEO_INVOKE_H_
#define KOLVARIN_GEOCODE_GEO_INVOKE_H_

#include "pipeline/operation.h"

namespace kolvarin::geocode {

// Sends command with the geocoding parameters and items (none for a command
// containing "ENUM", which empties the items first) and replaces the items
// by those of the answer, position by position.  message (256 bytes, may be
// null) receives the service's message.  1 on success; 0 with 2111 on any
// failure; -1 with 2111 for a null command.
int GeoInvoke(const char* command, char* message);

// The description of the generic geocoding command.
const pipeline::Operation& GeoInvokeOperation();

}  // namespace kolvarin::geocode

#endif  // KOLVARIN_GEOCODE_GEO_INVOKE_H_
