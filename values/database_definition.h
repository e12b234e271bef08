// The definition of the current database, as held in memory in the common
// block. The file layout it is read from and written to (the ".DEF" file of
// 72-byte records) belongs to engine/definition.
//
// Tables keep a spare entry 0 in front so that detail file k is detail[k]
// (1..8) and field f is fields[f] (1..90).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vko {

inline constexpr int kMaxFields = 90;
inline constexpr int kMaxDetailFiles = 8;

// The stored password that means the database has none.
inline constexpr std::string_view kNoPassword = "KOVRA   ";
// The password of a definition handed down from the program before, which
// tells only that the database has one: whoever needs the password itself
// reads the definition file. No key types these bytes, and writing such a
// definition keeps the password the file holds.
inline constexpr std::string_view kPasswordWithheld{"\0\0\0\0\0\0\0\0", 8};

struct DetailFileDef {
  int firstField = 0;        // byte count
  int detailFieldCount = 0;  // byte count
  int16_t detailRecordLength = 0;
  char chainOrder = 'E';  // 'A' ascending, 'D' descending, 'E' entry order
  int16_t reserved = 0;
  int16_t detailCount = 0;
  int16_t highestRecord = 0;
  int16_t freeHead = -1;
};

struct FieldDef {
  int fileNumber = 0;  // 0 = master record, k = detail file k
  int width = 0;
  char type = 'C';   // 'C' character, 'D' date, '0'..'4' number with that many decimals
  std::string name;  // 16 characters, padded with '.'
};

// A field's name as the user writes it: without the dots (and blanks) that
// pad it in the definition.
inline std::string BareFieldName(const FieldDef& f) {
  const size_t end = f.name.find_last_not_of(". ");
  return end == std::string::npos ? std::string() : f.name.substr(0, end + 1);
}

struct DatabaseDefinition {
  std::string defName;        // 8 characters
  std::string databaseTitle;  // 30 characters
  std::string createdDate;    // 3-byte stored date
  std::string changedDate;    // 3-byte stored date
  int16_t headerWord = 0;
  int16_t masterCount = 0;
  int fieldCount = 0;
  int detailFileCount = 0;
  int16_t changeCounter = 0;
  std::string modifiedFlag = "0";  // "1" while changes are not closed
  int16_t masterRecordLength = 0;
  int masterFieldCount = 0;
  std::string password;  // 8 characters, kNoPassword, or kPasswordWithheld
  std::array<DetailFileDef, kMaxDetailFiles + 1> detail{};
  std::array<FieldDef, kMaxFields + 1> fields{};
  std::array<std::string, 6> defReals{};  // six 8-byte numbers, carried unchanged
};

// Storage width of a field: "C" -> width, "D" -> 3, digit types -> 8.
inline int StorageWidth(const FieldDef& f) {
  if (f.type == 'C') return f.width;
  if (f.type == 'D') return 3;
  return 8;
}

// The value of a field that holds nothing, in its storage form: blanks for
// text, zero bytes for a date (no date) and for a number (0).
inline std::string EmptyValue(const FieldDef& f) {
  return std::string(static_cast<size_t>(StorageWidth(f)), f.type == 'C' ? ' ' : '\0');
}

}  // namespace vko
