/*
 * Checks that extract files read back as written and that damaged ones are refused with a telling
 * message, and covers sort key forms and browse index files as well. The fixture builds a small
 * database on an in-memory disk, and NoteExtract gives a sound extract for tests to alter, write
 * and read. Wrong content has to come back as a problem in the result, while a missing extract has
 * to throw. Many expected offsets and record numbers follow from the fixture's data, so a change
 * there reaches several tests.
 */
#include "engine/extract.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/browse_index.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"
#include "tests/support/database_builder.h"
#include "values/value_codec.h"

namespace vko {
namespace {

using testing::AddEntry;
using testing::FaultDos;
using testing::Link;
using testing::MakeShop;

// SHOP (KEY C 4, AMOUNT, detail files NOTE C 3, TEXT C 2, QTY, WHEN) with
// masters ANNA and BERT and three records in detail file 1.
class ExtractFileTest : public ::testing::Test {
 protected:
  // Declared before db, whose initializer uses it: members are initialized in the order of their
  // declaration.
  FaultDos dos;
  DatabaseValues db = MakeShop(dos);

  void SetUp() override {
    Engine e(dos, db);
    e.OpenDatabase();
    AddEntry(e, "ANNA");
    AddEntry(e, "BERT");
    for (const char* v : {"DDD", "BBB"}) Link(e, 1, 1, v);
    Link(e, 2, 1, "XXX");
    e.CloseDatabase();
  }

  // A detail extract of file 1 sorted on NOTE (field 3, 3 bytes).
  static Extract NoteExtract() {
    Extract x;
    x.header.databaseName = "SHOP    ";
    x.header.detailFile = 1;
    x.header.sortField = 3;
    x.header.keyStart = 1;
    x.header.keyLength = 3;
    // Pairs of master and detail record, with -1 for no detail record. In the order of NOTE, BBB
    // (record 2) comes before DDD (record 1).
    x.entries = {{1, 2}, {1, 1}, {2, 3}, {2, -1}};
    // An entry takes one unit, so four entries after a header of 6 units give 10, the 0a in the
    // bytes expected below.
    x.header.lastUnit = static_cast<int16_t>(kExtractHeaderUnits + x.size());
    return x;
  }

  Result<Extract> Read() { return ReadExtract(dos, "B:SEL.EXT", db); }
};

TEST_F(ExtractFileTest, WritesTheLayoutAndReadsItBack) {
  Extract x = NoteExtract();
  x.header.options = kExtractDescending;
  WriteExtract(dos, "B:SEL.EXT", x);
  const std::string bytes = dos.memory.FileBytes("B:SEL.EXT");
  // Spelled out in bytes, so that a changed format fails even when writer and reader change
  // together. The lengths 12 and 8 are needed because the literals contain zero bytes, where a
  // string built without a length would end.
  const std::string expected = std::string("SHOP    ") + std::string(3, '\0') + "\x01" +
                               std::string("\x0a\x00\x00\x00\x01\x00\x03\x00\x01\x00\x03\x00", 12) +
                               std::string("\x01\x00\x02\x00\x01\x00\x01\x00", 8) +
                               std::string("\x02\x00\x03\x00\x02\x00\xff\xff", 8);
  EXPECT_EQ(bytes, expected);
  EXPECT_FALSE(dos.memory.Exists("B:SEL.EX$"));

  const Result<Extract> back = Read();
  ASSERT_TRUE(back) << back.problem();
  EXPECT_EQ(back.value().entries, x.entries);
  // entry() counts from 1, so this is the last of the four, entries[3].
  EXPECT_EQ(back.value().entry(4), (ExtractEntry{2, -1}));
  EXPECT_TRUE(back.value().header.descending());
  EXPECT_EQ(back.value().header.compareMode(), 3);
  EXPECT_EQ(back.value().header.sortField, 3);
  EXPECT_EQ(back.value().header.keyLength, 3);

  const Result<ExtractHeader> header = ReadExtractHeader(dos, "B:SEL.EXT");
  ASSERT_TRUE(header);
  EXPECT_TRUE(header.value().BelongsTo("SHOP"));
  // A longer name that merely begins with the stored one must not match.
  EXPECT_FALSE(header.value().BelongsTo("SHOPS"));
  EXPECT_EQ(header.value().entryCount(), 4);
}

TEST_F(ExtractFileTest, WritingReplacesALongerFileWhole) {
  Extract x = NoteExtract();
  WriteExtract(dos, "B:SEL.EXT", x);
  // The header still counts four entries (lastUnit 10), so the file reads back only if the writer
  // takes the count from the entries themselves.
  x.entries.resize(1);
  WriteExtract(dos, "B:SEL.EXT", x);
  const Result<Extract> back = Read();
  ASSERT_TRUE(back) << back.problem();
  EXPECT_EQ(back.value().size(), 1);
}

TEST_F(ExtractFileTest, EachDamageIsRefusedNamingTheFileAndTheProblem) {
  const auto at = [](std::string& b, size_t offset, int16_t v) { PutInt16(b, offset, v); };
  // The offsets follow from a 24-byte header and 4-byte entries, master before detail: entry 1 is
  // at 24, entry 2 at 28 with its detail at 30, entry 3's detail at 34. The sound file has 24 + 4
  // x 4 = 40 bytes, hence 38 after the cut. Master 3 and detail 4 are the first records beyond the
  // fixture's two and three.
  const struct {
    const char* name;
    std::function<void(std::string&)> damage;
    const char* problem;  // a part of the message
  } cases[] = {
      {"file cut within an entry", [](std::string& b) { b.resize(b.size() - 2); },
       "holds 38 bytes"},
      {"an entry more than counted", [](std::string& b) { b += std::string(4, '\1'); },
       "4 entries"},
      {"unit count below the header", [&](std::string& b) { at(b, kExtractLastUnit, 5); },
       "5 units"},
      {"master record 0", [&](std::string& b) { at(b, 24, 0); }, "entry 1 names master record 0"},
      {"master beyond the file", [&](std::string& b) { at(b, 28, 3); }, "master record 3, outside"},
      {"detail beyond the file", [&](std::string& b) { at(b, 30, 4); }, "detail record 4, outside"},
      {"detail record 0", [&](std::string& b) { at(b, 34, 0); }, "entry 3 names detail record 0"},
      {"a detail file the database lacks", [&](std::string& b) { at(b, kExtractDetailFile, 5); },
       "detail file 5, but the database has 1..4"},
      {"a negative detail file", [&](std::string& b) { at(b, kExtractDetailFile, -1); },
       "detail file -1"},
      {"sort field 0", [&](std::string& b) { at(b, kExtractSortField, 0); },
       "sort field 0 outside"},
      {"sort field beyond the table", [&](std::string& b) { at(b, kExtractSortField, 7); },
       "sort field 7 outside"},
      {"sort field of another file", [&](std::string& b) { at(b, kExtractSortField, 4); },
       "belongs to detail file 2, not to detail file 1"},
      {"key longer than the field", [&](std::string& b) { at(b, kExtractKeyLength, 4); },
       "a key of 4 bytes from byte 1 does not fit"},
      {"key from beyond the field", [&](std::string& b) { at(b, kExtractKeyStart, 3); },
       "from byte 3"},
      {"key length 0", [&](std::string& b) { at(b, kExtractKeyLength, 0); }, "a key of 0 bytes"},
      {"another database", [](std::string& b) { b.replace(0, 8, "STOCK   "); },
       "made for the database \"STOCK\", not for \"SHOP\""},
      {"shorter than the header", [](std::string& b) { b.resize(20); },
       "shorter than its 24-byte header"},
  };
  const std::string sound = EncodeExtract(NoteExtract());
  for (const auto& c : cases) {
    // A fresh copy for each case, so that damages do not add up and the message belongs to this
    // one.
    std::string bytes = sound;
    c.damage(bytes);
    const std::unique_ptr<TextWriter> out = dos.OpenOutput("B:SEL.EXT", false);
    out->Write(bytes);
    out->Close();
    const Result<Extract> read = Read();
    ASSERT_FALSE(read) << c.name;
    // rfind from position 0 can match only at the start, so the message must begin with the file's
    // name.
    EXPECT_EQ(read.problem().rfind("B:SEL.EXT: ", 0), 0u) << c.name << ": " << read.problem();
    EXPECT_NE(read.problem().find(c.problem), std::string::npos)
        << c.name << ": " << read.problem();
  }
}

TEST_F(ExtractFileTest, AMasterExtractNamesNoDetailRecordAndANumberKeyIsWhole) {
  Extract x;
  x.header.databaseName = "SHOP";
  x.header.sortField = 2;  // AMOUNT, a number
  x.header.keyLength = 8;
  x.entries = {{2, -1}, {1, -1}};
  WriteExtract(dos, "B:SEL.EXT", x);
  ASSERT_TRUE(Read()) << Read().problem();

  // The writer lets this pass and the reader must refuse it. Index 1 is "entry 2" in the message,
  // which counts from 1.
  x.entries[1].detail = 1;
  WriteExtract(dos, "B:SEL.EXT", x);
  EXPECT_NE(Read().problem().find("entry 2 of a master extract names detail record 1"),
            std::string::npos)
      << Read().problem();

  // Made valid again, so that the key length is the only thing left to refuse.
  x.entries[1].detail = -1;
  x.header.keyLength = 4;  // half a number cannot be made comparable
  WriteExtract(dos, "B:SEL.EXT", x);
  EXPECT_NE(Read().problem().find("(a number of 8 bytes)"), std::string::npos) << Read().problem();
}

TEST_F(ExtractFileTest, AMissingExtractIsARunTimeError) {
  try {
    (void)Read();
    // Reached only if Read returns normally; a problem in the result would not do here.
    FAIL() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, kFileNotFound);
  }
}

TEST(SortKeyForm, OrdersNumbersTextsAndDatesAndInvertsWhenDescending) {
  ExtractHeader up;
  ExtractHeader down;
  down.options = kExtractDescending;
  const auto number = [](double v) {
    std::string b(8, '\0');
    PutNumber(b, 0, v);
    return b;
  };
  EXPECT_LT(SortKeyForm('2', number(-3), up), SortKeyForm('2', number(0), up));
  EXPECT_LT(SortKeyForm('2', number(0), up), SortKeyForm('2', number(7.5), up));
  EXPECT_LT(SortKeyForm('2', number(7.5), up), SortKeyForm('2', number(120), up));
  // The descending form is itself inverted, so the same ascending comparison puts 120 before 7.5.
  EXPECT_GT(SortKeyForm('2', number(7.5), down), SortKeyForm('2', number(120), down));
  EXPECT_EQ(SortKeyForm('C', "bert", up), SortKeyForm('C', "BERT", up));
  EXPECT_GT(SortKeyForm('C', "ANNA", down), SortKeyForm('C', "bert", down));
  // The length is given because a literal of zero bytes would make an empty string.
  EXPECT_LT(SortKeyForm('D', std::string(3, '\0'), up), SortKeyForm('D', "\x01\x01\x01", up));

  ExtractHeader part;
  part.keyStart = 2;
  part.keyLength = 3;
  EXPECT_EQ(KeyCharacters("ABCDE", part), "BCD");
  // The key starts at byte 2, counted from 1, and a text too short for it is filled with blanks to
  // the full 3 bytes.
  EXPECT_EQ(KeyCharacters("AB", part), "B  ");
}

// Browse index records of a 300-entry extract: 2 keys.
TEST_F(ExtractFileTest, BrowseIndexReadsBackAndRefusesAWrongSize) {
  ExtractHeader h = NoteExtract().header;
  // Only the header's count matters here, so no extract of 300 entries has to be written.
  h.lastUnit = kExtractHeaderUnits + 300;
  BrowseIndex index;
  index.keys = {"AAA", "MMM"};
  WriteBrowseIndex(dos, "B:SEL.BRW", index);
  const Result<BrowseIndex> back = ReadBrowseIndex(dos, "B:SEL.BRW", h);
  ASSERT_TRUE(back) << back.problem();
  EXPECT_EQ(back.value().size(), 2);
  EXPECT_EQ(back.value().record(2), "MMM");

  h.lastUnit = kExtractHeaderUnits + 400;  // needs 3 keys
  const Result<BrowseIndex> shortIndex = ReadBrowseIndex(dos, "B:SEL.BRW", h);
  ASSERT_FALSE(shortIndex);
  EXPECT_NE(shortIndex.problem().find("B:SEL.BRW: browse index damaged: 6 bytes, but the 400 "
                                      "entries of its extract need 3 keys of 3 bytes"),
            std::string::npos)
      << shortIndex.problem();

  h.lastUnit = kExtractHeaderUnits + 127;  // needs none
  // The file still holds the two keys from above: too many are refused just as too few are.
  EXPECT_FALSE(ReadBrowseIndex(dos, "B:SEL.BRW", h));
  WriteBrowseIndex(dos, "B:SEL.BRW", BrowseIndex{});
  EXPECT_TRUE(ReadBrowseIndex(dos, "B:SEL.BRW", h));
  // This file was not written at all, which is accepted when the extract needs no keys.
  EXPECT_TRUE(ReadBrowseIndex(dos, "B:NONE.BRW", h));
}

}  // namespace
}  // namespace vko
