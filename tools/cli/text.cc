#include "text.h"

#include <iconv.h>
#include <locale.h>

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <stdexcept>

namespace kolvarin_cli {
namespace {

// One conversion descriptor, closed at the end of its scope.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("no conversion from ") + from + " to " + to);
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts `in`.  A sequence that does not convert is replaced by
  // `replacement`, one input byte at a time; with no replacement the
  // conversion fails.
  std::optional<std::string> Convert(std::string_view in, const char* replacement) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    char buffer[1024];
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    while (left > 0) {
      char* dst = buffer;
      std::size_t room = sizeof buffer;
      std::size_t done = iconv(cd_, &src, &left, &dst, &room);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      if (done != static_cast<std::size_t>(-1)) break;
      if (errno == E2BIG) continue;
      // EILSEQ, or EINVAL for a sequence cut off at the end.
      if (replacement == nullptr) return std::nullopt;
      out += replacement;
      ++src;
      --left;
    }
    return out;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string Utf8FromCp932(std::string_view cp932) {
  static Converter converter("UTF-8", "CP932");
  return *converter.Convert(cp932, "\xEF\xBF\xBD");
}

std::optional<std::string> Cp932FromUtf8(std::string_view utf8) {
  static Converter converter("CP932", "UTF-8");
  return converter.Convert(utf8, nullptr);
}

std::string_view FieldText(const char* field, std::size_t width) {
  return std::string_view(field, strnlen(field, width));
}

std::size_t DisplayWidth(std::string_view utf8) {
  // Character widths need a UTF-8 character type, whatever the locale of
  // the process is.
  static const locale_t utf8_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (utf8_locale == locale_t{}) return utf8.size();
  const locale_t previous = uselocale(utf8_locale);
  std::size_t columns = 0;
  std::mbstate_t state{};
  std::size_t at = 0;
  while (at < utf8.size()) {
    wchar_t wc = 0;
    std::size_t n = std::mbrtowc(&wc, utf8.data() + at, utf8.size() - at, &state);
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) || n == 0) {
      state = std::mbstate_t{};
      ++columns;
      ++at;
      continue;
    }
    int w = wcwidth(wc);
    columns += w < 0 ? 1 : static_cast<std::size_t>(w);
    at += n;
  }
  uselocale(previous);
  return columns;
}

}  // namespace kolvarin_cli
