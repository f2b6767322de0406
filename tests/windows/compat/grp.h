// Processes and limits of the Windows test build: see posix_process.h.
#include "posix_process.h"
