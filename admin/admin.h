// The administration service and the numbered service messages: usable
// networks, the servers of both services, account information.
#ifndef KOLVARIN_ADMIN_ADMIN_H_
#define KOLVARIN_ADMIN_ADMIN_H_

#include <vector>

#include "kolvarin.h"
#include "pipeline/operation.h"

namespace kolvarin::admin {

// Number of usable networks (1 or more); 0 with 1051 when the answer names
// none or cannot be read; -1 with the transport's code when the exchange
// fails.  The count is kept for GetUsableNWInfo.
int GetUsableNWInfosCount();
// Copies usable network index.  1061 for a bad index or a null out.
int GetUsableNWInfo(NWInfo* out, int index);
// Replaces the distance identity by the server of the given network.  1071.
int GetUsableRVServer(NWInfo* network);
// Replaces the geocoding identity by the geocoding server.  2001.
int GetUsableGeoServer();

// Writes the account information into out (only the fields the answer
// carries).  3001 on any failure.
int GetUserInformation(UserInformation* out);
// The service message `number` (at most 510 bytes) into out (512 bytes).
int GetRVWSMessage(int number, char* out);
int GetKPWSMessage(int number, char* out);

// The descriptions of the operations above.
std::vector<const pipeline::Operation*> Operations();

}  // namespace kolvarin::admin

#endif  // KOLVARIN_ADMIN_ADMIN_H_
