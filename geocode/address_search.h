// The nine address searches.  Each takes the caller's identity, parameters
// and arrays, writes its results into the caller's records (only the fields
// the answer carries) and keeps nothing in the session.
//
// Returns 0 on success; the transport's code (5000 and up) when the exchange
// fails; otherwise the operation's failure code is set and the result is -1
// (answer not readable), or the service's own result code.  The Enum
// searches return their failure code instead of -1, and their capacity code
// when the answer holds more addresses than the caller's array.  A null
// identity, parameter, info, count pointer or array (with a count above 0)
// fails with the operation's code and -1 (the Enum searches: their code).
#ifndef KOLVARIN_GEOCODE_ADDRESS_SEARCH_H_
#define KOLVARIN_GEOCODE_ADDRESS_SEARCH_H_

#include <vector>

#include "kolvarin.h"
#include "pipeline/operation.h"

namespace kolvarin::geocode {

int SearchAddress(Environ* environ, AddressSearchParam* param, int level, int count,
                  SearchAddressItem* items, GeoInfo* info);
int CreateFullAddressByCd(Environ* environ, AddressSearchParam* param, int count,
                          CreateFullAddressByCodeItem* items, GeoInfo* info);
int SearchAddressCd(Environ* environ, AddressSearchParam* param, int count,
                    SearchAddressCodeItem* items, GeoInfo* info);
int CountLowerAddressByCd(Environ* environ, AddressSearchParam* param, const char* code, int* count,
                          GeoInfo* info);
int EnumLowerAddressByCd(Environ* environ, AddressSearchParam* param, const char* code,
                         int capacity, GeoAddressItem* items, int* count, GeoInfo* info);
int GetNearestAddress(Environ* environ, AddressSearchParam* param, int count,
                      GetNearestAddressItem* items, GeoInfo* info);
int SearchZip(Environ* environ, AddressSearchParam* param, int count, SearchZipItem* items,
              GeoInfo* info);
int CountAddressByZip(Environ* environ, AddressSearchParam* param, const char* zip, int* count,
                      GeoInfo* info);
int EnumAddressByZip(Environ* environ, AddressSearchParam* param, const char* zip, int capacity,
                     ZipItem* items, int* count, GeoInfo* info);

// The descriptions of the searches.
std::vector<const pipeline::Operation*> Operations();

}  // namespace kolvarin::geocode

#endif  // KOLVARIN_GEOCODE_ADDRESS_SEARCH_H_
