// Reading a record's children by name, as a record table lists them: order,
// prefixes, repeated and missing children, and texts that hold markup.
#include "xml/child_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

#include "records/record_table.h"
#include "xml/record_xml.h"
#include "xml/response_document.h"

namespace {

using kolvarin::xml::Children;
using kolvarin::xml::ResponseDocument;

// The target of the reads. A text field of 8 bytes takes six characters of a longer text: in
// CutToTheField, abcdefghij arrives as abcdef.
struct Record {
  char A[8];
  std::int32_t B;
  char C[8];
};

// The order matters when children are required: reading stops at the first field whose child is
// missing, so the fields listed after it stay unwritten even if their children are there.
constexpr kolvarin::records::Field kRecordFields[] = {
    KOLVARIN_FIELD(Record, A, kText),
    KOLVARIN_FIELD(Record, B, kInt),
    KOLVARIN_FIELD(Record, C, kText),
};
// The count is written by hand and has to follow kRecordFields when a field is added or removed.
constexpr kolvarin::records::RecordTable kRecord{"r", kRecordFields, 3, sizeof(Record)};

struct ReaderCase {
  const char* name;
  const char* xml;  // the record element
  Children children;
  bool ok;
  const char* a;  // "-", -99 and "-": not written
  std::int32_t b;
  const char* c;
};

// GoogleTest finds this overload by the argument's type and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class ChildReaderRead : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ChildReaderRead, WritesTheFieldsOfTheNamedChildren) {
  const ReaderCase& c = GetParam();
  ResponseDocument doc;
  ASSERT_TRUE(doc.Load(c.xml));
  Record record;
  // Marks that no case has in its XML, so a field left alone differs from one written as empty:
  // `<C/>` gives "", a missing C leaves "-".
  std::strcpy(record.A, "-");
  record.B = -99;
  std::strcpy(record.C, "-");
  // The result is kept and checked without ending the test, because the fields matter after a
  // failed read too: in MissingRequiredStops, A is already "x" while B and C keep their marks.
  bool ok = kolvarin::xml::ReadRecord(doc.root(), kolvarin::records::TableForm(kRecord), &record,
                                      c.children);
  EXPECT_EQ(ok, c.ok);
  EXPECT_STREQ(record.A, c.a);
  EXPECT_EQ(record.B, c.b);
  EXPECT_STREQ(record.C, c.c);
}

// The same XML without B stands under both modes. Required, the read fails at B and C stays "-";
// optional, B is passed over and C becomes "y". Text is joined across nested elements and
// comments, so `<i>4</i>2` reads as 42 and 5, a comment, 6 as 56.
INSTANTIATE_TEST_SUITE_P(
    Records, ChildReaderRead,
    ::testing::Values(
        ReaderCase{"InOrder", "<r><A>x</A><B>5</B><C>y</C></r>", Children::kRequired, true, "x", 5,
                   "y"},
        ReaderCase{"Reversed", "<r><C>y</C><B>5</B><A>x</A></r>", Children::kRequired, true, "x", 5,
                   "y"},
        ReaderCase{"OthersBetween", "<r><Z>0</Z><A>x</A><Z>1</Z><B>5</B><C>y</C><Z/></r>",
                   Children::kRequired, true, "x", 5, "y"},
        ReaderCase{"FirstOfTwo", "<r><A>x</A><A>z</A><B>5</B><C>y</C></r>", Children::kRequired,
                   true, "x", 5, "y"},
        ReaderCase{"Prefixed", "<r xmlns:p=\"urn:p\"><p:A>x</p:A><p:B>5</p:B><C>y</C></r>",
                   Children::kRequired, true, "x", 5, "y"},
        ReaderCase{"TextsHoldingMarkup", "<r><A>x<i>1</i>2</A><B><i>4</i>2</B><C/></r>",
                   Children::kRequired, true, "x12", 42, ""},
        ReaderCase{"TextAfterAChild", "<r><A><i/>x</A><B>5<!--c-->6</B><C>y</C></r>",
                   Children::kRequired, true, "x", 56, "y"},
        ReaderCase{"CutToTheField", "<r><A>abcdefghij</A><B>5</B><C>y</C></r>", Children::kRequired,
                   true, "abcdef", 5, "y"},
        ReaderCase{"MissingRequiredStops", "<r><A>x</A><C>y</C></r>", Children::kRequired, false,
                   "x", -99, "-"},
        ReaderCase{"MissingFirstRequired", "<r><B>5</B><C>y</C></r>", Children::kRequired, false,
                   "-", -99, "-"},
        ReaderCase{"NoChildren", "<r>text</r>", Children::kRequired, false, "-", -99, "-"},
        ReaderCase{"MissingOptionalSkipped", "<r><A>x</A><C>y</C></r>", Children::kOptional, true,
                   "x", -99, "y"},
        ReaderCase{"OptionalOutOfOrder", "<r><C>y</C><A>x</A></r>", Children::kOptional, true, "x",
                   -99, "y"}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

}  // namespace
