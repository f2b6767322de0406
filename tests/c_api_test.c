/* Placeholder replaced by the C interface test. */
#include "kolvarin.h"
int main(void) { return NVX_RVWS_GetLibVersion() == 2600 ? 0 : 1; }
