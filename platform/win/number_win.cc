// The locale-independent conversions of numbers with a fraction, on Windows.
#include <locale.h>
#include <stdlib.h>

#include "platform/number.h"

namespace kolvarin::platform {
namespace {

// The "C" locale, made once and never freed: _strtod_l reads through it.
_locale_t CLocale() {
  static const _locale_t c = _create_locale(LC_ALL, "C");
  return c;
}

}  // namespace

double ParseDouble(const std::string& text) {
  _locale_t c = CLocale();
  if (c == nullptr) return 0.0;
  return _strtod_l(text.c_str(), nullptr, c);
}

}  // namespace kolvarin::platform
