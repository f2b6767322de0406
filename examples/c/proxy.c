/*
 * proxy.c - proxy and time-out settings, then one call through them.
 *
 *   proxy URL [PROXY-HOST PROXY-PORT [USER PASSWORD]]
 *
 * Without a proxy the call goes directly.  With one, the named proxy is used
 * (Setting 3: use a proxy, the named one), with credentials if given.  The
 * settings last for the rest of the process and are never written to a
 * file; Kolvarin.ini beside the library gives the ones a process starts
 * with.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kolvarin.h"
#include "text.h"

int main(int argc, char **argv) {
  if (argc != 2 && argc != 4 && argc != 6) {
    fprintf(stderr, "usage: %s URL [PROXY-HOST PROXY-PORT [USER PASSWORD]]\n", argv[0]);
    return 2;
  }
  if (argc == 2) {
    NVX_RVWS_SetProxyInfoA(0, NULL, NULL, NULL, NULL, NULL);
    printf("directly, without a proxy\n");
  } else {
    const char *user = argc == 6 ? argv[4] : "";
    const char *password = argc == 6 ? argv[5] : "";
    NVX_RVWS_SetProxyInfoA(3, NULL, argv[2], argv[3], user, password);
    printf("through the proxy %s:%s\n", argv[2], argv[3]);
  }
  /* Ten seconds to connect, ten to send, thirty to receive, and a minute for
   * the whole exchange whatever its progress. */
  NVX_RVWS_SetTimeout(10000, 10000, 30000);
  NVX_RVWS_SetTotalTimeout(60000);

  Environ env;
  memset(&env, 0, sizeof env);
  snprintf(env.UserID, sizeof env.UserID, "example");
  snprintf(env.UUID, sizeof env.UUID, "example-uuid");
  snprintf(env.WSURL, sizeof env.WSURL, "%s", argv[1]);
  NVX_RVWS_SetEnviron(&env);
  NVX_RVWS_ClearLocs();
  const char *positions[2][2] = {{"139.6917", "35.6895"}, {"140.1233", "35.6047"}};
  for (int i = 0; i < 2; i++) {
    Loc loc;
    memset(&loc, 0, sizeof loc);
    snprintf(loc.Lon, sizeof loc.Lon, "%s", positions[i][0]);
    snprintf(loc.Lat, sizeof loc.Lat, "%s", positions[i][1]);
    NVX_RVWS_AddLoc(&loc);
  }
  if (NVX_RVWS_CalcStraightLine() != 0) {
    print_failure("CalcStraightLine");
    return 1;
  }
  Loc last;
  NVX_RVWS_GetLoc(&last, 1);
  printf("straight line: %d m\n", (int)last.Dist);
  return 0;
}
