// The result element of an answer, and how it is judged.
#ifndef KOLVARIN_XML_RESULT_CHECK_H_
#define KOLVARIN_XML_RESULT_CHECK_H_

#include <string_view>

#include "xml/response_document.h"

namespace kolvarin::xml {

// How the text of a result element is judged.
enum class ResultRule {
  kContainsTrue,  // generic commands, discovery, account: contains "true"
  kExactlyZero,   // calculations, address searches: exactly "0", else its decimal value
  kContainsZero,  // optimised route: contains the character 0
  kPresent,       // service messages: the result is the message; any text is accepted
};

// The outcome of judging an answer's result element.
struct ResultCheck {
  bool proceed = false;  // the records of the answer are to be read
  int value = -1;        // when not proceeding: the reading's result
};

// Finds the answer's element ("soap:Body/<operation>Response") and its
// result child ("<operation>Result") and judges the result's text by rule.
// A missing element or result, or a failed "true"/"0" test, stops with -1;
// kExactlyZero stops on any text other than "0" with its decimal value (so a
// text such as "00" stops with 0: nothing is read, and nothing failed).
// *response_element receives the answer's element when it exists.
ResultCheck CheckResult(const ResponseDocument& document, std::string_view operation,
                        ResultRule rule, pugi::xml_node* response_element);

// "soap:Body/<operation>Response", the path of an answer's element.
std::string ResponsePath(std::string_view operation);

}  // namespace kolvarin::xml

#endif  // KOLVARIN_XML_RESULT_CHECK_H_
