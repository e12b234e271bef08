/*
 * Turns the text description of a new database into a filled DatabaseDefinition, or into one
 * message naming the first fault. Run cuts the text into lines and hands each to Statement, which
 * checks it and collects names, fields and chain orders in the parser's members; Finish then makes
 * the checks that need the whole text and computes record lengths. Fail records the fault in
 * error_, and a non-empty error_ ends the reading. Statements depend on order: a field joins the
 * detail file declared last, or the master record when there is none yet.
 */
#include "tools/vkotool/description.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "platform/dos_name.h"
#include "platform/pc_charset.h"
#include "values/text.h"

namespace vko {
namespace {

// Refused anywhere in a field name. The message in Field spells out the same characters, so a
// change here needs one there.
constexpr std::string_view kForbiddenInNames = "+-*/=@()";

// Splits at runs of blanks and tabs and never yields an empty word. The words are views into the
// line and are valid only as long as its text is.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Drops "\r" only at the end, which is what a Windows line end leaves after the split at "\n".
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The whole word must be a number: "1x" leaves a rest and gives nullopt, as does a value too large
// for int. "-5" is read, and left to the range checks of the caller.
std::optional<int> Number(std::string_view s) {
  int v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// A field that passed its checks, kept until Finish knows how many detail files there are. The
// file is 0 for the master record and 1 to 8 for a detail file.
struct PendingField {
  std::string name;  // PC character set
  char type;
  int width;
  int file;
};

// Holds the state of one description and never resets it, so each text needs a parser of its own.
class Parser {
 public:
  Parser(std::string_view source, std::string_view today) : source_(source), today_(today) {}

  DescriptionResult Run(std::string_view text) {
    DescriptionResult result;
    // Some editors start a UTF-8 text with an invisible byte order mark.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int lineNumber = 0;
    size_t at = 0;
    // The test is <= so that an empty last line is still read: text ending in "\n" gives one more,
    // empty statement, which is ignored. Without a final "\n", end is the text's size, and end + 1
    // stops the loop.
    while (at <= text.size() && error_.empty()) {
      size_t end = text.find('\n', at);
      if (end == std::string_view::npos) end = text.size();
      ++lineNumber;
      line_ = lineNumber;
      Statement(text.substr(at, end - at));
      at = end + 1;
    }
    // Faults found by Finish belong to no single line; with 0 here Fail leaves the line number
    // out.
    line_ = 0;
    if (error_.empty()) Finish();
    if (!error_.empty()) {
      result.error = error_;
      return result;
    }
    result.ok = true;
    result.description.databaseName = name_;
    result.description.definition = definition_;
    return result;
  }

 private:
  void Fail(const std::string& what) {
    // The first fault wins, and later calls change nothing.
    if (!error_.empty()) return;
    error_ = std::string(source_);
    if (line_ > 0) error_ += " line " + std::to_string(line_);
    error_ += ": " + what;
  }

  void Statement(std::string_view raw) {
    // "#" starts a comment unless it stands between double quotes.
    size_t hash = 0;
    // A quote left open protects every "#" to the end of the line.
    bool quoted = false;
    while (hash < raw.size() && (raw[hash] != '#' || quoted)) {
      if (raw[hash] == '"') quoted = !quoted;
      ++hash;
    }
    std::string_view line = Trim(raw.substr(0, hash));
    if (line.empty()) return;
    const std::vector<std::string_view> words = Words(line);
    const std::string keyword = Upper(words[0]);
    if (keyword == "DATABASE") {
      if (words.size() != 2) return Fail("write \"database NAME\" with one name");
      if (!name_.empty()) return Fail("the database is named twice");
      const std::string name = Upper(words[1]);
      if (name.size() > 8)
        return Fail("the database name \"" + name + "\" is longer than 8 characters");
      DosName parsed;
      // A point would pass as the start of an extension, so it is refused before the DOS name
      // check: "A.B" ends here.
      if (name.find_first_of(". ") != std::string::npos || CheckDosName(name, 'B', parsed) != 0) {
        return Fail("the database name \"" + name +
                    "\" holds a character not allowed in file names");
      }
      name_ = name;
    } else if (keyword == "TITLE") {
      // The title is taken from the line and not from the words, so that runs of blanks inside it
      // survive. The line is trimmed, hence the keyword starts at its first character.
      std::string_view title = Trim(line.substr(words[0].size()));
      // The size test keeps a single quote character from counting as both the opening and the
      // closing one.
      if (title.size() >= 2 && title.front() == '"' && title.back() == '"') {
        title = title.substr(1, title.size() - 2);
      } else if (title.find('"') != std::string_view::npos) {
        return Fail("put the whole title in double quotes, or none of it");
      }
      const std::optional<std::string> pc = Utf8ToPc(title);
      if (!pc) return Fail("the title holds a character the PC character set lacks");
      // Counted after the conversion, since the definition stores PC characters: an "ü" takes two
      // bytes in UTF-8 but one here.
      if (pc->size() > 30) {
        return Fail("the title has " + std::to_string(pc->size()) +
                    " characters; at most 30 are kept");
      }
      // A flag is needed because a bare "title" is valid and leaves title_ empty.
      if (haveTitle_) return Fail("the title is given twice");
      haveTitle_ = true;
      title_ = *pc;
    } else if (keyword == "DETAIL") {
      if (words.size() != 2) return Fail("write \"detail A\", \"detail D\" or \"detail E\"");
      const std::string order = Upper(words[1]);
      char letter = 0;
      if (order == "A" || order == "ASCENDING") letter = 'A';
      if (order == "D" || order == "DESCENDING") letter = 'D';
      if (order == "E" || order == "ENTRY") letter = 'E';
      if (letter == 0) {
        return Fail("the chain order \"" + std::string(words[1]) +
                    "\" is none of A (ascending), D (descending), E (entry order)");
      }
      if (orders_.size() == 8) return Fail("a database has at most 8 detail files");
      // A detail file is checked for fields when the next one starts; the last is left to Finish.
      if (!orders_.empty() && fileHasField_.back() == false) {
        return Fail("detail file " + std::to_string(orders_.size()) + " has no field");
      }
      if (fields_.empty())
        return Fail("the master record needs its fields before the first detail file");
      orders_.push_back(letter);
      fileHasField_.push_back(false);
    } else if (keyword == "FIELD") {
      Field(words);
    } else {
      Fail("\"" + std::string(words[0]) +
           "\" is no statement; use database, title, field or detail");
    }
  }

  void Field(const std::vector<std::string_view>& words) {
    if (words.size() < 3 || words.size() > 4) return Fail("write \"field NAME TYPE WIDTH\"");
    const std::optional<std::string> pcName = Utf8ToPc(words[1]);
    if (!pcName) return Fail("the field name holds a character the PC character set lacks");
    const std::string& name = *pcName;
    if (name.size() > 16)
      return Fail("the field name \"" + std::string(words[1]) + "\" is longer than 16 characters");
    // Compared as unsigned, because PC characters from 128 up are negative in a signed char and
    // would be refused.
    if (static_cast<unsigned char>(name[0]) < 'A') {
      return Fail("the field name \"" + std::string(words[1]) + "\" must begin with a letter");
    }
    for (char c : name) {
      if (kForbiddenInNames.find(c) != std::string_view::npos) {
        return Fail("the field name \"" + std::string(words[1]) +
                    "\" holds one of + - * / = @ ( )");
      }
    }
    if (name.back() == '.') {
      return Fail("the field name \"" + std::string(words[1]) +
                  "\" ends in \".\", the padding of names");
    }
    // Names are compared in their stored form, case included: "Key" and "KEY" are two names. As no
    // name ends in ".", different names cannot become equal by padding.
    std::string padded = name;
    padded.resize(16, '.');
    if (!names_.insert(padded).second) {
      return Fail("the field name \"" + std::string(words[1]) + "\" is used twice");
    }
    const std::string type = Upper(words[2]);
    if (type.size() != 1 || (type != "C" && type != "D" && (type[0] < '0' || type[0] > '4'))) {
      return Fail("the field type \"" + std::string(words[2]) +
                  "\" is none of C (character), D (date), 0 to 4 (number with decimals)");
    }
    const char t = type[0];
    std::optional<int> width;
    if (words.size() == 4) {
      width = Number(words[3]);
      if (!width) return Fail("the width \"" + std::string(words[3]) + "\" is not a number");
    } else if (t == 'D') {
      width = 10;
    } else {
      return Fail("the field " + std::string(words[1]) + " needs a width");
    }
    if (t == 'C' && (*width < 1 || *width > 80)) {
      return Fail("a character field is 1 to 80 characters wide, not " + std::to_string(*width));
    }
    if (t == 'D' && *width != 10) {
      return Fail("a date field is 10 characters wide, not " + std::to_string(*width));
    }
    if (t >= '0' && t <= '4') {
      const int decimals = t - '0';
      if (*width < 2 || *width > 14) {
        return Fail("a number field is 2 to 14 characters wide, not " + std::to_string(*width));
      }
      // The test for decimals > 0 lets type 0 have width 2, where width - 3 is -1. With width 5,
      // type 2 fits and type 3 is refused.
      if (decimals > 0 && decimals > *width - 3) {
        return Fail("a number " + std::to_string(*width) + " wide has room for at most " +
                    std::to_string(std::max(0, *width - 3)) + " decimals");
      }
    }
    if (fields_.size() == 90) return Fail("a database has at most 90 fields");
    const int file = static_cast<int>(orders_.size());
    // Later fields and detail files rely on this check having fixed field 1 as the character key.
    if (file == 0 && fields_.empty() && t != 'C') {
      return Fail("the first field is the key field and must be a character field (type C)");
    }
    if (file > 0) fileHasField_.back() = true;
    fields_.push_back({name, t, *width, file});
  }

  void Finish() {
    if (name_.empty()) return Fail("the database needs a name (\"database NAME\")");
    if (fields_.empty()) return Fail("the database needs at least one field, the key field");
    if (!orders_.empty() && !fileHasField_.back()) {
      return Fail("detail file " + std::to_string(orders_.size()) + " has no field");
    }
    DatabaseDefinition& d = definition_;
    d.defName = name_;
    d.defName.resize(8, ' ');
    d.databaseTitle = title_;
    d.databaseTitle.resize(30, ' ');
    d.createdDate = today_;
    d.changedDate = today_;
    d.headerWord = 0;
    d.masterCount = 0;
    d.fieldCount = static_cast<int>(fields_.size());
    d.detailFileCount = static_cast<int>(orders_.size());
    d.changeCounter = 0;
    d.modifiedFlag = "0";
    d.password = std::string(kNoPassword);
    for (std::string& r : d.defReals) r.assign(8, '\0');

    int masterFields = 0;
    // With two detail files and fields C 6, 2 12 and D, this starts at 1 + 12 = 13 and grows by 6,
    // 8 and 3 to 30. Sums are kept as long and checked before they are narrowed to int16_t.
    long masterLength = 1 + 6L * d.detailFileCount;
    // Detail files count from 1, so entry 0 stays unused; each record starts with 7 bytes before
    // its fields.
    std::vector<long> detailLength(d.detailFileCount + 1, 7);
    for (size_t i = 0; i < fields_.size(); ++i) {
      const PendingField& p = fields_[i];
      FieldDef& f = d.fields[i + 1];
      f.fileNumber = p.file;
      f.width = p.width;
      f.type = p.type;
      f.name = p.name;
      f.name.resize(16, '.');
      const int storage = StorageWidth(f);
      if (p.file == 0) {
        ++masterFields;
        masterLength += storage;
      } else {
        DetailFileDef& df = d.detail[p.file];
        // Fields in the definition count from 1. Those of one detail file always stand together,
        // so the first number and the count describe them fully.
        if (df.detailFieldCount == 0) df.firstField = static_cast<int>(i + 1);
        ++df.detailFieldCount;
        detailLength[p.file] += storage;
      }
    }
    if (masterLength > 32767) return Fail("the master record would be longer than 32767 bytes");
    d.masterFieldCount = masterFields;
    d.masterRecordLength = static_cast<int16_t>(masterLength);
    for (int k = 1; k <= d.detailFileCount; ++k) {
      if (detailLength[k] > 32767) {
        return Fail("the records of detail file " + std::to_string(k) +
                    " would be longer than 32767 bytes");
      }
      DetailFileDef& df = d.detail[k];
      df.detailRecordLength = static_cast<int16_t>(detailLength[k]);
      // The orders are stored from 0, the detail files from 1.
      df.chainOrder = orders_[k - 1];
      df.reserved = 0;
      df.detailCount = 0;
      df.highestRecord = 0;
      df.freeHead = -1;
    }
  }

  // Only a view: the caller's text must outlive the parser.
  std::string_view source_;
  std::string today_;
  int line_ = 0;
  std::string error_;
  std::string name_;
  std::string title_;
  bool haveTitle_ = false;
  std::vector<char> orders_;
  std::vector<bool> fileHasField_;
  std::vector<PendingField> fields_;
  std::set<std::string> names_;
  DatabaseDefinition definition_;
};

}  // namespace

DescriptionResult ParseDescription(std::string_view text, std::string_view source,
                                   std::string_view today) {
  return Parser(source, today).Run(text);
}

}  // namespace vko
