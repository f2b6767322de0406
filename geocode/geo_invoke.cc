/*
 * Runs one generic geocoding command as an exchange in which session records are both input and
 * output. GeoInvoke gives the pipeline three callbacks: one writes the parameters and the item
 * table, one delivers the service's message, and one stores the answer through ReadAnswer. The
 * callbacks capture locals by reference, so the call has to finish inside GeoInvoke.
 */
#include "geocode/geo_invoke.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frame/error.h"
#include "frame/session.h"
#include "records/forms.h"
#include "xml/record_xml.h"

namespace kolvarin::geocode {
namespace {

using pipeline::Reading;

const pipeline::Operation kGeoInvoke{"InvokeService", &xml::kCommandEnvelope,
                                     xml::ResultRule::kContainsTrue, failure::kGeoInvoke,
                                     pipeline::OnExchangeFailure::kOwnFailure};

// The answer's items replace the table position by position (the table
// holds 10000 items; further ones are dropped); its GeoInfo replaces the
// stored one.
Reading ReadAnswer(const pipeline::Answer& answer, SessionState& s) {
  const std::string base = answer.path + "/KPWSGeoCommand/";
  std::vector<pugi::xml_node> items = answer.document.Select(base + "GeoItems/GeoItem");
  std::size_t count = std::min<std::size_t>(items.size(), kGeoItemsMax);
  // Sizing comes before reading, so a failed read has already changed the table: with 5 stored
  // items and 3 in the answer, an unreadable second one leaves 3 entries, the first of them new.
  // An answer without items empties the table.
  s.geo_items.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (!xml::Read(items[i], &s.geo_items[i])) return Reading::kUnreadable;
  }
  // With several GeoInfo elements a later one is read over an earlier one; with none the stored
  // description is kept.
  for (pugi::xml_node node : answer.document.Select(base + "GeoInfo")) {
    if (!xml::Read(node, &s.geo_info)) return Reading::kUnreadable;
  }
  return Reading::kRead;
}

}  // namespace

int GeoInvoke(const char* command, char* message) {
  if (command == nullptr) {
    SetLastError(failure::kGeoInvoke);
    return -1;
  }
  SessionState& s = Session();
  pipeline::Call call;
  call.identity = &s.geo_environ;
  call.command = command;
  auto write_body = [&](std::string* body) {
    // Clearing has to precede WriteList below, or the old items would go out with the request.
    if (std::strstr(command, "ENUM") != nullptr) s.geo_items.clear();
    xml::WriteRecord(body, records::forms::kGeoParamRequest, &s.geo_param);
    xml::WriteList(body, "GeoItems", records::forms::kGeoItemRequest, s.geo_items);
  };
  call.write_body = write_body;
  // The message comes first, so that a refused command still delivers it;
  // an answer without one is not readable.
  auto before_check = [&](const xml::ResponseDocument& document) {
    pugi::xml_node response = document.First(xml::ResponsePath(kGeoInvoke.name));
    pugi::xml_node result_message = xml::Descendant(response, "KPWSGeoCommand/ResultMessage");
    if (!result_message) return false;
    // A null message skips only the copy; the element itself is still required.
    if (message != nullptr) xml::StoreResultText(message, 256, xml::Text(result_message));
    return true;
  };
  call.before_check = before_check;
  auto read = [&](const pipeline::Answer& answer) { return ReadAnswer(answer, s); };
  call.read = read;
  return pipeline::Run(kGeoInvoke, call).stage == pipeline::Outcome::Stage::kDone ? 1 : 0;
}

const pipeline::Operation& GeoInvokeOperation() { return kGeoInvoke; }

}  // namespace kolvarin::geocode
