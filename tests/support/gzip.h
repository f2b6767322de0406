// Compressed answers for the tests of compression: whole bodies, and a
// stream of zeros compressed a piece at a time, so that a "bomb" of any
// decoded size is served without ever being held in memory.
#ifndef KOLVARIN_TESTS_SUPPORT_GZIP_H_
#define KOLVARIN_TESTS_SUPPORT_GZIP_H_

#include <zlib.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace kolvarin_test {

enum class Wrapping { kGzip, kZlib };

inline int WindowBits(Wrapping wrapping) { return wrapping == Wrapping::kGzip ? 15 + 16 : 15; }

// data compressed whole: gzip, or the zlib format HTTP calls deflate.
inline std::string Compress(const std::string& data, Wrapping wrapping) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, WindowBits(wrapping), 8,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

// A gzip stream of `total` zero bytes, made a piece at a time: Next gives
// the next compressed piece, empty once the stream is whole.  Copies share
// the stream.
class ZeroStream {
 public:
  explicit ZeroStream(unsigned long long total) : state_(std::make_shared<State>(total)) {}
  std::string Next() { return state_->Next(); }
  // Zero bytes compressed so far.
  unsigned long long fed() const { return state_->fed; }

 private:
  struct State {
    explicit State(unsigned long long total_bytes) : total(total_bytes), zeros(1 << 20, '\0') {
      if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
          Z_OK) {
        throw std::runtime_error("deflateInit2");
      }
    }
    ~State() { deflateEnd(&z); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    std::string Next() {
      std::string out;
      char buffer[65536];
      while (!finished && out.empty()) {
        unsigned long long left = total - fed.load();
        std::size_t n = left < zeros.size() ? static_cast<std::size_t>(left) : zeros.size();
        z.next_in = reinterpret_cast<Bytef*>(&zeros[0]);
        z.avail_in = static_cast<uInt>(n);
        int flush = n == left ? Z_FINISH : Z_NO_FLUSH;
        do {
          z.next_out = reinterpret_cast<Bytef*>(buffer);
          z.avail_out = sizeof buffer;
          int rc = deflate(&z, flush);
          out.append(buffer, sizeof buffer - z.avail_out);
          if (rc == Z_STREAM_END) finished = true;
        } while (z.avail_out == 0 || (flush == Z_FINISH && !finished));
        fed += n;
      }
      return out;
    }

    z_stream z{};
    unsigned long long total;
    std::atomic<unsigned long long> fed{0};
    std::string zeros;
    bool finished = false;
  };
  std::shared_ptr<State> state_;
};

}  // namespace kolvarin_test

#endif  // KOLVARIN_TESTS_SUPPORT_GZIP_H_
