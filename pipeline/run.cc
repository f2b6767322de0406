/*
 * Takes one call from its Call record to an Outcome. Run copies the identity, wraps the written
 * body in an envelope and exchanges it, and ReadAnswer loads, checks and reads what came back. The
 * session supplies the options and receives the transport status. Failures go through the
 * last-error store, which the closing trace event reads again, so a failure must be stored before
 * TraceEnd runs.
 */
#include <chrono>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "frame/error.h"
#include "frame/session.h"
#include "pipeline/operation.h"
#include "platform/codepage.h"
#include "transport/soap_call.h"
#include "transport/trace.h"

namespace kolvarin::pipeline {
namespace {

using Stage = Outcome::Stage;

// The identity as the envelope carries it: each text within its field, and
// without the host when the operation sends none.
Environ SentIdentity(const Call& call) {
  // The terminators go into a copy because the caller's record is const. The identity is
  // dereferenced here, so a call that reaches this point must have set it.
  Environ sent = *call.identity;
  for (char* last : {&sent.UserID[sizeof sent.UserID - 1], &sent.UUID[sizeof sent.UUID - 1],
                     &sent.HWUID[sizeof sent.HWUID - 1], &sent.WSURL[sizeof sent.WSURL - 1],
                     &sent.Host[sizeof sent.Host - 1]}) {
    *last = '\0';
  }
  if (!call.send_host) sent.Host[0] = '\0';
  return sent;
}

// Stores only the operation's failure; the value travels in the Outcome alone.
Outcome Fail(const Operation& op, Stage stage, int value = 0) {
  SetLastError(op.failure);
  return Outcome{stage, value};
}

// Loads, checks and reads the answer.
Outcome ReadAnswer(const Operation& op, const Call& call, std::string body,
                   const xml::Cuts& cuts) {
  // Answer refers to this local document and to the cuts, so a read callback must copy out what it
  // wants to keep.
  xml::ResponseDocument document;
  if (!document.Load(std::move(body))) return Fail(op, Stage::kUnreadable);
  if (call.before_check && !call.before_check(document)) return Fail(op, Stage::kUnreadable);
  pugi::xml_node response;
  xml::ResultCheck check = xml::CheckResult(document, op.name, op.rule, &response);
  if (!check.proceed) {
    // A check value of -1 becomes kUnreadable, 0 returns without touching the last-error store,
    // and 3, for example, stores the operation's failure and returns kRefused with 3.
    if (check.value == -1) return Fail(op, Stage::kUnreadable);
    if (check.value == 0) return Outcome{Stage::kRefused, 0};
    return Fail(op, Stage::kRefused, check.value);
  }
  if (!call.read) return Outcome{Stage::kDone};
  switch (call.read(Answer{document, response, xml::ResponsePath(op.name), cuts})) {
    case Reading::kRead:
      return Outcome{Stage::kDone};
    case Reading::kUnreadable:
      return Fail(op, Stage::kUnreadable);
    case Reading::kOverflow:
      SetLastError(op.overflow);
      return Outcome{Stage::kOverflow, op.overflow.code};
  }
  // Reached only if the callback returns a value outside the enumeration.
  return Fail(op, Stage::kUnreadable);
}

// The options of an exchange: the session's settings, features and
// observers.
transport::ConnectionOptions OptionsOf(const SessionState& session) {
  // Built anew for each call, so changed session settings apply from the next Run.
  transport::ConnectionOptions options = transport::ConnectionOptionsFor(
      session.proxy, session.timeouts, session.limits, session.features);
  options.trace = transport::TraceSink{session.observers.trace, session.observers.trace_context};
  options.progress =
      transport::ProgressSink{session.observers.progress, session.observers.progress_context};
  return options;
}

// The result event: how the call came out, with the stored failure.
std::string DescribeOutcome(const Outcome& outcome) {
  std::string out;
  switch (outcome.stage) {
    case Stage::kDone:
      return "ok";
    case Stage::kRefused:
      // Returns before the last error is read, since this outcome stored none and the store may
      // still hold an older failure.
      if (outcome.value == 0) return "refused: the result was not 0, nothing was read";
      out = "refused: result " + std::to_string(outcome.value) + "; ";
      break;
    case Stage::kExchange:
      out = "the exchange failed; ";
      break;
    case Stage::kUnreadable:
      out = "the answer could not be read; ";
      break;
    case Stage::kOverflow:
      out = "more records than the array holds; ";
      break;
    case Stage::kNoMemory:
      out = "out of memory; ";
      break;
  }
  std::string message;
  // The stored message is CP932 while the trace text is built in UTF-8; bytes that don't convert
  // are substituted.
  platform::Cp932ToUtf8(LastErrorMessage(), &message, platform::OnInvalid::kSubstitute);
  out += "code " + std::to_string(LastErrorCode()) + ": " + message;
  return out;
}

// The timing and result events that end the trace of a call.
void TraceEnd(const transport::TraceSink& trace, const platform::HttpTimings& t, long long read_us,
              const Outcome& outcome) noexcept {
  if (!trace) return;
  // The function is noexcept, so a bad_alloc that left it would end the process.
  try {
    using transport::Milliseconds;
    std::string timing = "resolve " + Milliseconds(t.resolve_us) + " ms, connect " +
                         Milliseconds(t.connect_us) + " ms, tls " + Milliseconds(t.tls_us) +
                         " ms, send " + Milliseconds(t.send_us) + " ms, wait " +
                         Milliseconds(t.wait_us) + " ms, receive " + Milliseconds(t.receive_us) +
                         " ms, read " + Milliseconds(read_us) + " ms, total " +
                         Milliseconds(t.total_us + read_us) + " ms";
    transport::Emit(trace, NVX_TRACE_TIMING, timing);
    transport::Emit(trace, NVX_TRACE_RESULT, DescribeOutcome(outcome));
  } catch (const std::bad_alloc&) {
    // The end of the trace is lost, not the call.
  }
}

}  // namespace

std::string SoapAction(const Operation& op, std::string_view command) {
  // Dereferences the envelope, so op must have one; Run calls this only after checking.
  return xml::ServiceNamespace(xml::ForCommand(*op.envelope, command).service) + "/" + op.name;
}

Outcome Run(const Operation& op, const Call& call) {
  SessionState& session = Session();
  // These four live outside the try block because TraceEnd needs them after a bad_alloc too.
  transport::TraceSink trace;
  platform::HttpTimings timings;
  long long read_us = 0;
  Outcome outcome{Stage::kDone};
  try {
    transport::ConnectionOptions options = OptionsOf(session);
    trace = options.trace;
    transport::SoapAnswer answer;
    // The long lists leave the body while it arrives, unless the trace is
    // to show the body as it came.
    std::optional<xml::ListSplitter> splitter;
    // Declared out here with the splitter because ReadAnswer needs the cuts after the request is
    // gone.
    const xml::Cuts nothing_cut;
    if (op.envelope == nullptr) {
      // Nothing is sent; the code takes the same failure branch as a failed exchange.
      answer.code = NVX_ERR_NO_ENVELOPE;
    } else {
      std::string body;
      if (call.write_body) call.write_body(&body);
      Environ sent = SentIdentity(call);
      transport::SoapRequest request;
      request.url = sent.WSURL;
      request.action = SoapAction(op, call.command);
      xml::BuildEnvelope(*op.envelope, op.name, sent, call.command, body, &request.envelope);
      // Swapping frees the buffer before the exchange, where clear could keep its capacity.
      std::string().swap(body);
      if (trace) {
        request.operation = op.name;
        // The UUID is listed raw and escaped, as the two differ when it holds a character such as
        // an ampersand.
        request.secrets.emplace_back(sent.UUID);
        std::string escaped;
        xml::EscapeAndEncode(&escaped, sent.UUID);
        request.secrets.push_back(std::move(escaped));
      } else if (op.cut_list_count > 0) {
        splitter.emplace(xml::ResponsePath(op.name),
                         std::vector<xml::CutList>(op.cut_lists, op.cut_lists + op.cut_list_count));
        request.body_filter = &*splitter;
      }
      answer = transport::SoapCall(options, request);
      timings = answer.timings;
    }
    // Set before the code is tested, so a failed exchange updates it as well.
    session.transport_status = answer.status;
    if (answer.code != transport::kSoapOk) {
      if (op.on_exchange_failure == OnExchangeFailure::kExchangeCode) {
        SetExchangeFailure(answer.code, answer.status);
      } else {
        SetLastError(op.failure);
      }
      // The value is the exchange's code even when the operation's own failure was stored.
      outcome = Outcome{Stage::kExchange, answer.code};
    } else {
      auto read_start = std::chrono::steady_clock::now();
      outcome =
          ReadAnswer(op, call, std::move(answer.body), splitter ? splitter->cuts() : nothing_cut);
      if (trace) {
        read_us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - read_start)
                      .count();
      }
    }
  } catch (const std::bad_alloc&) {
    // The callbacks run inside the try block, so their bad_alloc ends up here too.
    outcome = Fail(op, Stage::kNoMemory);
  }
  TraceEnd(trace, timings, read_us, outcome);
  return outcome;
}

}  // namespace kolvarin::pipeline
