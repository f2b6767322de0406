// Sockets of the Windows test build: see posix_compat.h.
#include "../posix_compat.h"
