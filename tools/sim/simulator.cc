/*
 * Takes one request from its raw body to a finished Exchange. Answer parses the envelope, applies
 * the switches, finds the operation and checks the SOAPAction, then runs the operation on a
 * prepared answer document. The code that comes back is written in the operation's result style,
 * and on failure partial output is cut away. Problems with the request itself mostly leave early
 * as SOAP faults through Faulted.
 */
#include "sim/simulator.h"

#include <new>
#include <utility>

#include "sim/soap.h"
#include "sim/text.h"

namespace kolvarin::sim {
namespace {

// Changes only the status, body and log result, so an operation name and a delay set earlier
// survive into the fault.
Exchange Faulted(Exchange exchange, Fault fault) {
  exchange.status = 500;
  exchange.body = FaultText(fault);
  exchange.result = "fault";
  return exchange;
}

// The SOAPAction header's value without blanks and quotes.
std::string_view ActionOf(std::string_view header) {
  header = TrimBlanks(header);
  if (header.size() >= 2 && header.front() == '"' && header.back() == '"') {
    header = header.substr(1, header.size() - 2);
  }
  return header;
}

// Removes the children of `parent` after the first `keep`.
void KeepFirst(pugi::xml_node parent, int keep) {
  // With `keep` or fewer children, `c` ends up null and nothing is removed.
  pugi::xml_node c = parent.first_child();
  for (int i = 0; i < keep && c; ++i) c = c.next_sibling();
  while (c) {
    // Fetched before the removal, which destroys `c` and its link to the next sibling.
    pugi::xml_node next = c.next_sibling();
    parent.remove_child(c);
    c = next;
  }
}

// Replaces whatever the element held; empty text leaves it without children.
void SetText(pugi::xml_node element, std::string_view text) {
  element.remove_children();
  if (!text.empty()) element.append_child(pugi::node_pcdata).set_value(XmlSafe(text).c_str());
}

}  // namespace

// The gazetteer is held by reference and must outlive the simulator.
Simulator::Simulator(const Gazetteer& gazetteer, Options options)
    : gazetteer_(gazetteer), options_(std::move(options)) {}

Exchange Simulator::Answer(std::string_view body, std::string_view soap_action,
                           std::string_view base_url) {
  Exchange exchange;
  const Switches& switches = options_.switches;
  Request request;
  Fault fault;
  bool sound = ReadRequest(body, &request, &fault);
  if (sound) exchange.operation = request.name;

  // The switches, for every request or for the one operation named.
  if (switches.only.empty() || (sound && switches.only == request.name)) {
    exchange.delay_ms = switches.delay_ms;
    // Tested before `fault`, so closing wins when both are set. The delay is already stored and
    // applies to either.
    if (switches.close) {
      exchange.close = true;
      exchange.result = "closed";
      return exchange;
    }
    if (switches.fault) {
      return Faulted(std::move(exchange), {"Server", "the simulator was told to fail (--fault)"});
    }
  }
  if (!sound) return Faulted(std::move(exchange), std::move(fault));

  const Operation* op = FindOperation(request.service, request.name);
  const std::string ns(ServiceNamespace(request.service));
  if (op == nullptr) {
    return Faulted(std::move(exchange),
                   {"Client", "the service " + ns + " has no operation " + request.name});
  }
  std::string_view action = ActionOf(soap_action);
  // A missing or empty SOAPAction is accepted; one that is given must be the namespace, a slash
  // and the operation's name.
  if (!action.empty() && action != ns + "/" + request.name) {
    return Faulted(std::move(exchange), {"Client", "the SOAPAction \"" + std::string(action) +
                                                       "\" does not name the operation " + ns +
                                                       "/" + request.name + " of the Body"});
  }

  // Qualified because plain `Answer` would mean this member function here.
  sim::Answer answer(op->service, op->name);
  pugi::xml_node response = answer.response();
  // Added first, so that it is the one child KeepFirst(response, 1) leaves on failure.
  pugi::xml_node result = Add(response, (std::string(op->name) + "Result").c_str(), "");
  pugi::xml_node out = response, message;
  pugi::xml_node identity_parent = request.operation;
  if (op->command_element != nullptr) {
    // If the request lacks this element the Environ is not found below, and the request is refused
    // there.
    identity_parent = Child(request.operation, op->command_element);
    out = response.append_child(op->command_element);
    Add(out, "Command", ChildText(identity_parent, "Command"));
    message = Add(out, "ResultMessage", "");
  }

  std::optional<int> forced;
  if (switches.only.empty() || switches.only == request.name) forced = switches.fail_result;
  int code = kOk;
  // A forced code skips the operation and the Environ check. A forced 0 therefore reports success
  // without the operation's data.
  if (forced) {
    code = *forced;
  } else if (!Child(identity_parent, "Environ")) {
    if (op->style == ResultStyle::kText) {
      return Faulted(std::move(exchange), {"Client", "the request holds no Environ"});
    }
    code = kMalformed;
  } else {
    Call call{gazetteer_, options_.limits, usage_, base_url, request.operation,
              out,        result,          answer};
    try {
      code = op->run(call);
    } catch (const RequestFault& refused) {
      return Faulted(std::move(exchange), {"Client", refused.text});
    } catch (const std::bad_alloc&) {
      // Running out of memory becomes an ordinary result code, and what was built so far is
      // trimmed below like any other failure.
      code = kInternal;
    }
  }

  switch (op->style) {
    case ResultStyle::kCode:
      SetText(result, std::to_string(code));
      exchange.result = std::to_string(code);
      break;
    case ResultStyle::kTrue:
      SetText(result, code == kOk ? "true" : "false");
      exchange.result = code == kOk ? "true" : "false " + std::to_string(code);
      break;
    case ResultStyle::kText:
      // Without a forced code the text stays as the operation left it.
      if (forced) SetText(result, ServiceMessage(op->service, code));
      exchange.result = "message";
      break;
  }
  if (op->command_element != nullptr) {
    SetText(message, ServiceMessage(op->service, code));
    // Counts on Command and ResultMessage having been added before the operation ran.
    if (code != kOk) KeepFirst(out, 2);  // Command and ResultMessage
  } else if (code != kOk && op->style != ResultStyle::kText) {
    KeepFirst(response, 1);  // the result element
  }
  // Only operations that really ran and succeeded count towards the usage.
  if (code == kOk && !forced) {
    if (op->counter == Counter::kCalculation) ++usage_.calculations;
    if (op->counter == Counter::kGeocoding) ++usage_.geocodings;
  }
  exchange.body = answer.Serialize();
  return exchange;
}

}  // namespace kolvarin::sim
