// The generic distance command: a command text with the generic parameters
// and the locations, answered with any of the distance results.
#ifndef KOLVARIN_DISTANCE_INVOKE_H_
#define KOLVARIN_DISTANCE_INVOKE_H_

#include "pipeline/operation.h"

namespace kolvarin::distance {

// Returns 1, or 0 with 1111 whatever failed.  result_message, when not null,
// receives the service's message (at most 254 bytes; 256-byte buffer).
int Invoke(const char* command, char* result_message);

// The description of the generic distance command.
const pipeline::Operation& InvokeOperation();

}  // namespace kolvarin::distance

#endif  // KOLVARIN_DISTANCE_INVOKE_H_
