// transport::SoapCall of the fuzz targets that drive the public functions:
// no network, every request answered with status 200 and the served bytes.
// transport/soap_call.cc is linked beside it with its own SoapCall renamed
// (see fuzz/CMakeLists.txt), so the options of an exchange are still built
// by the library's ConnectionOptionsFor.
#include "fuzz/served_answer.h"

#include <string_view>

#include "transport/soap_call.h"

namespace kolvarin::fuzz {
namespace {

std::string_view g_answer;

}  // namespace

void ServeAnswer(const std::uint8_t* data, std::size_t size) {
  g_answer = std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace kolvarin::fuzz

namespace kolvarin::transport {

SoapAnswer SoapCall(const ConnectionOptions& options, const SoapRequest& request) {
  SoapAnswer answer;
  answer.code = kSoapOk;
  answer.status = 200;
  answer.body.assign(kolvarin::fuzz::g_answer);
  // As the library's exchange: the body through the request's filter, unless
  // there is a trace.
  if (request.body_filter != nullptr && !options.trace) {
    platform::FilterWholeBody(*request.body_filter, &answer.body);
  }
  return answer;
}

}  // namespace kolvarin::transport
