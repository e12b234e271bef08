/*
 * Exercises the field encodings on small records, comparing exact bytes as well as values read
 * back. Refused writes are followed by a second look at the record, to show that it kept its
 * earlier content.
 */
#include "values/value_codec.h"

#include <gtest/gtest.h>

namespace vko {
namespace {

TEST(ValueCodec, Int16IsLittleEndianTwosComplement) {
  struct Case {
    int16_t value;
    std::string bytes;
  };
  // The explicit length 2 is needed because a plain literal would end at its first zero byte. 258
  // is 1 * 256 + 2, hence 02 01.
  const Case cases[] = {
      {0, std::string("\x00\x00", 2)},      {1, std::string("\x01\x00", 2)},
      {258, std::string("\x02\x01", 2)},    {-1, std::string("\xFF\xFF", 2)},
      {-2, std::string("\xFE\xFF", 2)},     {32767, std::string("\xFF\x7F", 2)},
      {-32768, std::string("\x00\x80", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::string record = "ab??cd";
    PutInt16(record, 2, c.value);
    EXPECT_EQ(record, "ab" + c.bytes + "cd");
    EXPECT_EQ(GetInt16(record, 2), c.value);
  }
}

TEST(ValueCodec, ReadingBeyondTheRecordGivesZeroBytesAndWritingExtendsIt) {
  const std::string record = "\x05";
  EXPECT_EQ(GetInt16(record, 0), 5);
  EXPECT_EQ(GetInt16(record, 10), 0);
  EXPECT_EQ(GetText(record, 0, 3), std::string("\x05\x00\x00", 3));
  std::string grown;
  PutInt16(grown, 3, -1);
  // Offset 3 plus two bytes makes five; the three bytes before the integer are zero fill.
  EXPECT_EQ(grown, std::string("\x00\x00\x00\xFF\xFF", 5));
}

TEST(ValueCodec, ByteCountsRefuseValuesOutsideAByte) {
  std::string record(2, 'x');
  EXPECT_TRUE(PutByteCount(record, 0, 255));
  EXPECT_EQ(GetByteCount(record, 0), 255);
  EXPECT_FALSE(PutByteCount(record, 1, 256));
  EXPECT_FALSE(PutByteCount(record, 1, -1));
  EXPECT_EQ(record[1], 'x');
}

TEST(ValueCodec, TextsArePaddedWithBlanksAndNeverCutSilently) {
  std::string record(10, '#');
  EXPECT_TRUE(PutText(record, 1, 5, "AB"));
  EXPECT_EQ(record, "#AB   ####");
  EXPECT_TRUE(PutText(record, 1, 5, "ABCDE"));
  EXPECT_EQ(record, "#ABCDE####");
  EXPECT_FALSE(PutText(record, 1, 5, "TOOLONG"));
  EXPECT_EQ(record, "#ABCDE####");
  EXPECT_EQ(PadText("TOOLONG", 3), "TOO");
  EXPECT_EQ(PadText("", 2), "  ");
}

TEST(ValueCodec, NumbersAndDatesInRecords) {
  std::string record(12, ' ');
  ASSERT_TRUE(PutNumber(record, 2, 12.5));
  // 12.5 is 0.78125 * 2^4, so the last byte is 80h + 4 = 84h. The fraction starts with C8h, whose
  // top bit gives way to the sign, 0 here, leaving 48h.
  EXPECT_EQ(record.substr(2, 8), std::string("\0\0\0\0\0\0\x48\x84", 8));
  EXPECT_EQ(GetNumber(record, 2), 12.5);
  // The format ends near 1.7e38, so 1e39 is refused.
  EXPECT_FALSE(PutNumber(record, 2, 1e39));
  EXPECT_EQ(GetNumber(record, 2), 12.5);
  PutStoredDate(record, 9, std::string("\x58\x02\x1D", 3));
  EXPECT_EQ(GetStoredDate(record, 9), std::string("\x58\x02\x1D", 3));
  // The date takes bytes 9 to 11, so the record did not have to grow.
  EXPECT_EQ(record.size(), 12u);
}

}  // namespace
}  // namespace vko
