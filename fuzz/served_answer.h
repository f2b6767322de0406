// The exchange of the fuzz targets that drive the public functions.
//
// Those targets are linked with fuzz/served_answer.cc in place of the
// library's exchange: transport::SoapCall sends nothing and answers every
// request with status 200 and the bytes given to ServeAnswer, so that the
// envelope, the result check, the readers and the storage of every
// operation run on the fuzzer's input exactly as they run on a service's
// answer.
#ifndef KOLVARIN_FUZZ_SERVED_ANSWER_H_
#define KOLVARIN_FUZZ_SERVED_ANSWER_H_

#include <cstddef>
#include <cstdint>

namespace kolvarin::fuzz {

// The body of every answer from now on; the bytes must outlive the calls
// that are answered with them.
void ServeAnswer(const std::uint8_t* data, std::size_t size);

}  // namespace kolvarin::fuzz

#endif  // KOLVARIN_FUZZ_SERVED_ANSWER_H_
