#include <new>
#include <string>
#include <utility>

#include "frame/error.h"
#include "frame/session.h"
#include "pipeline/operation.h"
#include "transport/soap_call.h"

namespace kolvarin::pipeline {
namespace {

using Stage = Outcome::Stage;

// The identity as the envelope carries it: each text within its field, and
// without the host when the operation sends none.
Environ SentIdentity(const Call& call) {
  Environ sent = *call.identity;
  for (char* last : {&sent.UserID[sizeof sent.UserID - 1], &sent.UUID[sizeof sent.UUID - 1],
                     &sent.HWUID[sizeof sent.HWUID - 1], &sent.WSURL[sizeof sent.WSURL - 1],
                     &sent.Host[sizeof sent.Host - 1]}) {
    *last = '\0';
  }
  if (!call.send_host) sent.Host[0] = '\0';
  return sent;
}

Outcome Fail(const Operation& op, Stage stage, int value = 0) {
  SetLastError(op.failure);
  return Outcome{stage, value};
}

// Loads, checks and reads the answer.
Outcome ReadAnswer(const Operation& op, const Call& call, std::string body) {
  xml::ResponseDocument document;
  if (!document.Load(std::move(body))) return Fail(op, Stage::kUnreadable);
  if (call.before_check && !call.before_check(document)) return Fail(op, Stage::kUnreadable);
  pugi::xml_node response;
  xml::ResultCheck check = xml::CheckResult(document, op.name, op.rule, &response);
  if (!check.proceed) {
    if (check.value == -1) return Fail(op, Stage::kUnreadable);
    if (check.value == 0) return Outcome{Stage::kRefused, 0};
    return Fail(op, Stage::kRefused, check.value);
  }
  if (!call.read) return Outcome{Stage::kDone};
  switch (call.read(Answer{document, response, xml::ResponsePath(op.name)})) {
    case Reading::kRead:
      return Outcome{Stage::kDone};
    case Reading::kUnreadable:
      return Fail(op, Stage::kUnreadable);
    case Reading::kOverflow:
      SetLastError(op.overflow);
      return Outcome{Stage::kOverflow, op.overflow.code};
  }
  return Fail(op, Stage::kUnreadable);
}

}  // namespace

std::string SoapAction(const Operation& op, std::string_view command) {
  return xml::ServiceNamespace(xml::ForCommand(*op.envelope, command).service) + "/" + op.name;
}

Outcome Run(const Operation& op, const Call& call) {
  SessionState& session = Session();
  try {
    transport::SoapAnswer answer;
    if (op.envelope == nullptr) {
      answer.code = NVX_ERR_NO_ENVELOPE;
    } else {
      std::string body;
      if (call.write_body) call.write_body(&body);
      Environ sent = SentIdentity(call);
      transport::SoapRequest request;
      request.url = sent.WSURL;
      request.action = SoapAction(op, call.command);
      xml::BuildEnvelope(*op.envelope, op.name, sent, call.command, body, &request.envelope);
      std::string().swap(body);
      answer = transport::SoapCall(
          transport::ConnectionOptionsFor(session.proxy, session.timeouts, session.limits),
          request);
    }
    session.transport_status = answer.status;
    if (answer.code != transport::kSoapOk) {
      if (op.on_exchange_failure == OnExchangeFailure::kExchangeCode) {
        SetExchangeFailure(answer.code, answer.status);
      } else {
        SetLastError(op.failure);
      }
      return Outcome{Stage::kExchange, answer.code};
    }
    return ReadAnswer(op, call, std::move(answer.body));
  } catch (const std::bad_alloc&) {
    return Fail(op, Stage::kNoMemory);
  }
}

}  // namespace kolvarin::pipeline
