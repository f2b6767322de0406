// See ssl.h: no TLS library in the Windows test build.
#include "ssl.h"
