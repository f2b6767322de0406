/*
 * route.c - a route through five cities with its shape, then the optimised
 * order of the same cities.
 *
 *   route URL
 *
 * URL is the service's address (a kolvarin-sim base URL will do).  Prints
 * each leg's distance and time, the number of shape points with the first
 * few, the route nodes, and the order the optimised route chose.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kolvarin.h"
#include "text.h"

struct city {
  const char *name, *lon, *lat;
};

static const struct city kCities[] = {
    {"東京", "139.6917", "35.6895"}, {"名古屋", "136.9066", "35.1815"},
    {"京都", "135.7681", "35.0116"}, {"大阪", "135.5023", "34.6937"},
    {"神戸", "135.1955", "34.6901"},
};
enum { kCityCount = sizeof kCities / sizeof kCities[0] };

static int add_cities(void) {
  NVX_RVWS_ClearLocs();
  for (int i = 0; i < kCityCount; i++) {
    Loc loc;
    memset(&loc, 0, sizeof loc);
    snprintf(loc.Lon, sizeof loc.Lon, "%s", kCities[i].lon);
    snprintf(loc.Lat, sizeof loc.Lat, "%s", kCities[i].lat);
    to_field(loc.Tag, sizeof loc.Tag, kCities[i].name);
    if (NVX_RVWS_AddLoc(&loc) < 0) return -1;
  }
  return 0;
}

static void print_locations(void) {
  printf("  %-10s %12s %12s %10s %8s\n", "Tag", "Lon", "Lat", "Dist", "Time");
  for (int i = 0; i < NVX_RVWS_GetLocsCount(); i++) {
    Loc loc;
    if (NVX_RVWS_GetLoc(&loc, i) != 1) continue;
    printf("  %-10s %12s %12s %10d %8d\n", shown(loc.Tag), loc.Lon, loc.Lat, (int)loc.Dist,
           (int)loc.Time);
  }
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s URL\n", argv[0]);
    return 2;
  }
  Environ env;
  memset(&env, 0, sizeof env);
  snprintf(env.UserID, sizeof env.UserID, "example");
  snprintf(env.UUID, sizeof env.UUID, "example-uuid");
  snprintf(env.WSURL, sizeof env.WSURL, "%s", argv[1]);
  if (NVX_RVWS_SetEnviron(&env) != 1) {
    print_failure("SetEnviron");
    return 1;
  }

  CRParam param;
  memset(&param, 0, sizeof param);
  param.PntsOutput = 1;
  param.RnsOutput = 1;
  param.TrdsOutput = 1;
  param.TollOutput = 1;
  if (NVX_RVWS_SetCRParam(&param) != 1 || add_cities() != 0) {
    print_failure("setting up");
    return 1;
  }

  if (NVX_RVWS_CalcRoute() != 0) {
    print_failure("CalcRoute");
    return 1;
  }
  printf("route through %d cities:\n", NVX_RVWS_GetLocsCount());
  print_locations();
  int points = NVX_RVWS_GetPntsCount();
  printf("  %d shape points, the first ones:", points);
  for (int i = 0; i < points && i < 3; i++) {
    Pnt p;
    if (NVX_RVWS_GetPnt(&p, i) == 1) printf(" (%s, %s)", p.Lon, p.Lat);
  }
  printf("\n  %d route nodes, %d toll sections\n", NVX_RVWS_GetRnsCount(), NVX_RVWS_GetTrdsCount());
  for (int i = 0; i < NVX_RVWS_GetRnsCount() && i < 5; i++) {
    Rn rn;
    if (NVX_RVWS_GetRn(&rn, i) == 1) printf("    %s (%s, %s)\n", shown(rn.Name), rn.Lon, rn.Lat);
  }

  /* The optimised route sends the same cities and reads them back in the
   * order the service chose. */
  if (add_cities() != 0 || NVX_RVWS_CalcOptRoute() != 0) {
    print_failure("CalcOptRoute");
    return 1;
  }
  printf("optimised order:\n");
  print_locations();
  return 0;
}
