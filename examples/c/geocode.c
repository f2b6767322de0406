/*
 * geocode.c - address search by text, the nearest address to a position,
 * and the addresses of a postal code.
 *
 *   geocode URL
 *
 * The address searches take the caller's identity with each call and write
 * their results into the caller's items.  Texts go in and come out in code
 * page 932; this program converts them from and to UTF-8.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kolvarin.h"
#include "text.h"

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
  AddressSearchParam param;
  memset(&param, 0, sizeof param);
  GeoInfo info;
  memset(&info, 0, sizeof info);

  /* By text. */
  SearchAddressItem search;
  memset(&search, 0, sizeof search);
  to_field(search.SearchAddress, sizeof search.SearchAddress, "東京都千代田区");
  search.AddressLevel = 0;
  int result = NVX_KPWS_SearchAddress(&env, &param, 9, 1, &search, &info);
  if (result != 0) {
    print_failure("SearchAddress");
    return 1;
  }
  printf("search \"%s\": %s [%s] at %s, %s\n", shown(search.SearchAddress),
         shown(search.FullAddress), search.AddressCode, search.Lon, search.Lat);

  /* By position. */
  GetNearestAddressItem nearest;
  memset(&nearest, 0, sizeof nearest);
  snprintf(nearest.SearchLon, sizeof nearest.SearchLon, "135.5023");
  snprintf(nearest.SearchLat, sizeof nearest.SearchLat, "34.6937");
  nearest.Distance = 5000;
  if (NVX_KPWS_GetNearestAddress(&env, &param, 1, &nearest, &info) != 0) {
    print_failure("GetNearestAddress");
    return 1;
  }
  printf("nearest to (%s, %s): %s, %.0f m away\n", nearest.SearchLon, nearest.SearchLat,
         shown(nearest.FullAddress), nearest.Distance);

  /* By postal code. */
  SearchZipItem zip;
  memset(&zip, 0, sizeof zip);
  snprintf(zip.SearchZip, sizeof zip.SearchZip, "1000001");
  if (NVX_KPWS_SearchZip(&env, &param, 1, &zip, &info) != 0) {
    print_failure("SearchZip");
    return 1;
  }
  printf("postal code %s: %s at %s, %s\n", zip.SearchZip, shown(zip.FullAddress), zip.Lon, zip.Lat);
  return 0;
}
