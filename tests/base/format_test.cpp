/*
 * Tests the Fortran-style formatted I/O layer. A Format, built from a descriptor list directly or
 * through the _f literal, drives format_records, which turns values into newline-terminated
 * records; InputUnit reads formatted, list-directed and raw records from in-memory text under a
 * file name. Each test pins exact output text, the number of records, or the exception type and
 * message text, so changes to rounding, field overflow, reversion or error reporting show up here.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "base/errors.hpp"
#include "base/input.hpp"
#include "base/printer.hpp"

namespace velmo {
namespace {
using namespace velmo::literals;

// One output case: a descriptor list, the single value it formats, and the record expected without
// its newline.
struct FieldCase {
  const char* list;
  double value;
  const char* text;
};

TEST(OutputFields, RealAndGeneralEditing) {
  // Worked case: F5.2 on 0.125 rounds the half up to 0.13, and padding to width 5 gives " 0.13".
  // G10.3 uses F form with four trailing blanks when the rounded value fits, else E form, as 999.7
  // does. In E10.3 a three-digit exponent takes the place of the E.
  const FieldCase cases[] = {
      {"(F5.3)", 0.5, "0.500"},
      {"(F4.3)", 0.5, ".500"},  // no room for the leading zero
      {"(F4.1)", -0.5, "-0.5"},
      {"(F7.1)", 14.0, "   14.0"},
      {"(F5.2)", 0.125, " 0.13"},  // halves go away from zero
      {"(F5.2)", -0.125, "-0.13"},
      {"(F4.2)", 99.999, "****"},
      {"(F6.0)", 2.5, "    3."},
      {"(E10.4)", 12.34, "0.1234E+02"},
      {"(E10.4)", -12.34, "-.1234E+02"},
      {"(E10.3)", 0.0, " 0.000E+00"},
      {"(E11.4)", 9.99996, " 0.1000E+02"},  // rounding carries into the exponent
      {"(E10.3)", 1.5e-120, " 0.150-119"},
      {"(1P,E12.5)", 12.34, " 1.23400E+01"},
      {"(1PE10.3)", -0.000123, "-1.230E-04"},
      {"(G10.3)", 12.34, "  12.3    "},
      {"(G10.3)", 0.5, " 0.500    "},
      {"(G10.3)", 999.7, " 0.100E+04"},  // rounds up to 1000: E form
      {"(G10.3)", 0.0, "  0.00    "},
      {"(G10.3)", 0.01234, " 0.123E-01"},
      {"(G12.5)", 123456.0, " 0.12346E+06"},
  };
  // The list is parsed at run time on each pass; the streamed text names the failing case.
  for (const auto& c : cases) {
    Format f(c.list);
    EXPECT_EQ(format_records(f, c.value), std::string(c.text) + "\n") << c.list << " " << c.value;
  }
}

TEST(OutputFields, IntegerAndText) {
  // Six digits cannot fit I5, so the field is all stars; A5 right-justifies short text, A2 keeps
  // the leftmost characters, and a bare A takes the value's own length.
  EXPECT_EQ(format_records("(I5)"_f, 999999), "*****\n");
  EXPECT_EQ(format_records("(I5)"_f, -42), "  -42\n");
  EXPECT_EQ(format_records("(A5,'|')"_f, "AB"), "   AB|\n");
  EXPECT_EQ(format_records("(A2,'|')"_f, "ABCD"), "AB|\n");
  EXPECT_EQ(format_records("(A,'|')"_f, "ABCD"), "ABCD|\n");
}

TEST(OutputStatements, ControlOfTheList) {
  // The whole line is written although the last data descriptor gets no value.
  EXPECT_EQ(
      format_records("(1X,' REJECTED EVENTS ',I7,',MAXIMAL NUMBER OF',' REFLECTIONS',F7.1)"_f, 3),
      "  REJECTED EVENTS       3,MAXIMAL NUMBER OF REFLECTIONS\n");
  // Eight repeats but three values: the record ends after the third field, with no trailing
  // blanks.
  EXPECT_EQ(format_records("(8E10.3)"_f, 1.0, 2.0, 3.0), " 0.100E+01 0.200E+01 0.300E+01\n");
  // Slashes: k slashes give k - 1 empty records between.
  EXPECT_EQ(format_records("(1X,'A',//,1X,'B')"_f), " A\n\n B\n");
  // A repeat count applies to a parenthesized literal group as well.
  EXPECT_EQ(format_records("(1X,60('*'))"_f), " " + std::string(60, '*') + "\n");
  // Tn: positions never written are blanks; moving back overwrites.
  EXPECT_EQ(format_records("('ABCDEF',T3,'x',T10,'y')"_f), "ABxDEF   y\n");
  // Values stop the statement before the next data descriptor, literals before it still written.
  EXPECT_EQ(format_records("(' N=',I3,' M=',I3)"_f, 7), " N=  7 M=\n");
  // Float and int arguments mix in one call; the slash starts the second record.
  EXPECT_EQ(format_records("(' T0=',F7.1,' BONNE=',F5.3,' KHIST=',I6,/,1X,' XPARAM=',F7.3)"_f,
                           20.0f, 0.01f, 1000, 0.125f),
            " T0=   20.0 BONNE=0.010 KHIST=  1000\n  XPARAM=  0.125\n");
}

// 21 values through (10F7.3) give records of 10, 10 and 1 fields, so the first record is 10 x 7 =
// 70 characters.
TEST(OutputStatements, FormatReversion) {
  std::vector<float> v(21);
  for (int i = 0; i < 21; ++i) v[i] = static_cast<float>(i + 1);
  std::string r = format_records("(10F7.3)"_f, std::span<const float>(v));
  std::vector<std::string> lines;
  // Collects each newline-terminated record; text after the last newline would be dropped.
  for (std::size_t s = 0, e; (e = r.find('\n', s)) != std::string::npos; s = e + 1)
    lines.push_back(r.substr(s, e - s));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 70u);
  EXPECT_EQ(lines[2], " 21.000");

  // One field plus seven per record is eight E10.3 fields, 80 characters; the third record holds
  // values 17 to 21, 5 x 10 = 50 characters.
  r = format_records("(1P,E10.3,7E10.3)"_f, std::span<const float>(v));
  lines.clear();
  for (std::size_t s = 0, e; (e = r.find('\n', s)) != std::string::npos; s = e + 1)
    lines.push_back(r.substr(s, e - s));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 80u);
  EXPECT_EQ(lines[2].size(), 50u);
  EXPECT_EQ(lines[2].substr(0, 10), " 1.700E+01");  // the scale factor survives reversion

  // Reversion to the last top-level group, with its repeat count.
  EXPECT_EQ(format_records("(' H',2(I2))"_f, 1, 2, 3, 4, 5), " H 1 2\n 3 4\n 5\n");
}

TEST(OutputStatements, MalformedListsAndMismatchesAreProgrammingErrors) {
  // Each list breaks a syntax rule: outer parentheses missing or unbalanced, an unknown
  // descriptor, F without decimals, or an unclosed literal.
  for (const char* bad : {"1X,I5", "(I5", "(Q5)", "(F5)", "('abc)", "(I5))"})
    EXPECT_THROW(Format{bad}, std::invalid_argument) << bad;
  EXPECT_THROW(format_records("(I5)"_f, 1.5), std::logic_error);
  EXPECT_THROW(format_records("(F5.1)"_f, 1), std::logic_error);
  EXPECT_THROW(format_records("('x')"_f, 1), std::logic_error);
  // The reversion group has no data descriptor, so the second value cannot be placed and the call
  // must throw.
  EXPECT_THROW(format_records("(1X,I3,2('x'))"_f, 1, 2),
               std::logic_error);  // never an endless loop
}

TEST(FormattedInput, FieldsWithImpliedDecimals) {
  // "  30.5" keeps its point, "   305" gets one implied decimal (30.5), and a blank field reads as
  // 0; the next read starts at the second record.
  InputUnit in("t.dat", "  30.5   305      \nNNNNNNNNNN\n");
  float a = -1, b = -1, c = -1;
  in.read_formatted("(3F6.1)"_f, "three reals", a, b, c);
  EXPECT_FLOAT_EQ(a, 30.5f);
  EXPECT_FLOAT_EQ(b, 30.5f);
  EXPECT_FLOAT_EQ(c, 0.0f);
  std::string s;
  in.read_formatted("(1X,A3)"_f, "text", s);
  EXPECT_EQ(s, "NNN");
  EXPECT_EQ(in.line(), 2);

  // The field "1x.0" is not a number; the message must give file, line, expectation and the quoted
  // record.
  InputUnit bad("t.dat", "N  1x.0\n");
  float x[9];
  try {
    bad.read_formatted("(1X,9F6.1)"_f, "nine angles", std::span<float>(x));
    FAIL();
  } catch (const std::runtime_error& e) {
    std::string m = e.what();
    EXPECT_NE(m.find("t.dat, line 1: expected nine angles"), std::string::npos) << m;
    EXPECT_NE(m.find("\"N  1x.0\""), std::string::npos) << m;
  }
}

TEST(ListDirectedInput, ValuesSeparatorsAndRecords) {
  // The slash in the fourth record ends the second read, so m keeps -7 and the 9 is discarded; the
  // next read starts at "5,,7".
  InputUnit in("t.dat", "20.0, 30.0, 40.0\n1 2\n\n  3 ,4 / 9\n5,,7\n1.5e2 2d-1 -.5\n");
  float a = 0, b = 0;
  in.read_list("two reals", a, b);
  EXPECT_FLOAT_EQ(a, 20.0f);
  EXPECT_FLOAT_EQ(b, 30.0f);
  int i = 0, j = 0, k = 0, l = 0, m = -7;
  in.read_list("five integers", i, j, k, l, m);  // continues over a blank record; slash stops
  EXPECT_EQ(std::vector<int>({i, j, k, l, m}), std::vector<int>({1, 2, 3, 4, -7}));
  int n1 = 0, n2 = 99, n3 = 0;
  // The null value between the commas leaves n2 at 99.
  in.read_list("three integers", n1, n2, n3);  // two commas in a row: a null value
  EXPECT_EQ(std::vector<int>({n1, n2, n3}), std::vector<int>({5, 99, 7}));
  float r1 = 0, r2 = 0, r3 = 0;
  // Exponents may use e or d, and a real may start with a sign and a point.
  in.read_list("three reals", r1, r2, r3);
  EXPECT_FLOAT_EQ(r1, 150.0f);
  EXPECT_FLOAT_EQ(r2, 0.2f);
  EXPECT_FLOAT_EQ(r3, -0.5f);
  // A comma that opens a continuation record separates the value before the end of record from
  // the next one; after a comma that ended the record it is a null value.
  InputUnit cont("t.dat", "1 2\n,3\n4,\n,6\n");
  int c1 = 0, c2 = 0, c3 = 0;
  // Reads 1 and 2, then the leading comma of ",3" only separates, so c3 is 3.
  cont.read_list("three integers", c1, c2, c3);
  EXPECT_EQ(std::vector<int>({c1, c2, c3}), std::vector<int>({1, 2, 3}));
  int d1 = 0, d2 = 55, d3 = 0;
  // "4," ends its record with a comma, so the comma opening ",6" gives a null and d2 stays 55.
  cont.read_list("three integers", d1, d2, d3);
  EXPECT_EQ(std::vector<int>({d1, d2, d3}), std::vector<int>({4, 55, 6}));
}

TEST(ListDirectedInput, ErrorsNameFileLineAndExpectation) {
  struct Case {
    const char* text;
    const char* found;
  } cases[] = {
      {"1 2.5\n", "\"2.5\" is not an integer"},
      {"1 abc\n", "\"abc\" is not an integer"},
      {"1\n", "the file ends before it"},
      {"1 99999999999\n", "\"99999999999\" is not an integer"},
  };
  // Each text fails on b: a real, a word, end of file, or a value beyond int.
  for (const auto& c : cases) {
    InputUnit in("velmo.dat", c.text);
    int a = 0, b = 0;
    try {
      in.read_list("record 6: two integers", a, b);
      ADD_FAILURE() << c.text;
    } catch (const std::runtime_error& e) {
      std::string m = e.what();
      EXPECT_NE(m.find("velmo.dat, line "), std::string::npos) << m;
      EXPECT_NE(m.find("expected record 6: two integers"), std::string::npos) << m;
      EXPECT_NE(m.find(c.found), std::string::npos) << m;
    }
  }
}

TEST(ListDirectedInput, RealsBeyondSinglePrecisionAreRefused) {
  for (const char* text : {"1e39", "-3.5E+38", "1d300"}) {
    InputUnit in("velmo.dat", std::string("7 ") + text + "\n");
    int a = 0;
    float b = 0;
    try {
      in.read_list("an integer and a real", a, b);
      ADD_FAILURE() << text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("\"") + text +
                                           "\" is beyond the range of a single-precision real"),
                std::string::npos)
          << e.what();
    }
  }
  // Formatted input is checked too: one implied decimal turns 1E+40 into 1e39, beyond float.
  InputUnit fixed("velmo.dat", "N 1E+40\n");  // one implied decimal: 1e39
  float x[9];
  EXPECT_THROW(fixed.read_formatted("(1X,9F6.1)"_f, "nine angles", std::span<float>(x)),
               InputError);
  // 3.4e38 is still accepted, while 1e-50 becomes zero instead of being refused.
  InputUnit largest("velmo.dat", "3.4e38 1e-50\n");
  float big = 0, tiny = 1;
  largest.read_list("two reals", big, tiny);
  EXPECT_FLOAT_EQ(big, 3.4e38f);
  EXPECT_EQ(tiny, 0.0f);
}

TEST(RecordOperations, ReadTextBackspaceAndEndOfFile) {
  // After backspace the same record is read again; the list read then takes " 7", and a further
  // read_text finds the end of the text.
  InputUnit in("t.dat", "P  10.0\r\n 7\n");
  std::string rec;
  ASSERT_TRUE(in.read_text(rec));
  EXPECT_EQ(rec, "P  10.0");  // CR of a CRLF line is not part of the record
  in.backspace();
  ASSERT_TRUE(in.read_text(rec));
  EXPECT_EQ(rec, "P  10.0");
  int v = 0;
  in.read_list("an integer", v);
  EXPECT_EQ(v, 7);
  EXPECT_FALSE(in.read_text(rec));
  EXPECT_TRUE(in.rest_is_blank());
}

}  // namespace
}  // namespace velmo
