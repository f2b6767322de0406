// Fuzz target of response reading: arbitrary bytes are loaded as a response
// and every record reader runs over whatever it selects.
// Besides memory errors (the sanitizers), it stops on
//  - a stored text that breaks the field rule: at most W-2 bytes,
//    NUL-terminated, never ending in the first byte of a double-byte
//    character;
//  - a shortcut that disagrees with the plain rule it stands for: points
//    read in one pass against the first Lon and Lat in document order, and
//    StoreElementText and ElementInt against the element's Text;
//  - a body through the list splitter, fed in pieces of sizes drawn from
//    the input (one byte at a time too), that reads otherwise than the whole
//    body: another outcome of Load, other points, other records.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "kolvarin.h"
#include "platform/codepage.h"
#include "records/forms.h"
#include "records/tables.h"
#include "xml/list_splitter.h"
#include "xml/record_xml.h"
#include "xml/response_document.h"
#include "xml/result_check.h"

namespace {

using kolvarin::records::FieldType;
using kolvarin::records::RecordTable;
using kolvarin::xml::Children;
using kolvarin::xml::ResultRule;

// A text field read from an answer: terminated within W-2 bytes, never
// ending inside a double-byte character.
void CheckField(const char* field, std::size_t width) {
  const void* nul = std::memchr(field, '\0', width - 1);
  if (nul == nullptr) std::abort();
  std::size_t n = static_cast<std::size_t>(static_cast<const char*>(nul) - field);
  if (n > width - 2) std::abort();
  if (kolvarin::platform::Cp932CutPoint(field, n) != n) std::abort();
}

// Every text field of a record, by its table.
void CheckRecord(const RecordTable& table, const char* record) {
  for (std::size_t i = 0; i < table.count; ++i) {
    const kolvarin::records::Field& f = table.fields[i];
    if (f.type == FieldType::kText || f.type == FieldType::kTag) {
      CheckField(record + f.offset, f.width);
    } else if (f.type == FieldType::kRecord) {
      CheckRecord(*f.record, record + f.offset);
    }
  }
}

template <typename T>
void Check(const T& record) {
  CheckRecord(*kolvarin::records::kTableOf<T>, reinterpret_cast<const char*>(&record));
}

template <typename T>
void CheckAll(const std::vector<T>& records) {
  for (const T& r : records) Check(r);
}

// The records of a point list, as the interface hands them out.
std::vector<Pnt> Records(const kolvarin::PointList& list) {
  std::vector<Pnt> out;
  for (std::size_t i = 0; i < list.size(); ++i) out.push_back(list[i]);
  return out;
}

// Reads every kind of record from the first elements of the document, each
// by its table, and checks its texts.
template <typename T>
void ReadAsRecord(pugi::xml_node node) {
  for (Children children : {Children::kRequired, Children::kOptional}) {
    T record{};
    kolvarin::xml::Read(node, &record, children);
    Check(record);
  }
}

void ReadEveryRecord(pugi::xml_node node) {
  ReadAsRecord<Environ>(node);
  ReadAsRecord<Param>(node);
  ReadAsRecord<Loc>(node);
  ReadAsRecord<Rn>(node);
  ReadAsRecord<Trd>(node);
  ReadAsRecord<NWInfo>(node);
  ReadAsRecord<GeoLoc>(node);
  ReadAsRecord<UserInformation>(node);
  ReadAsRecord<GeoItem>(node);
  ReadAsRecord<GeoInfo>(node);
  ReadAsRecord<GeoAddressItem>(node);
  ReadAsRecord<SearchAddressCodeItem>(node);
  ReadAsRecord<GetNearestAddressItem>(node);
  ReadAsRecord<ZipItem>(node);
  for (const kolvarin::records::Form* form :
       {&kolvarin::records::forms::kEnvironCommandAnswer,
        &kolvarin::records::forms::kSearchAddressItemAnswer,
        &kolvarin::records::forms::kCreateFullAddressByCodeItemAnswer,
        &kolvarin::records::forms::kGetNearestAddressItemAnswer,
        &kolvarin::records::forms::kSearchZipItemAnswer}) {
    std::vector<char> record(form->table->size);
    kolvarin::xml::ReadRecord(node, *form, record.data());
    CheckRecord(*form->table, record.data());
  }
}

void ReadAll(const kolvarin::xml::ResponseDocument& document) {
  pugi::xml_node response;
  for (ResultRule rule : {ResultRule::kContainsTrue, ResultRule::kExactlyZero,
                          ResultRule::kContainsZero, ResultRule::kPresent}) {
    kolvarin::xml::CheckResult(document, "InvokeService", rule, &response);
  }
  if (!response) response = document.First("soap:Body/InvokeServiceResponse");
  if (response) {
    char message[256];
    std::memset(message, 0x7F, sizeof message);
    pugi::xml_node node = kolvarin::xml::Descendant(response, "DistCalc/ResultMessage");
    kolvarin::xml::StoreResultText(message, sizeof message, kolvarin::xml::Text(node));
    CheckField(message, sizeof message);
  }

  const std::string base = "soap:Body/InvokeServiceResponse/DistCalc/";
  for (pugi::xml_node node : document.Select(base + "Environ")) {
    Environ env{};
    kolvarin::xml::ReadRecord(node, kolvarin::records::forms::kEnvironCommandAnswer, &env);
    Check(env);
  }
  for (pugi::xml_node node : document.Select(base + "Param")) {
    Param param{};
    kolvarin::xml::Read(node, &param);
    Check(param);
  }
  std::vector<pugi::xml_node> loc_nodes = document.Select(base + "Locs/Loc");
  for (bool grow : {true, false}) {
    std::vector<Loc> locs(2);
    kolvarin::xml::ReadInPlace(loc_nodes, &locs, grow);
    CheckAll(locs);
  }
  kolvarin::PointList point_list;
  kolvarin::xml::ReadPnts(document, base + "Pnts/Pnt", &point_list);
  std::vector<Pnt> pnts = Records(point_list);
  CheckAll(pnts);
  // The same points by the plain rule.
  std::vector<pugi::xml_node> pnt_nodes = document.Select(base + "Pnts/Pnt");
  if (pnt_nodes.size() != pnts.size()) std::abort();
  for (std::size_t i = 0; i < pnts.size(); ++i) {
    Pnt plain{};
    kolvarin::xml::StoreResultText(
        plain.Lon, kolvarin::xml::Text(kolvarin::xml::FirstDescendant(pnt_nodes[i], "Lon")));
    kolvarin::xml::StoreResultText(
        plain.Lat, kolvarin::xml::Text(kolvarin::xml::FirstDescendant(pnt_nodes[i], "Lat")));
    if (std::strcmp(plain.Lon, pnts[i].Lon) != 0 || std::strcmp(plain.Lat, pnts[i].Lat) != 0) {
      std::abort();
    }
  }
  std::vector<Rn> rns;
  kolvarin::xml::ReadList(document.Select(base + "Rns/Rn"), &rns);
  CheckAll(rns);
  std::vector<Trd> trds;
  kolvarin::xml::ReadList(document.Select(base + "Trds/Trd"), &trds);
  CheckAll(trds);
  for (Children children : {Children::kRequired, Children::kOptional}) {
    NWInfo info{};
    kolvarin::xml::ReadAtMostOne(document.Select(base + "NWInfo"), &info, children);
    Check(info);
  }
  // Every record kind from the root and from its first elements.
  pugi::xml_node node = document.root();
  for (int i = 0; i < 4 && node; ++i, node = node.first_child()) ReadEveryRecord(node);
}

// StoreElementText and ElementInt against the plain rules, for the first
// elements of the document.
void CompareShortcuts(const kolvarin::xml::ResponseDocument& document) {
  namespace x = kolvarin::xml;
  int budget = 2000;
  pugi::xml_node root = document.root();
  pugi::xml_node node = root;
  while (node && budget-- > 0) {
    if (node.type() == pugi::node_element) {
      std::string text = x::Text(node);
      for (std::size_t width : {std::size_t{3}, std::size_t{32}, std::size_t{260}}) {
        std::vector<char> fast(width, '\x7F');
        std::vector<char> plain(width, '\x7F');
        x::StoreElementText(fast.data(), width, node);
        x::StoreResultText(plain.data(), width, text);
        if (std::strcmp(fast.data(), plain.data()) != 0) std::abort();
      }
      // Text is bounded; the number rule is compared on texts it keeps whole.
      pugi::xml_node first = node.first_child();
      bool short_text = !first || first.next_sibling() || first.type() != pugi::node_pcdata ||
                        std::strlen(first.value()) < x::kElementTextMax;
      if (short_text && x::ElementInt(node) != x::ParseInt(text)) std::abort();
    }
    // Next node in document order, without recursion.
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && node != root && !node.next_sibling()) node = node.parent();
    if (!node || node == root) break;
    node = node.next_sibling();
  }
}

// ---------------------------------------------------------------------------
// The list splitter against the whole body.

template <typename T>
void AppendRecords(std::string* out, const std::vector<T>& records) {
  out->append(std::to_string(records.size())).push_back(':');
  out->append(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(T));
}

template <typename T>
void AppendRecord(std::string* out, const T& record, bool read) {
  out->push_back(read ? 'r' : 'u');
  out->append(reinterpret_cast<const char*>(&record), sizeof record);
}

// The two answers that carry long lists, and the lists the splitter cuts in
// each, below the response element.
struct Target {
  const char* response;
  const kolvarin::xml::CutList* lists;  // points, route nodes, toll sections
};
constexpr kolvarin::xml::CutList kInvokeLists[] = {
    {"DistCalc/Pnts/Pnt", &kolvarin::records::kPnt},
    {"DistCalc/Rns/Rn", &kolvarin::records::kRn},
    {"DistCalc/Trds/Trd", &kolvarin::records::kTrd}};
constexpr kolvarin::xml::CutList kRouteLists[] = {{"Pnts/Pnt", &kolvarin::records::kPnt},
                                                  {"Rns/Rn", &kolvarin::records::kRn},
                                                  {"Trds/Trd", &kolvarin::records::kTrd}};
constexpr Target kTargets[] = {{"soap:Body/InvokeServiceResponse", kInvokeLists},
                               {"soap:Body/CalcRouteResponse", kRouteLists}};

// What the readers of the distance answers make of a document, as bytes:
// the result checks, the message and every record list.  Without `cuts`,
// by the readers of whole documents; with them, the lists of target
// `cut_target` through the readers of what the splitter cut.
std::string ReadingOf(const kolvarin::xml::ResponseDocument& document,
                      const kolvarin::xml::Cuts* cuts, std::size_t cut_target) {
  namespace x = kolvarin::xml;
  std::string out;
  for (const char* operation : {"InvokeService", "CalcRoute"}) {
    for (ResultRule rule : {ResultRule::kContainsTrue, ResultRule::kExactlyZero}) {
      pugi::xml_node response;
      x::ResultCheck check = x::CheckResult(document, operation, rule, &response);
      out += std::to_string(check.proceed) + "," + std::to_string(check.value) + ";";
    }
  }
  const std::string base = "soap:Body/InvokeServiceResponse/DistCalc/";
  char message[256] = {};
  x::StoreResultText(message, sizeof message,
                     x::Text(x::Descendant(document.First("soap:Body/InvokeServiceResponse"),
                                           "DistCalc/ResultMessage")));
  out.append(message, sizeof message);
  for (std::size_t t = 0; t < std::size(kTargets); ++t) {
    const Target& target = kTargets[t];
    const std::string at = std::string(target.response) + "/";
    auto cut_of = [&](const x::CutList& list) {
      return t == cut_target ? cuts->Of(list.path) : x::Cut{};
    };
    std::string locs_path = at + (t == 0 ? "DistCalc/" : "") + "Locs/Loc";
    std::vector<Loc> locs;
    x::ReadInPlace(document.Select(locs_path), &locs, true);
    AppendRecords(&out, locs);
    std::vector<Rn> rns;
    std::vector<Trd> trds;
    kolvarin::PointList pnts;
    bool rns_read;
    bool trds_read;
    if (cuts == nullptr) {
      x::ReadPnts(document, at + target.lists[0].path, &pnts);
      rns_read = x::ReadList(document.Select(at + target.lists[1].path), &rns);
      trds_read = x::ReadList(document.Select(at + target.lists[2].path), &trds);
    } else {
      x::ReadPnts(document, at + target.lists[0].path, cut_of(target.lists[0]), &pnts);
      rns_read = x::ReadList(document, at + target.lists[1].path, cut_of(target.lists[1]), &rns);
      trds_read =
          x::ReadList(document, at + target.lists[2].path, cut_of(target.lists[2]), &trds);
    }
    AppendRecords(&out, Records(pnts));
    out.push_back(rns_read ? 'r' : 'u');
    AppendRecords(&out, rns);
    out.push_back(trds_read ? 'r' : 'u');
    AppendRecords(&out, trds);
    NWInfo info{};
    bool read = x::ReadAtMostOne(document.Select(at + (t == 0 ? "DistCalc/" : "") + "NWInfo"), &info);
    AppendRecord(&out, info, read);
  }
  for (pugi::xml_node node : document.Select(base + "Environ")) {
    Environ env{};
    bool read = x::ReadRecord(node, kolvarin::records::forms::kEnvironCommandAnswer, &env);
    AppendRecord(&out, env, read);
  }
  for (pugi::xml_node node : document.Select(base + "Param")) {
    Param param{};
    bool read = x::Read(node, &param);
    AppendRecord(&out, param, read);
  }
  return out;
}

// A small generator of piece sizes, seeded by the input.
struct Pieces {
  std::uint64_t state;
  std::size_t Next(std::size_t most) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return 1 + static_cast<std::size_t>((state >> 33) % most);
  }
};

// Splits the body for the lists of target `t` in pieces (all of one byte,
// or drawn from the generator, or the whole) and compares the reading with
// the whole body's.
void CompareSplit(const std::string& body, std::size_t t, bool loaded, const std::string& reading,
                  std::uint64_t seed) {
  const std::vector<kolvarin::xml::CutList> lists(kTargets[t].lists, kTargets[t].lists + 3);
  for (int way = 0; way < 3; ++way) {
    kolvarin::xml::ListSplitter splitter(kTargets[t].response, lists);
    std::string kept;
    if (way == 2) {
      kept = body;
      kolvarin::platform::FilterWholeBody(splitter, &kept);
    } else {
      Pieces pieces{seed};
      std::size_t most = way == 0 ? 1 : 1 + static_cast<std::size_t>(seed % 300);
      for (std::size_t at = 0; at < body.size();) {
        std::size_t n = std::min(pieces.Next(most), body.size() - at);
        splitter.Take(std::string_view(body).substr(at, n), &kept);
        at += n;
      }
      splitter.Finish(&kept);
    }
    kolvarin::xml::ResponseDocument document;
    if (document.Load(std::move(kept)) != loaded) std::abort();
    if (!loaded) continue;
    if (ReadingOf(document, &splitter.cuts(), t) != reading) std::abort();
  }
}

void CompareSplits(const std::uint8_t* data, std::size_t size) {
  std::string body(reinterpret_cast<const char*>(data), size);
  std::uint64_t seed = 1469598103934665603ull;
  for (std::size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 1099511628211ull;
  kolvarin::xml::ResponseDocument document;
  bool loaded = document.Load(body);
  std::string reading = loaded ? ReadingOf(document, nullptr, 0) : "";
  for (std::size_t t = 0; t < std::size(kTargets); ++t) {
    CompareSplit(body, t, loaded, reading, seed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CompareSplits(data, size);
  kolvarin::xml::ResponseDocument document;
  if (!document.Load(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  ReadAll(document);
  CompareShortcuts(document);
  // The same readers from the root, whatever the document's element names:
  // the texts of every element go through the text rules as well.
  for (pugi::xml_node node : document.Select("soap:Body/InvokeServiceResponse")) {
    std::string text = kolvarin::xml::Text(node);
    if (text.size() > kolvarin::xml::kElementTextMax) std::abort();
    kolvarin::xml::ParseInt(text);
    kolvarin::xml::ParseInt16(text);
    kolvarin::xml::ParseFlag(text);
  }
  return 0;
}
