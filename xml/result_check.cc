/*
 * Turns an operation name into the path of its answer, then reduces the result text found there to
 * a go-ahead or a stop value.
 */
#include "xml/result_check.h"

#include <string>

namespace kolvarin::xml {

std::string ResponsePath(std::string_view operation) {
  // Selection starts at the root's children, so the root's own name goes unchecked.
  std::string path = "soap:Body/";
  path.append(operation);
  path.append("Response");
  return path;
}

ResultCheck CheckResult(const ResponseDocument& document, std::string_view operation,
                        ResultRule rule, pugi::xml_node* response_element) {
  pugi::xml_node response = document.First(ResponsePath(operation));
  *response_element = response;
  ResultCheck check;
  if (!response) return check;
  pugi::xml_node result = Child(response, std::string(operation) + "Result");
  if (!result) return check;
  std::string text = Text(result);
  switch (rule) {
    case ResultRule::kContainsTrue:
      check.proceed = text.find("true") != std::string::npos;
      break;
    case ResultRule::kContainsZero:
      check.proceed = text.find('0') != std::string::npos;
      break;
    case ResultRule::kPresent:
      check.proceed = true;
      break;
    case ResultRule::kExactlyZero:
      check.proceed = text == "0";
      // Text " 0" fails the exact match yet parses to 0.
      if (!check.proceed) check.value = ParseInt(text);
      break;
  }
  // Replaces the initial -1, which a failed search keeps.
  if (check.proceed) check.value = 0;
  return check;
}

}  // namespace kolvarin::xml
