/* Included first in every file of the Windows build (-include).  The C
 * runtime's <stdlib.h> defines `environ` as a macro, and kolvarin.h and the
 * address searches name parameters `environ`: after <stdlib.h>, a call of
 * an address search does not compile in C++ (and warns in C).  The macro is
 * taken back once, before anything else is included. */
#include <stdlib.h>
#undef environ
