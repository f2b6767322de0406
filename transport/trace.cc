/*
 * Delivers trace events to the application's handler and prepares their texts. SecretMask works on
 * a copy in three passes: the registered secrets, then authorization header lines, then UUID
 * elements. The last two find values by their place in the text, so they also cover values that
 * were not registered. Emit does no masking itself, so a caller must pass text through Apply first
 * where it may hold a secret.
 */
#include "transport/trace.h"

#include <cstdio>

#include "frame/observers.h"
#include "platform/ascii.h"
#include "platform/http.h"

namespace kolvarin::transport {
namespace {

// Replaces every occurrence of `secret` in *text.
void ReplaceAll(std::string* text, std::string_view secret) {
  // Expects a secret that is not empty, as Add ensures; an empty one would match at the same place
  // without end. The copy is built from the source text, so inserted masks are not searched again.
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = text->find(secret); at != std::string::npos;
       at = text->find(secret, from)) {
    out.append(*text, from, at - from);
    out.append(kMasked);
    from = at + secret.size();
  }
  // Still 0 only when nothing matched, since a match moves it past the secret.
  if (from == 0) return;
  out.append(*text, from, std::string::npos);
  text->swap(out);
}

// Masks the value of the authorization header lines, keeping the scheme.
void MaskAuthorizations(std::string* text) {
  std::string out;
  std::size_t start = 0;
  bool changed = false;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    // The line keeps its newline, so lines copied unchanged add up to the exact text. A last line
    // without one runs to the end.
    std::size_t next = end == std::string::npos ? text->size() : end + 1;
    std::string_view line(text->data() + start, next - start);
    std::size_t colon = line.find(':');
    std::string_view name = colon == std::string_view::npos ? "" : line.substr(0, colon);
    if (platform::ascii::EqualsIgnoringCase(name, "Authorization") ||
        platform::ascii::EqualsIgnoringCase(name, "Proxy-Authorization")) {
      std::string_view value = line.substr(colon + 1);
      std::size_t line_end = value.find_first_of("\r\n");
      std::string_view ending = line_end == std::string_view::npos ? "" : value.substr(line_end);
      value = value.substr(0, line_end);
      std::size_t begin = value.find_first_not_of(' ');
      value = begin == std::string_view::npos ? "" : value.substr(begin);
      // The first word is kept as the scheme: "Authorization: Basic abc" becomes "Authorization:
      // Basic ****". A value of one word is masked whole, as it may itself be the secret.
      std::size_t blank = value.find(' ');
      out.append(name);
      out.append(": ");
      if (blank != std::string_view::npos) out.append(value.substr(0, blank + 1));
      out.append(kMasked);
      out.append(ending);
      changed = true;
    } else {
      out.append(line);
    }
    start = next;
  }
  if (changed) text->swap(out);
}

// Masks the content of every UUID element, whatever its prefix.
void MaskUuidElements(std::string* text) {
  std::size_t at = 0;
  while ((at = text->find('<', at)) != std::string::npos) {
    // The slash ends a name too, so a closing tag yields an empty name and is passed over.
    std::size_t name_end = text->find_first_of("> \t\r\n/", at + 1);
    if (name_end == std::string::npos) return;
    std::string_view name(text->data() + at + 1, name_end - at - 1);
    std::size_t colon = name.rfind(':');
    if (colon != std::string_view::npos) name.remove_prefix(colon + 1);
    std::size_t close = text->find('>', name_end);
    if (close == std::string::npos) return;
    // A tag ending in "/>" has no content to mask.
    if (name != "UUID" || (*text)[close - 1] == '/') {
      at = close;
      continue;
    }
    std::size_t content_end = text->find('<', close + 1);
    if (content_end == std::string::npos) return;
    if (content_end > close + 1) {
      text->replace(close + 1, content_end - close - 1, kMasked);
      // The replacement shifts the text, so the end is computed anew: in "<n:UUID>abc</n:UUID>" it
      // moves from 11 to 12.
      content_end = close + 1 + sizeof kMasked - 1;
    }
    at = content_end;
  }
}

}  // namespace

void Emit(const TraceSink& sink, int kind, const std::string& text) noexcept {
  if (!sink) return;
  // Points into the caller's string, so the handler must copy the text if it wants to keep it
  // after returning.
  NVX_TraceEvent event{kind, text.c_str(), text.size()};
  HandlerCall mark;
  try {
    sink.handler(&event, sink.context);
  } catch (...) {
    // The handler's own failure is not the call's.
  }
}

void SecretMask::Add(std::string_view secret) {
  // Dropping empty texts here is what lets ReplaceAll end.
  if (!secret.empty()) secrets_.emplace_back(secret);
}

std::string SecretMask::Apply(std::string_view text) const {
  std::string out(text);
  for (const std::string& secret : secrets_) ReplaceAll(&out, secret);
  MaskAuthorizations(&out);
  MaskUuidElements(&out);
  return out;
}

std::string DescribeError(int error) {
  const char* what = "";
  switch (error) {
    case platform::kHttpTimeout:
      what = "time-out";
      break;
    case platform::kHttpNameNotResolved:
      what = "name not resolved";
      break;
    case platform::kHttpCancelled:
      what = "cancelled";
      break;
    case platform::kHttpCannotConnect:
      what = "cannot connect";
      break;
    case platform::kHttpConnectionAborted:
      what = "connection aborted";
      break;
    case platform::kHttpInvalidServerResponse:
      what = "invalid answer";
      break;
    case platform::kHttpSecureFailure:
      what = "TLS failure";
      break;
    default:
      break;
  }
  std::string out = "error " + std::to_string(error);
  // An error number without a known meaning is shown bare, as in "error 5".
  if (*what != '\0') out.append(" (").append(what).append(")");
  return out;
}

std::string Milliseconds(long long micros) {
  char text[32];
  // The remainder is padded to three digits: 1234567 gives "1234.567" and 5 gives "0.005".
  std::snprintf(text, sizeof text, "%lld.%03lld", micros / 1000, micros % 1000);
  return text;
}

}  // namespace kolvarin::transport
