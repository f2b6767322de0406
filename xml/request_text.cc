/*
 * Builds the text of SOAP requests. Constant envelopes describe what stands around the caller's
 * identity and body, and BuildEnvelope turns one of them into a whole message, first replacing a
 * by-command envelope with the distance or geo one that the command text calls for. The Append
 * functions produce the elements a body is made of. Text passes through EscapeAndEncode, which
 * turns code page 932 into escaped UTF-8, while names, numbers and ready-made bodies are copied as
 * they stand.
 */
#include "xml/request_text.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "platform/ascii.h"
#include "platform/codepage.h"
#include "records/forms.h"
#include "records/tables.h"
#include "xml/record_xml.h"

namespace kolvarin::xml {
namespace {

constexpr std::string_view kNamespaceBase = "http://ws.kolvarin.example";

constexpr std::string_view kNWInfoPlaceholder =
    "<NWInfo><Folder></Folder><Note></Note><IsDetailExist>false</IsDetailExist>"
    "<IsTollExist>false</IsTollExist>"
    "<NWID>{00000000-0000-0000-0000-000000000000}</NWID>"
    "<NWID_WithoutSpeed>{00000000-0000-0000-0000-000000000000}</NWID_WithoutSpeed>"
    "</NWInfo>";

// An envelope whose body follows the identity, then `tail`.
constexpr Envelope WithBody(Service service, std::string_view tail = "") {
  Envelope e{};
  e.service = service;
  e.tail = tail;
  return e;
}

// A generic command's envelope: the command element wraps the command, the
// identity and the body, and `tail` closes it.
constexpr Envelope Command(Service service, std::string_view element, std::string_view tail) {
  Envelope e = WithBody(service, tail);
  e.command_element = element;
  return e;
}

// An envelope without a body, with `repeat` placeholder items after the
// identity, or one empty record of `table`.
constexpr Envelope WithBlock(Service service, std::string_view open, std::string_view item,
                             int repeat, std::string_view close) {
  // A repeat of 0 drops open and close too, because BuildEnvelope writes the three together or not
  // at all.
  Envelope e{};
  e.service = service;
  e.takes_body = false;
  e.block_open = open;
  e.block_item = item;
  e.block_repeat = repeat;
  e.block_close = close;
  return e;
}

constexpr Envelope WithEmptyRecord(Service service, const records::RecordTable& table) {
  Envelope e{};
  e.service = service;
  e.takes_body = false;
  // Holds the table's address, not a copy, so the table must live as long as the envelope.
  e.empty_record = &table;
  return e;
}

// Stands for a choice not yet made: ForCommand swaps it for a concrete envelope before
// BuildEnvelope reads the service, so the one set here does not reach a request.
constexpr Envelope ByCommand() {
  Envelope e{};
  e.service = Service::kRvws;
  e.by_command = true;
  return e;
}

}  // namespace

const Envelope kCalculationEnvelope = WithBody(Service::kRvws, "<NWInfo/>");
const Envelope kCommandEnvelope = ByCommand();
const Envelope kDistanceCommandEnvelope =
    Command(Service::kRvws, "DistCalc",
            "<Pnts/><Rns/><Trds/><NWInfo xmlns=\"\" xsi:nil=\"true\"/></DistCalc>");
const Envelope kGeoCommandEnvelope = Command(
    Service::kKpws, "KPWSGeoCommand", "<GeoInfo xmlns=\"\" xsi:nil=\"true\"/></KPWSGeoCommand>");
const Envelope kDistanceMessageEnvelope = WithBody(Service::kRvws);
const Envelope kGeoMessageEnvelope = WithBody(Service::kKpws);
const Envelope kAddressSearchEnvelope = WithBody(Service::kKpws, "<GeoInfo/>");
const Envelope kUsableNWInfosEnvelope =
    WithBlock(Service::kRvadmin, "<NWInfos>", kNWInfoPlaceholder, 100, "</NWInfos>");
const Envelope kUsableRVServerEnvelope = WithBody(Service::kRvadmin);
// With no block, no body and no tail, the operation element holds the identity alone.
const Envelope kUsableGeoServerEnvelope = WithBlock(Service::kRvadmin, "", "", 0, "");
const Envelope kUserInformationEnvelope =
    WithEmptyRecord(Service::kRvadmin, records::kUserInformation);

std::string ServiceNamespace(Service service) {
  std::string ns(kNamespaceBase);
  switch (service) {
    case Service::kRvws:
      return ns + "/RVWS";
    case Service::kKpws:
      return ns + "/KPWS";
    case Service::kRvadmin:
      return ns + "/RVADMIN";
  }
  // Reached for a value outside the enumerators, which gets the bare base.
  return ns;
}

// One byte of 0x80 or above sends the whole text through the conversion, not just the part after
// it. Quotes stay as they are, so the result suits element content but not attribute values.
void EscapeAndEncode(std::string* out, std::string_view text) {
  // Plain ASCII goes out as it stands, apart from the three escapes.
  std::size_t plain = 0;
  while (plain < text.size() && static_cast<unsigned char>(text[plain]) < 0x80) ++plain;
  // Declared outside the branch because text becomes a view of it and is read until the end of the
  // function.
  std::string converted;
  if (plain < text.size()) {
    platform::Cp932ToUtf8(text, &converted, platform::OnInvalid::kSubstitute);
    text = converted;
  }
  // Unescaped stretches are copied whole. For A&B, the match at i = 1 appends A and the entity and
  // sets start to 2; the last append adds B. Bytes of multi-byte UTF-8 characters are all 0x80 or
  // above, so none is mistaken for an escape.
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* entity = nullptr;
    switch (text[i]) {
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      default:
        continue;
    }
    out->append(text.substr(start, i - start));
    out->append(entity);
    start = i + 1;
  }
  out->append(text.substr(start));
}

namespace {

// Appends the pieces with one growth of the string (a request holds
// hundreds of thousands of elements).
char* Grow(std::string* out, std::size_t n) {
  // The caller must fill all n bytes, or zero bytes stay in the request. The resize may move the
  // buffer, so earlier pointers and views into *out are void afterwards.
  std::size_t at = out->size();
  out->resize(at + n);
  return &(*out)[at];
}

char* Put(char* at, std::string_view piece) {
  std::memcpy(at, piece.data(), piece.size());
  return at + piece.size();
}

void AppendTag(std::string* out, std::string_view name, bool closing) {
  // Counts the brackets, plus the slash when closing: Lon takes 5 bytes opened and 6 closed.
  char* p = Grow(out, name.size() + (closing ? 3 : 2));
  *p++ = '<';
  if (closing) *p++ = '/';
  p = Put(p, name);
  *p = '>';
}

}  // namespace

void AppendNumber(std::string* out, long long value) {
  // The longest long long has 20 characters with its sign, so to_chars cannot run out of room. It
  // writes no terminator; the length comes from end.ptr.
  char digits[24];
  std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  out->append(digits, static_cast<std::size_t>(end.ptr - digits));
}

// raw is not escaped, so it must already be valid element content, and it must not view *out.
void AppendElement(std::string* out, std::string_view name, std::string_view raw) {
  // The 5 covers two pairs of brackets and a slash: Lon around 12 takes 6 + 2 + 5 = 13 bytes.
  char* p = Grow(out, 2 * name.size() + raw.size() + 5);
  *p++ = '<';
  p = Put(p, name);
  *p++ = '>';
  p = Put(p, raw);
  *p++ = '<';
  *p++ = '/';
  p = Put(p, name);
  *p = '>';
}

// Written in three steps, since the length of the text is unknown until it is escaped and encoded.
void AppendText(std::string* out, std::string_view name, std::string_view text) {
  AppendTag(out, name, false);
  EscapeAndEncode(out, text);
  AppendTag(out, name, true);
}

void AppendInt(std::string* out, std::string_view name, long long value) {
  char digits[24];
  std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  AppendElement(out, name, std::string_view(digits, static_cast<std::size_t>(end.ptr - digits)));
}

void AppendBool(std::string* out, std::string_view name, int value) {
  AppendElement(out, name, value != 0 ? "true" : "false");
}

bool IsDistanceCommand(std::string_view command) {
  // A word counts wherever it stands in the command. CALCOPTROUTE does not contain CALCROUTE, so
  // it needs its own entry.
  for (std::string_view word : {"CALCROUTE", "CALCOPTROUTE", "CALCAREA", "GETNETWORKINFO",
                                "GETNEARESTNODE", "ENUMNEARNODE"}) {
    if (platform::ascii::Contains(command, word)) return true;
  }
  return false;
}

const Envelope& ForCommand(const Envelope& envelope, std::string_view command) {
  if (!envelope.by_command) return envelope;
  return IsDistanceCommand(command) ? kDistanceCommandEnvelope : kGeoCommandEnvelope;
}

// operation and body go in unescaped; command is escaped. None of them may view *out, which is
// cleared before they are read.
void BuildEnvelope(const Envelope& envelope, std::string_view operation, const Environ& identity,
                   std::string_view command, std::string_view body, std::string* out) {
  const Envelope& e = ForCommand(envelope, command);
  out->clear();
  // Room for the body and the repeated block, with 1024 bytes for the rest; a longer request still
  // grows.
  out->reserve(body.size() + 1024 + static_cast<std::size_t>(e.block_repeat) * e.block_item.size());
  out->append(
      "<?xml version=\"1.0\"?>\n"
      "<SOAP-ENV:Envelope"
      " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
      " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
      " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
      "<SOAP-ENV:Body><");
  out->append(operation);
  out->append(" xmlns=\"");
  out->append(ServiceNamespace(e.service));
  out->append("\">");
  // Writes just the opening tag. The closing one comes from e.tail, so both must name the same
  // element.
  if (!e.command_element.empty()) {
    out->push_back('<');
    out->append(e.command_element);
    out->append("><Command>");
    EscapeAndEncode(out, command);
    out->append("</Command><ResultMessage></ResultMessage>");
  }
  // WriteRecord takes a mutable record because a kTrimmed item trims its field in place; the copy
  // keeps the caller's identity unchanged.
  Environ sent = identity;
  WriteRecord(out, records::forms::kEnvironRequest, &sent);
  if (e.block_repeat > 0) {
    out->append(e.block_open);
    for (int i = 0; i < e.block_repeat; ++i) out->append(e.block_item);
    out->append(e.block_close);
  }
  if (e.empty_record != nullptr) {
    // The buffer starts as zero bytes, so texts come out empty, integers as 0 and flags as false.
    std::vector<char> empty(e.empty_record->size);
    WriteRecord(out, records::TableForm(*e.empty_record), empty.data());
  }
  if (e.takes_body) out->append(body);
  // Follows the body because it may close the command element around it.
  out->append(e.tail);
  out->append("</");
  out->append(operation);
  out->append("></SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

}  // namespace kolvarin::xml
