// The envelope of an answer, whatever prefix its SOAP stack gives it: the
// prefix "soap" as the services write it, or the SOAP 1.1 envelope
// namespace under any prefix or as the default namespace.
#include <gtest/gtest.h>

#include <string>

#include "xml/response_document.h"
#include "xml/result_check.h"

namespace {

using kolvarin::xml::CheckResult;
using kolvarin::xml::ResponseDocument;
using kolvarin::xml::ResultRule;

constexpr char kEnvelopeNs[] = "http://schemas.xmlsoap.org/soap/envelope/";

// An answer of CalcRoute with result 0, its envelope and body written with
// the given start tags (the end tags follow from them).
std::string Answer(const std::string& envelope_tag, const std::string& body_tag) {
  auto name = [](const std::string& tag) { return tag.substr(1, tag.find_first_of(" >") - 1); };
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + envelope_tag + body_tag +
         "<CalcRouteResponse xmlns=\"http://ws.kolvarin.example/RVWS\">"
         "<CalcRouteResult>0</CalcRouteResult></CalcRouteResponse></" +
         name(body_tag) + "></" + name(envelope_tag) + ">";
}

std::string Ns(const std::string& prefix, const std::string& uri = kEnvelopeNs) {
  return " xmlns" + (prefix.empty() ? "" : ":" + prefix) + "=\"" + uri + "\"";
}

TEST(EnvelopePrefix, AnyPrefixOfTheEnvelopeNamespaceIsRead) {
  struct Case {
    const char* name;
    std::string envelope;
    std::string body;
    bool read;
  } cases[] = {
      // As the services write it, and as the library always read it.
      {"soap", "<soap:Envelope" + Ns("soap") + ">", "<soap:Body>", true},
      {"soap, undeclared", "<soap:Envelope>", "<soap:Body>", true},
      {"soap, another namespace", "<soap:Envelope" + Ns("soap", "urn:other") + ">", "<soap:Body>",
       true},
      // Other stacks.
      {"SOAP-ENV", "<SOAP-ENV:Envelope" + Ns("SOAP-ENV") + ">", "<SOAP-ENV:Body>", true},
      {"soapenv", "<soapenv:Envelope" + Ns("soapenv") + ">", "<soapenv:Body>", true},
      {"s", "<s:Envelope" + Ns("s") + ">", "<s:Body>", true},
      {"default namespace", "<Envelope" + Ns("") + ">", "<Body>", true},
      {"declared on the body", "<e:Envelope" + Ns("e") + ">", "<b:Body" + Ns("b") + ">", true},
      // Not the envelope namespace: refused as before.
      {"another namespace", "<x:Envelope" + Ns("x", "urn:other") + ">", "<x:Body>", false},
      {"SOAP 1.2", "<env:Envelope" + Ns("env", "http://www.w3.org/2003/05/soap-envelope") + ">",
       "<env:Body>", false},
      {"undeclared prefix", "<s:Envelope>", "<s:Body>", false},
      {"no namespace", "<Envelope>", "<Body>", false},
      {"prefix declared again", "<s:Envelope" + Ns("s") + ">",
       "<s:Body" + Ns("s", "urn:other") + ">", false},
      {"default namespace declared again", "<Envelope" + Ns("") + ">",
       "<Body" + Ns("", "urn:other") + ">", false},
      {"namespace close to the envelope's",
       "<s:Envelope" + Ns("s", "http://schemas.xmlsoap.org/soap/envelope") + ">", "<s:Body>",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResponseDocument document;
    ASSERT_TRUE(document.Load(Answer(c.envelope, c.body)));
    pugi::xml_node response;
    kolvarin::xml::ResultCheck check =
        CheckResult(document, "CalcRoute", ResultRule::kExactlyZero, &response);
    EXPECT_EQ(check.proceed, c.read);
    EXPECT_EQ(check.value, c.read ? 0 : -1);  // -1: no such element, a failed reading
    EXPECT_EQ(static_cast<bool>(response), c.read);
    EXPECT_EQ(document.Select("soap:Body/CalcRouteResponse/CalcRouteResult").size(),
              c.read ? 1u : 0u);
  }
}

// A step with another prefix than "soap" still matches only as written.
TEST(EnvelopePrefix, OtherPrefixedStepsMatchAsWritten) {
  ResponseDocument document;
  ASSERT_TRUE(document.Load("<e:Envelope" + Ns("e") +
                            "><e:Body><a:X xmlns:a=\"urn:a\"/>"
                            "<b:X xmlns:b=\"urn:a\"/></e:Body></e:Envelope>"));
  EXPECT_EQ(document.Select("soap:Body/a:X").size(), 1u);
  EXPECT_EQ(document.Select("soap:Body/X").size(), 2u);
  EXPECT_EQ(document.Select("e:Body/X").size(), 2u);
  EXPECT_EQ(document.Select("s:Body/X").size(), 0u);
}

}  // namespace
