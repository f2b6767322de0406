// The locale-independent conversions of numbers with a fraction, on POSIX.
#include <locale.h>
#include <stdlib.h>

#include "platform/number.h"

namespace kolvarin::platform {
namespace {

// The "C" locale, made once and never freed: strtod_l reads through it.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

double ParseDouble(const std::string& text) {
  locale_t c = CLocale();
  if (c == static_cast<locale_t>(nullptr)) return 0.0;
  return strtod_l(text.c_str(), nullptr, c);
}

}  // namespace kolvarin::platform
