// Field encodings shared by every engine file, read from and written into a
// record held as a byte string:
//
//   byte count   1 byte   unsigned 0..255
//   integer      2 bytes  signed 16-bit, little-endian, two's complement
//   number       8 bytes  Microsoft Binary Format (values/mbf.h)
//   stored date  3 bytes  year - 1900, month, day; three zero bytes = no date
//   text         n bytes  left-justified, padded on the right with blanks
//   letter       1 byte   one character
//
// Offsets count from 0. Reading bytes beyond the end of the record gives
// zero bytes (as reading past the end of a record file does); writing beyond
// the end first extends the record with zero bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "values/text.h"  // TrimRight, for the text fields read here

namespace vko {

inline constexpr int kStoredDateSize = 3;

int GetByteCount(std::string_view record, size_t offset);
// `value` must lie in 0..255; anything else is refused (returns false, record unchanged).
bool PutByteCount(std::string& record, size_t offset, int value);

// A 16-bit integer, low byte first, at `at`, which must have two bytes.
inline int16_t LoadInt16(const char* at) {
  return static_cast<int16_t>(
      static_cast<uint16_t>(static_cast<uint8_t>(at[0]) | (static_cast<uint8_t>(at[1]) << 8)));
}
inline void StoreInt16(char* at, int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  at[0] = static_cast<char>(bits & 0xFF);
  at[1] = static_cast<char>(bits >> 8);
}

// The same in a record: bytes beyond the record read as 0, and a record too
// short for it is lengthened with zero bytes. Inline: the key index reads
// and writes them by the million.
inline int16_t GetInt16(std::string_view record, size_t offset) {
  if (offset + 2 <= record.size()) return LoadInt16(record.data() + offset);
  const char low = offset < record.size() ? record[offset] : '\0';
  const char bytes[2] = {low, '\0'};
  return LoadInt16(bytes);
}
inline void PutInt16(std::string& record, size_t offset, int16_t value) {
  if (record.size() < offset + 2) record.resize(offset + 2, '\0');
  StoreInt16(record.data() + offset, value);
}

// The `width` bytes at `offset`, as stored (padding included).
std::string GetText(std::string_view record, size_t offset, size_t width);
// `text` padded with blanks to `width`; a longer text is cut to `width`.
std::string PadText(std::string_view text, size_t width);
// Writes `text` blank-padded into `width` bytes. A text longer than `width`
// is not written at all: returns false and leaves the record unchanged, so
// that nothing is cut without the caller knowing.
bool PutText(std::string& record, size_t offset, size_t width, std::string_view text);

// Number field: false (record unchanged) when the value is too large for the format.
double GetNumber(std::string_view record, size_t offset);
bool PutNumber(std::string& record, size_t offset, double value);

// Stored date field (3 bytes, see values/dates.h for its meaning).
std::string GetStoredDate(std::string_view record, size_t offset);
void PutStoredDate(std::string& record, size_t offset, std::string_view date);

}  // namespace vko
