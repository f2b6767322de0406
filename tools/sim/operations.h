// The operations of the three services: one table, each row naming its
// service, its SOAP name, how its result element reports a failure, what it
// counts toward the account's usage and the function that answers it.
#ifndef KOLVARIN_TOOLS_SIM_OPERATIONS_H_
#define KOLVARIN_TOOLS_SIM_OPERATIONS_H_

#include <atomic>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "sim/gazetteer.h"
#include "sim/soap.h"

namespace kolvarin::sim {

// The result codes the services answer with (0: success).  None of the
// failures contains the digit 0, which the optimised route's result test
// would read as a success.
enum ResultCode : int {
  kOk = 0,
  kMalformed = 1,        // a record or number of the request is not as its form says
  kTooFewLocations = 2,  // fewer locations than the calculation needs
  kUnplaced = 3,         // a location or address is outside the network or unknown
  kTooMany = 4,          // more locations or items than the account allows
  kBadRange = 5,         // an area's range is missing or beyond the account's limit
  kTooManyPoints = 6,    // more shape points than the simulator gives
  kUnknownCommand = 7,   // a generic command word that the service does not know
  kUnknownNetwork = 8,   // a network that the account may not use
  kInternal = 9,         // the simulator failed
};

// The account's limits, reported by the account information and applied by
// the calculations.
struct Limits {
  int route_locations = 1000;
  int optimised_locations = 500;
  int one_way_destinations = 1000;
  int area_minutes = 180;
  int area_metres = 100000;
  int geo_items = 1000;
  int points = 1000000;
};

// The calculations and geocoding requests served, which the account
// information reports.
struct Usage {
  std::atomic<long long> calculations{0};
  std::atomic<long long> geocodings{0};
};

// One call of an operation.
struct Call {
  const Gazetteer& gazetteer;
  const Limits& limits;
  const Usage& usage;
  std::string_view base_url;  // the simulator's URL as the caller reached it: "http://127.0.0.1:N/"
  pugi::xml_node request;     // the operation element of the request
  pugi::xml_node out;         // where the answer's records go: the response element, or the
                              // command element of a generic command
  pugi::xml_node result;      // the result element, which the message operations fill
  Answer& answer;             // the answer being written (for Answer::AddMarkup)
};

// How the result element of an operation reports its outcome.
enum class ResultStyle {
  kCode,  // "0", or the failure's code
  kTrue,  // "true" or "false"
  kText,  // the answer itself (the service messages): a malformed request is a fault
};

enum class Counter { kNone, kCalculation, kGeocoding };

struct Operation {
  Service service;
  const char* name;
  ResultStyle style;
  Counter counter;
  const char* command_element;  // the generic commands' element ("DistCalc"), else null
  int (*run)(Call& call);       // writes the records into call.out; returns the result code
};

// A request that an operation refuses as a whole; the operations whose
// result element carries no code throw it, and it is answered as a fault.
struct RequestFault {
  std::string text;
};

const std::vector<Operation>& Operations();
const Operation* FindOperation(Service service, std::string_view name);

// The numbered messages of a service (its result codes are among them).
std::string ServiceMessage(Service service, int number);

}  // namespace kolvarin::sim

#endif  // KOLVARIN_TOOLS_SIM_OPERATIONS_H_
