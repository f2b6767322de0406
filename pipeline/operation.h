// The one road every service operation takes.
//
// An operation is described once, as data (Operation); each call gives its
// arguments as a Call: the identity it is addressed with, how its body is
// written and how its answer is read.  Run then does the rest, the same way
// for every operation: build the envelope, exchange, report a failed
// exchange, load the answer, check its result element, and have the call
// read the records.
#ifndef KOLVARIN_PIPELINE_OPERATION_H_
#define KOLVARIN_PIPELINE_OPERATION_H_

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "frame/failures.h"
#include "kolvarin.h"
#include "xml/list_splitter.h"
#include "xml/request_text.h"
#include "xml/response_document.h"
#include "xml/result_check.h"

namespace kolvarin::pipeline {

// What a failed exchange leaves in the last-error store.
enum class OnExchangeFailure {
  kExchangeCode,  // the exchange's code, and its message with TransportStatus
  kOwnFailure,    // the operation's own failure
};

// The fixed description of a service operation.
struct Operation {
  const char* name;               // the SOAP operation; its answer's elements are named after it
  const xml::Envelope* envelope;  // the request's envelope (null: none, the call fails with 5004)
  xml::ResultRule rule;           // how the answer's result element is judged
  Failure failure;                // the operation's own failure
  OnExchangeFailure on_exchange_failure;
  // The failure of an answer holding more records than the caller's array
  // (code 0: the operation has no such failure).
  Failure overflow = {0, ""};
  // The long lists the answer may carry (shape points, route nodes), below
  // its response element: their usual items are cut out of the body while
  // it arrives (see xml::ListSplitter), so that a long route takes little
  // memory, and Answer::cuts says what was cut, for xml::ReadPnts and
  // xml::ReadList.
  const xml::CutList* cut_lists = nullptr;
  std::size_t cut_list_count = 0;
};

// An answer whose result element was accepted.
struct Answer {
  const xml::ResponseDocument& document;
  pugi::xml_node response;  // "soap:Body/<operation>Response"
  std::string path;         // the path of that element, to extend by the record paths
  // What was cut out of the body (nothing when the operation names no
  // lists, or the exchange was traced), by the lists' paths.
  const xml::Cuts& cuts;
};

// How reading an answer came out.
enum class Reading { kRead, kUnreadable, kOverflow };

// A reference to a callable, for the callbacks of a call: unlike
// std::function it never allocates, so that running out of memory can only
// happen inside Run, which reports it.  It does not own the callable, which
// must outlive it; it takes named callables only, so that a temporary lambda
// cannot leave it dangling.
template <typename Signature>
class FunctionRef;

template <typename Result, typename... Args>
class FunctionRef<Result(Args...)> {
 public:
  FunctionRef() = default;
  template <typename Callable,
            typename = std::enable_if_t<!std::is_same_v<std::decay_t<Callable>, FunctionRef>>>
  FunctionRef(Callable& callable)  // NOLINT: converts like std::function
      : object_(static_cast<void*>(&callable)),
        call_([](void* object, Args... args) -> Result {
          return (*static_cast<Callable*>(object))(std::forward<Args>(args)...);
        }) {}
  template <typename Callable,
            typename = std::enable_if_t<!std::is_same_v<std::decay_t<Callable>, FunctionRef> &&
                                        !std::is_lvalue_reference_v<Callable>>>
  FunctionRef(Callable&& callable) = delete;  // a temporary would leave it dangling

  explicit operator bool() const { return call_ != nullptr; }
  Result operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

 private:
  void* object_ = nullptr;
  Result (*call_)(void*, Args...) = nullptr;
};

// One call of an operation.  Its callbacks refer to callables of the caller
// (see FunctionRef), which must live until Run returns.
struct Call {
  const Environ* identity =
      nullptr;               // whose identity the envelope carries; its WSURL is the endpoint
  bool send_host = true;     // false: the Host element goes out empty
  std::string_view command;  // the generic commands' text
  // Writes the body that follows the identity.
  FunctionRef<void(std::string* body)> write_body;
  // Runs on the loaded answer before its result is checked (the generic
  // commands deliver the service's message even when the result refuses);
  // false makes the answer unreadable.
  FunctionRef<bool(const xml::ResponseDocument& document)> before_check;
  // Reads and stores the records of an accepted answer.
  FunctionRef<Reading(const Answer& answer)> read;
};

// What a run came to.  Every outcome but kDone (and kRefused with the value
// 0) has left its failure in the last-error store.
struct Outcome {
  enum class Stage {
    kDone,        // the answer was read and stored
    kExchange,    // the exchange failed: value is its code (5000 to 5212)
    kUnreadable,  // the answer could not be read, or its result was not accepted
    kRefused,     // the result was a number other than 0: value is that number
                  // (0 for a text such as "00": nothing was read, and nothing failed)
    kOverflow,    // more records than the caller's array holds
    kNoMemory,    // working memory ran out
  };
  Stage stage;
  int value = 0;
};

// Runs one call of op.  TransportStatus keeps the status of the exchange.
Outcome Run(const Operation& op, const Call& call);

// The SOAPAction of a request of op: the service's namespace and the
// operation's name.
std::string SoapAction(const Operation& op, std::string_view command);

}  // namespace kolvarin::pipeline

#endif  // KOLVARIN_PIPELINE_OPERATION_H_
