/*
 * errors.c - how failures are reported.
 *
 *   errors URL
 *
 * A failing function returns its failure value and leaves a code and a
 * Japanese message in the last-error store; no success clears it.  Shows
 * three failures: a calculation without locations, a calculation sent to a
 * port where nothing listens, and a service that refuses the account
 * (URL should answer with a failure result, e.g. kolvarin-sim --fail-result).
 * Exits 0 when each failed as documented.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kolvarin.h"
#include "text.h"

static int set_url(const char *url) {
  Environ env;
  memset(&env, 0, sizeof env);
  snprintf(env.UserID, sizeof env.UserID, "example");
  snprintf(env.UUID, sizeof env.UUID, "example-uuid");
  snprintf(env.WSURL, sizeof env.WSURL, "%s", url);
  return NVX_RVWS_SetEnviron(&env);
}

static int add_two(void) {
  NVX_RVWS_ClearLocs();
  const char *positions[2][2] = {{"139.6917", "35.6895"}, {"135.5023", "34.6937"}};
  for (int i = 0; i < 2; i++) {
    Loc loc;
    memset(&loc, 0, sizeof loc);
    snprintf(loc.Lon, sizeof loc.Lon, "%s", positions[i][0]);
    snprintf(loc.Lat, sizeof loc.Lat, "%s", positions[i][1]);
    if (NVX_RVWS_AddLoc(&loc) < 0) return -1;
  }
  return 0;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s URL\n", argv[0]);
    return 2;
  }
  int as_documented = 1;

  /* 1. No locations: nothing is sent, and the call returns 0 as a success
   * does; only the code tells them apart.  Clear the code by checking the
   * list first, as here, or compare the code before and after. */
  set_url(argv[1]);
  NVX_RVWS_ClearLocs();
  int result = NVX_RVWS_CalcRoute();
  printf("empty list: returns %d, code %d\n", result, NVX_KPWS_LastErrorCode());
  print_failure("CalcRoute");
  as_documented &= NVX_KPWS_LastErrorCode() == NVX_ERR_CALC_ROUTE_EMPTY;

  /* 2. Nothing listens: the exchange fails, and its message carries the
   * status of the connection. */
  set_url("http://127.0.0.1:9/");
  add_two();
  result = NVX_RVWS_CalcRoute();
  printf("no server: returns %d, code %d\n", result, NVX_KPWS_LastErrorCode());
  print_failure("CalcRoute");
  as_documented &=
      result == -1 && NVX_KPWS_LastErrorCode() >= 5000 && NVX_KPWS_LastErrorCode() <= 5212;

  /* 3. The service answers with a failure result: the call returns it, and
   * the operation's code is stored. */
  set_url(argv[1]);
  add_two();
  result = NVX_RVWS_CalcRoute();
  printf("refused: returns %d, code %d\n", result, NVX_KPWS_LastErrorCode());
  print_failure("CalcRoute");
  as_documented &= result != 0 && NVX_KPWS_LastErrorCode() == NVX_ERR_CALC_ROUTE;

  printf(as_documented ? "each failure as documented\n" : "a failure was not as documented\n");
  return as_documented ? 0 : 1;
}
