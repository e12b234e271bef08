/*
 * Checks ParseDescription through its public result: one full description compared value by value,
 * a table of faulty texts with a part of the message each must give, and the edges of titles, line
 * ends, line numbers and counts. The cases go through Parse, which fixes the source name and the
 * date. The last test reads a sample file from the source tree.
 */
#include "tools/vkotool/description.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vko {
namespace {

// The length is given because the bytes are data, not text. The parser copies them unread into
// both dates.
const std::string kToday("\x7E\x0C\x16", 3);

// The source name given here is the start of every message, which NamesTheLineOfAFault relies on.
DescriptionResult Parse(std::string_view text) {
  return ParseDescription(text, "test.txt", kToday);
}

TEST(Description, BuildsTheDefinitionOfANewDatabase) {
  // Mixes what a hand-written text may hold: a comment line, a comment after a statement, runs of
  // blanks, one Windows line end, a date without a width and a chain order written out as a word.
  const DescriptionResult r = Parse(
      "# a register\n"
      "database  cust\n"
      "title     Kunden M\xC3\xBCller\r\n"
      "field CUSTNO C 6\n"
      "field BALANCE 2 12   # money\n"
      "field BORN D\n"
      "detail A\n"
      "field ODATE D 10\n"
      "field AMOUNT 2 10\n"
      "detail entry\n"
      "field NOTE C 40\n");
  ASSERT_TRUE(r.ok) << r.error;
  const DatabaseDefinition& d = r.description.definition;
  EXPECT_EQ(r.description.databaseName, "CUST");
  EXPECT_EQ(d.defName, "CUST    ");
  // The two UTF-8 bytes of the "ü" become the single byte 81 hex, so the padding to 30 counts
  // stored characters.
  std::string title = "Kunden M\x81ller";
  title.resize(30, ' ');
  EXPECT_EQ(d.databaseTitle, title);
  EXPECT_EQ(d.createdDate, kToday);
  EXPECT_EQ(d.changedDate, kToday);
  EXPECT_EQ(d.password, "KOVRA   ");
  EXPECT_EQ(d.modifiedFlag, "0");
  EXPECT_EQ(d.masterCount, 0);
  EXPECT_EQ(d.changeCounter, 0);
  EXPECT_EQ(d.fieldCount, 6);
  EXPECT_EQ(d.masterFieldCount, 3);
  EXPECT_EQ(d.detailFileCount, 2);
  // One byte, 6 for each of the two detail files, then the stored widths of CUSTNO, BALANCE and
  // BORN. The number of width 12 takes 8 bytes and the date 3, so widths in the text are not
  // storage sizes.
  EXPECT_EQ(d.masterRecordLength, 1 + 12 + 6 + 8 + 3);
  EXPECT_EQ(d.fields[1].name, "CUSTNO..........");
  EXPECT_EQ(d.fields[3].type, 'D');
  EXPECT_EQ(d.fields[3].width, 10);
  EXPECT_EQ(d.fields[5].fileNumber, 1);
  EXPECT_EQ(d.fields[6].fileNumber, 2);
  const DetailFileDef& a = d.detail[1];
  // Fields are numbered through all files: 1 to 3 are the master's, 4 and 5 belong to detail file
  // 1, and 6 to detail file 2.
  EXPECT_EQ(a.firstField, 4);
  EXPECT_EQ(a.detailFieldCount, 2);
  EXPECT_EQ(a.detailRecordLength, 7 + 3 + 8);
  EXPECT_EQ(a.chainOrder, 'A');
  EXPECT_EQ(a.freeHead, -1);
  EXPECT_EQ(a.highestRecord, 0);
  const DetailFileDef& e = d.detail[2];
  EXPECT_EQ(e.firstField, 6);
  EXPECT_EQ(e.detailRecordLength, 7 + 40);
  EXPECT_EQ(e.chainOrder, 'E');
  for (const std::string& real : d.defReals) EXPECT_EQ(real, std::string(8, '\0'));
}

TEST(Description, RefusesWhatTheDefinitionCannotHold) {
  // A valid start, so that the line added to it is the only fault. Cases about a missing or wrong
  // start spell out their whole text.
  const std::string head = "database X\nfield KEY C 6\n";
  // The messages are fragments, matched anywhere in the error. Those with numbers also check the
  // arithmetic: type 3 at width 5 leaves room for 5 - 3 = 2 decimals.
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"field KEY C 6\n", "needs a name"},
      {"database X\n", "at least one field"},
      {"database TOOLONGNAME\nfield K C 1\n", "longer than 8"},
      {"database A/B\nfield K C 1\n", "not allowed in file names"},
      {"database A.B\nfield K C 1\n", "not allowed in file names"},
      {"database X\ndatabase Y\n", "named twice"},
      {"database X\nfield KEY D\n", "key field and must be a character field"},
      {head + "field N C 81\n", "1 to 80 characters wide, not 81"},
      {head + "field N C 0\n", "1 to 80 characters wide, not 0"},
      {head + "field N D 8\n", "10 characters wide, not 8"},
      {head + "field N 2 15\n", "2 to 14 characters wide, not 15"},
      {head + "field N 0 1\n", "2 to 14 characters wide, not 1"},
      {head + "field N 3 5\n", "at most 2 decimals"},
      {head + "field N 1 3\n", "at most 0 decimals"},
      {head + "field N X 3\n", "\"X\" is none of C"},
      {head + "field N C\n", "needs a width"},
      {head + "field N C 1x\n", "\"1x\" is not a number"},
      {head + "field KEY C 3\n", "used twice"},
      {head + "field A-B C 3\n", "holds one of"},
      {head + "field 1ST C 3\n", "must begin with a letter"},
      {head + "field ABC. C 3\n", "ends in \".\""},
      {head + "field ABCDEFGHIJKLMNOPQ C 3\n", "longer than 16"},
      {head + "detail X\n", "none of A (ascending)"},
      {head + "detail A\n", "detail file 1 has no field"},
      {head + "detail A\ndetail E\nfield N C 1\n", "detail file 1 has no field"},
      {"database X\ndetail A\n", "before the first detail file"},
      {head + "title " + std::string(31, 'T') + "\n", "has 31 characters; at most 30"},
      {head + "title \xE2\x82\xAC\n", "PC character set lacks"},
      {head + "colour red\n", "\"colour\" is no statement"},
  };
  for (const auto& c : cases) {
    const DescriptionResult r = Parse(c.text);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.text << "\n gave: " << r.error;
  }
}

// Outside quotes "#" ends the title and outer blanks are dropped; inside them both are kept. A
// bare "title" is accepted and gives 30 blanks.
TEST(Description, QuotedTitleKeepsItsHashAndBlanks) {
  const struct {
    const char* line;
    const char* title;
  } cases[] = {
      {"title Parts list   # comment", "Parts list"},
      {"title \"Parts #2\"  # comment", "Parts #2"},
      {"title \"  indented\"", "  indented"},
      {"title", ""},
  };
  for (const auto& c : cases) {
    const DescriptionResult r = Parse(std::string("database X\nfield K C 1\n") + c.line + "\n");
    ASSERT_TRUE(r.ok) << c.line << ": " << r.error;
    std::string expected = c.title;
    expected.resize(30, ' ');
    EXPECT_EQ(r.description.definition.databaseTitle, expected) << c.line;
  }
  // A quote that opens in the middle of the title is refused, not stored.
  EXPECT_NE(Parse("database X\nfield K C 1\ntitle Parts \"2\n").error.find("double quotes"),
            std::string::npos);
}

TEST(Description, WindowsLineEndsAndAByteOrderMarkAreRead) {
  // The byte order mark is a literal of its own because the "d" of "database" is a hex digit and
  // would be read as part of the last escape.
  const DescriptionResult r = Parse(
      "\xEF\xBB\xBF"
      "database X\r\ntitle T\r\nfield KEY C 6\r\n");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.description.databaseName, "X");
  EXPECT_EQ(r.description.definition.databaseTitle, std::string("T").append(29, ' '));
}

TEST(Description, NamesTheLineOfAFault) {
  const DescriptionResult r = Parse("database X\n\n# note\nfield KEY C 6\nfield N C 99\n");
  EXPECT_EQ(r.error.rfind("test.txt line 5: ", 0), 0u) << r.error;
}

TEST(Description, CountsOfFieldsAndDetailFiles) {
  std::string ninety = "database X\n";
  // The limit counts the key field too: F1 is the key, and F91 is the first one too many.
  for (int i = 1; i <= 90; ++i) ninety += "field F" + std::to_string(i) + " C 1\n";
  EXPECT_TRUE(Parse(ninety).ok);
  EXPECT_NE(Parse(ninety + "field F91 C 1\n").error.find("at most 90 fields"), std::string::npos);

  std::string eight = "database X\nfield K C 1\n";
  for (int i = 1; i <= 8; ++i) eight += "detail E\nfield D" + std::to_string(i) + " C 1\n";
  const DescriptionResult r = Parse(eight);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.description.definition.detailFileCount, 8);
  // Eight detail files add 8 * 6 = 48 bytes to the leading byte and the key of width 1.
  EXPECT_EQ(r.description.definition.masterRecordLength, 1 + 48 + 1);
  EXPECT_NE(Parse(eight + "detail E\n").error.find("at most 8 detail files"), std::string::npos);
}

// The path comes from __FILE__, so the source tree must still be reachable under the name the
// compiler was given.
TEST(Description, TheSampleDescriptionParses) {
  // The sample lies beside this test's source.
  const std::filesystem::path sample =
      std::filesystem::path(__FILE__).parent_path() / "samples" / "customer.txt";
  std::ifstream in(sample);
  ASSERT_TRUE(in) << "sample description missing";
  std::stringstream text;
  text << in.rdbuf();
  const DescriptionResult r = Parse(text.str());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.description.databaseName, "CUSTOMER");
  EXPECT_GE(r.description.definition.detailFileCount, 1);
}

}  // namespace
}  // namespace vko
