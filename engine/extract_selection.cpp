/*
 * Turns an extract request into lines of text and back, and ties that text to one database by its
 * name and a digest of its field table. Writing computes the digest, encodes the request and hands
 * the whole text to WriteWholeFile. Reading decodes first and then compares name and digest, so a
 * request reaches the caller only after both match. Encoding and decoding share the operator table
 * and the item names, which have to change together.
 */
#include "engine/extract_selection.h"

#include "engine/whole_file.h"
#include "values/value_codec.h"

namespace vko {
namespace {

struct OpWord {
  ConditionOp op;
  std::string_view word;
};
// Encoding looks a word up by operator and decoding an operator by word, so neither column may
// hold a duplicate. An operator without a row would be written as an empty word and not read back
// as the same condition.
constexpr OpWord kOps[] = {
    {ConditionOp::Equal, "="},       {ConditionOp::NotEqual, "<>"},
    {ConditionOp::Less, "<"},        {ConditionOp::LessOrEqual, "<="},
    {ConditionOp::Greater, ">"},     {ConditionOp::GreaterOrEqual, ">="},
    {ConditionOp::Starts, "starts"},
};

std::string_view TrimLine(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The next word of `s` (up to a blank), taken off its front.
std::string_view Word(std::string_view& s) {
  s = TrimLine(s);
  size_t end = 0;
  while (end < s.size() && s[end] != ' ' && s[end] != '\t') ++end;
  const std::string_view w = s.substr(0, end);
  // The remainder is trimmed too, so callers can test it with empty(): "where 11 > 1000" gives
  // "where" and leaves "11 > 1000".
  s = TrimLine(s.substr(end));
  return w;
}

bool SmallNumber(std::string_view s, int low, int high, int& out) {
  // Three digits at most keep v within 999, so it cannot overflow. On failure `out` keeps its old
  // value.
  if (s.empty() || s.size() > 3) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  out = v;
  return true;
}

}  // namespace

std::string SelectionLayout(const DatabaseDefinition& def) {
  // A 64-bit FNV-1a hash run over the fields in sequence, so their order counts as well as their
  // content. Kept files hold the result: hashing other bytes here would make existing selections
  // be refused.
  uint64_t hash = 0xcbf29ce484222325ULL;
  const auto add = [&](std::string_view bytes) {
    for (char c : bytes) {
      // Without the cast a character above 127 would be sign-extended where char is signed, and
      // the digest would differ between platforms.
      hash ^= static_cast<unsigned char>(c);
      hash *= 0x100000001b3ULL;
    }
  };
  for (int f = 1; f <= def.fieldCount; ++f) {
    const FieldDef& field = def.fields[static_cast<size_t>(f)];
    // The separators keep neighbouring items apart: width 1 with name "2A" and width 12 with name
    // "A" would otherwise feed the same bytes.
    add(std::to_string(field.fileNumber) + "," + field.type + "," + std::to_string(field.width) +
        "," + std::string(TrimRight(field.name)) + ";");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (int shift = 36; shift >= 0; shift -= 4) text += kHex[(hash >> shift) & 0xF];
  return text;
}

std::string EncodeSelection(std::string_view databaseName, std::string_view layout,
                            const ExtractRequest& r) {
  // The extract's name is left out, since the decoder takes it from its caller. The six single
  // items are written even at their defaults, because the decoder refuses a text that lacks one.
  std::string t;
  t += "database " + std::string(databaseName) + "\n";
  t += "layout " + std::string(layout) + "\n";
  t += "sort " + std::to_string(r.sortField) + "\n";
  t += std::string("order ") + (r.descending ? "descending" : "ascending") + "\n";
  t += "compare " + std::to_string(r.compareMode) + "\n";
  t += "dates " + std::to_string(r.dateStyle.format) + "\n";
  for (const Condition& c : r.conditions) {
    std::string_view op;
    for (const OpWord& o : kOps) {
      if (o.op == c.op) op = o.word;
    }
    t += "where " + std::to_string(c.field) + " " + std::string(op) + " " + c.value + "\n";
  }
  return t;
}

Result<KeptSelection> DecodeSelection(std::string_view file, std::string_view text,
                                      std::string_view name, const DateStyle& style) {
  ExtractRequest r;
  r.name = std::string(name);
  // Set before the lines are read, so that "dates" replaces the format alone and the rest of the
  // caller's style stays.
  r.dateStyle = style;
  std::string databaseName;
  std::string layout;
  bool seen[6] = {};  // database, sort, order, compare, dates, layout
  int line = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view rest = TrimLine(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Counted before blank and comment lines are skipped, so a message gives the line's place in
    // the file.
    ++line;
    const auto bad = [&](const std::string& why) {
      return Problem{std::string(file) + " line " + std::to_string(line) + ": " + why};
    };
    if (rest.empty() || rest.front() == '#') continue;
    const std::string_view key = Word(rest);
    const auto once = [&](int item) {
      const bool first = !seen[item];
      seen[item] = true;
      return first;
    };
    int number = 0;
    if (key == "database") {
      if (!once(0) || rest.empty()) return bad("a second or empty \"database\"");
      databaseName = std::string(rest);
    } else if (key == "sort") {
      if (!once(1) || !SmallNumber(rest, 1, 90, number))
        return bad("\"sort\" needs one field number 1..90");
      r.sortField = number;
    } else if (key == "order") {
      if (!once(2) || (rest != "ascending" && rest != "descending")) {
        return bad("\"order\" is ascending or descending, once");
      }
      r.descending = rest == "descending";
    } else if (key == "compare") {
      if (!once(3) || !SmallNumber(rest, 2, 3, number)) return bad("\"compare\" is 2 or 3, once");
      r.compareMode = number;
    } else if (key == "dates") {
      if (!once(4) || !SmallNumber(rest, 0, 5, number))
        return bad("\"dates\" is a date format 0..5, once");
      r.dateStyle.format = number;
    } else if (key == "layout") {
      if (!once(5) || rest.empty()) return bad("a second or empty \"layout\"");
      layout = std::string(rest);
    } else if (key == "where") {
      Condition c;
      if (!SmallNumber(Word(rest), 1, 90, c.field))
        return bad("\"where\" needs a field number 1..90");
      // The operator must stand between blanks: ">1000" is taken as one word and refused.
      const std::string_view op = Word(rest);
      bool known = false;
      for (const OpWord& o : kOps) {
        if (o.word == op) {
          c.op = o.op;
          known = true;
        }
      }
      if (!known) return bad("no operator (one of = <> < <= > >= starts) after the field");
      // What is left keeps its inner blanks and may be empty, so "where 3 =" is a condition with
      // an empty value.
      c.value = std::string(rest);
      r.conditions.push_back(std::move(c));
    } else {
      return bad("\"" + std::string(key) + "\" is no item of a selection");
    }
  }
  // In the order of the numbers given to `once`. "where" is absent because a selection without
  // conditions is valid.
  static constexpr const char* kItems[] = {"database", "sort",  "order",
                                           "compare",  "dates", "layout"};
  for (int i = 0; i < 6; ++i) {
    if (!seen[i]) return Problem{std::string(file) + ": no \"" + kItems[i] + "\" line"};
  }
  return KeptSelection{std::move(databaseName), std::move(layout), std::move(r)};
}

std::string SelectionFile(const DatabaseRef& db, std::string_view name) {
  return DatabaseFile(db.dataDrive + std::string(name), kSelectionExtension);
}

bool HasSelection(Dos& dos, const DatabaseRef& db, std::string_view name) {
  return dos.Exists(SelectionFile(db, name));
}

Result<ExtractRequest> ReadSelection(Dos& dos, const DatabaseRef& db, std::string_view name,
                                     const DateStyle& style) {
  const std::string file = SelectionFile(db, name);
  std::unique_ptr<TextReader> in = dos.OpenInput(file);
  std::string text;
  while (!in->AtEnd()) text += in->ReadLine() + "\n";
  in.reset();
  Result<KeptSelection> kept = DecodeSelection(file, text, name, style);
  if (!kept) return Problem{kept.problem()};
  // Both names are brought to one length first, so trailing padding in either does not matter.
  if (PadText(kept.value().databaseName, kExtractDatabaseNameLength) !=
      PadText(db.databaseName, kExtractDatabaseNameLength)) {
    return Problem{file + ": kept for the database \"" + kept.value().databaseName +
                   "\", not for \"" + db.databaseName + "\""};
  }
  if (kept.value().layout != SelectionLayout(db.definition)) {
    return Problem{file +
                   ": kept for another layout of the database's fields, which have "
                   "changed since; make the extract with vkotool extract"};
  }
  return std::move(kept).value().request;
}

void WriteSelection(Dos& dos, const DatabaseRef& db, const ExtractRequest& request) {
  WriteWholeFile(dos, SelectionFile(db, request.name), kSelectionWorkExtension,
                 EncodeSelection(db.databaseName, SelectionLayout(db.definition), request));
}

std::string ExtractCommandFor(const ExtractHeader& h, const DatabaseDefinition& def,
                              std::string_view databaseShown, std::string_view name) {
  std::string field = std::to_string(h.sortField);
  if (h.sortField >= 1 && h.sortField <= def.fieldCount) {
    std::string n = def.fields[static_cast<size_t>(h.sortField)].name;
    while (!n.empty() && (n.back() == '.' || n.back() == ' ')) n.pop_back();
    // The name serves only as a single word: "AMOUNT.." has been cut to "AMOUNT", while a name
    // with an inner blank would split into two arguments, so the field's number stands.
    if (!n.empty() && n.find(' ') == std::string::npos) field = n;
  }
  std::string c = "vkotool extract " + std::string(databaseShown) + " " + std::string(name) +
                  " --sort " + field;
  if (h.descending()) c += " --descending";
  if (h.compareMode() == 2) c += " --fold-accents";
  return c + " [--where \"FIELD OP VALUE\"]...";
}

}  // namespace vko
