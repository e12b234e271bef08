/*
 * Turns a request of typed conditions and a sort field into a sorted extract of a database. The
 * conditions are first converted into typed tests, and then one pass over the master records, with
 * their chains in the sort field's detail file, collects an entry and a sort key for each match.
 * The keys alone decide the final order, and also supply the browse index. The selecting part
 * writes nothing; files are replaced only after it has succeeded. The tests read whatever record
 * the engine currently stands on, so a record must be read before they are asked.
 */
#include "engine/extract_builder.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "engine/browse_index.h"
#include "engine/definition.h"
#include "engine/extract.h"
#include "engine/extract_currency.h"
#include "engine/extract_selection.h"
#include "engine/read_only.h"
#include "platform/compare_form.h"
#include "platform/dos_name.h"
#include "values/number_text.h"
#include "values/text.h"
#include "values/value_codec.h"

namespace vko {
namespace {

// Any type letter other than C and D counts as a number.
bool IsNumberType(char type) { return type != 'C' && type != 'D'; }

// Starts is not in the table, because a word also needs a blank or the end of the text after it;
// ParseCondition handles it separately.
struct OpText {
  std::string_view text;
  ConditionOp op;
};
// Longer operators first, so that "<=" is not read as "<".
constexpr OpText kOperators[] = {
    {"<=", ConditionOp::LessOrEqual}, {">=", ConditionOp::GreaterOrEqual},
    {"<>", ConditionOp::NotEqual},    {"=", ConditionOp::Equal},
    {"<", ConditionOp::Less},         {">", ConditionOp::Greater},
};

// A condition with its value in the form it is compared in.
struct Test {
  int field = 0;
  char type = 'C';
  ConditionOp op = ConditionOp::Equal;
  // Used for types C and D; number fields use the member below instead.
  std::string text;   // C: trimmed, in comparison form; D: the stored date
  double number = 0;  // number fields
};

// `order` is the sign of the stored value against the condition's value: negative when the stored
// one is smaller. Only Starts looks at `startsWith`.
bool Holds(ConditionOp op, int order, bool startsWith) {
  switch (op) {
    case ConditionOp::Equal: return order == 0;
    case ConditionOp::NotEqual: return order != 0;
    case ConditionOp::Less: return order < 0;
    case ConditionOp::LessOrEqual: return order <= 0;
    case ConditionOp::Greater: return order > 0;
    case ConditionOp::GreaterOrEqual: return order >= 0;
    case ConditionOp::Starts: return startsWith;
  }
  return false;
}

// Both sides must have the same form: Prepare puts the condition's text in the comparison form,
// and this does so for the stored text. Starts with an empty text holds for every record.
bool Holds(const Test& t, std::string_view stored, int compareMode) {
  if (IsNumberType(t.type)) {
    const double v = GetNumber(stored, 0);
    return Holds(t.op, v < t.number ? -1 : (v > t.number ? 1 : 0), false);
  }
  std::string value(stored);
  if (t.type == 'C') {
    // Without the trim, a value padded to its field width would compare greater than the same text
    // as typed.
    value = std::string(TrimRight(value));
    ApplyCompareForm(value, compareMode);
  }
  const int c = value.compare(t.text);
  return Holds(t.op, c < 0 ? -1 : (c > 0 ? 1 : 0), value.starts_with(t.text));
}

struct Item {
  std::string key;
  ExtractEntry entry;
};

}  // namespace

// A text of digits only is taken as a number and never looked up as a name. Otherwise the first
// field with a matching name wins. Field numbers start at 1, as do the indexes used in `fields`.
Result<int> FindField(const DatabaseDefinition& def, std::string_view given) {
  const std::string_view name = Trim(given);
  if (!name.empty() &&
      std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // Three or more digits become 0 and are refused, which also keeps stoi from overflowing: "07"
    // finds field 7, "007" finds none.
    const int f = name.size() > 2 ? 0 : std::stoi(std::string(name));
    if (f >= 1 && f <= def.fieldCount) return f;
    return Problem{"there is no field " + std::string(name) + " (fields 1.." +
                   std::to_string(def.fieldCount) + ")"};
  }
  for (int f = 1; f <= def.fieldCount; ++f) {
    if (!name.empty() && Upper(BareFieldName(def.fields[static_cast<size_t>(f)])) == Upper(name))
      return f;
  }
  return Problem{"there is no field named \"" + std::string(name) + "\""};
}

// For "3>=100" the field text is "3", the rest ">=100", the operator GreaterOrEqual and the value
// "100".
Result<Condition> ParseCondition(const DatabaseDefinition& def, std::string_view text,
                                 const DateStyle& style) {
  const std::string_view s = Trim(text);
  const auto bad = [&](const std::string& why) {
    return Problem{"condition \"" + std::string(s) + "\": " + why};
  };
  // The field ends at the first blank or operator character, so blanks around the operator are
  // optional.
  size_t end = 0;
  while (end < s.size() && s[end] != ' ' && s[end] != '<' && s[end] != '>' && s[end] != '=') ++end;
  if (end == 0) return bad("it names no field (write FIELD OP VALUE)");
  const Result<int> field = FindField(def, s.substr(0, end));
  if (!field) return bad(field.problem());
  std::string_view rest = Trim(s.substr(end));
  Condition c;
  c.field = field.value();
  bool found = false;
  for (const OpText& o : kOperators) {
    if (rest.starts_with(o.text)) {
      c.op = o.op;
      rest.remove_prefix(o.text.size());
      found = true;
      break;
    }
  }
  // The word must stand alone: "startsX" is refused rather than read as a value of "X".
  if (!found && Upper(rest.substr(0, 6)) == "STARTS" && (rest.size() == 6 || rest[6] == ' ')) {
    c.op = ConditionOp::Starts;
    rest.remove_prefix(6);
    found = true;
  }
  if (!found) return bad("no operator after the field (one of = <> < <= > >= starts)");
  // The value stays as typed. The checks below only test that it converts; Prepare converts it
  // again for the comparison.
  c.value = std::string(Trim(rest));
  const FieldDef& fd = def.fields[static_cast<size_t>(c.field)];
  if (c.op == ConditionOp::Starts && fd.type != 'C') {
    return bad("\"starts\" applies to text fields only");
  }
  if (IsNumberType(fd.type) && !NumberOfEntry(c.value)) {
    return bad("\"" + c.value + "\" is no number");
  }
  if (fd.type == 'D' && ParseDate(c.value, style).result == kDateInvalid) {
    static constexpr const char* kForms[] = {"DD-MM-YY",  "MM-DD-YY",  "YYYY-MM-DD",
                                             "DD-MMM-YY", "MMM-DD-YY", "DD-MM-YYYY"};
    // A format outside 0..5 would index past the table, so the message then shows the first form.
    const int form = style.format >= 0 && style.format <= 5 ? style.format : 0;
    return bad("\"" + c.value + "\" is no date (write it as " + kForms[form] + ")");
  }
  return c;
}

namespace {

// The request's conditions in the form they are compared in, or what is
// wrong with the request.
Result<std::pair<std::vector<Test>, std::vector<Test>>> Prepare(const DatabaseRef& db,
                                                                const ExtractRequest& request) {
  const DatabaseDefinition& def = db.definition;
  DosName parsed;
  // The name must be a bare base name, because MakeExtract appends the extensions to it.
  if (request.name.empty() || request.name.find('.') != std::string::npos ||
      request.name.find(' ') != std::string::npos ||
      CheckDosName(db.dataDrive + request.name, 'B', parsed) != 0) {
    return Problem{"\"" + request.name + "\" is no name for an extract: 1 to 8 letters or digits"};
  }
  if (request.sortField < 1 || request.sortField > def.fieldCount) {
    return Problem{"there is no field " + std::to_string(request.sortField)};
  }
  if (request.compareMode != 2 && request.compareMode != 3) {
    return Problem{"comparison form mode " + std::to_string(request.compareMode) +
                   " is not 2 or 3"};
  }
  // 0 for a master field, otherwise the one detail file whose chains are walked.
  const int k = def.fields[static_cast<size_t>(request.sortField)].fileNumber;
  std::vector<Test> masterTests;
  std::vector<Test> detailTests;
  for (const Condition& c : request.conditions) {
    if (c.field < 1 || c.field > def.fieldCount) {
      return Problem{"a condition names field " + std::to_string(c.field) + ", which there is not"};
    }
    const FieldDef& fd = def.fields[static_cast<size_t>(c.field)];
    if (c.value.find_first_of("\r\n") != std::string::npos) {
      return Problem{"a condition on " + BareFieldName(fd) + " holds a line break"};
    }
    // Only the chains of file k are read, so a condition on another detail file would have no
    // current record to test. With a master sort field, k is 0 and every detail condition is
    // refused.
    if (fd.fileNumber != 0 && fd.fileNumber != k) {
      return Problem{"a condition on " + BareFieldName(fd) + " (detail file " +
                     std::to_string(fd.fileNumber) + ") needs an extract sorted on a field of " +
                     "that detail file"};
    }
    // Repeated from ParseCondition, since a request can be built without it.
    if (c.op == ConditionOp::Starts && fd.type != 'C') {
      return Problem{"\"starts\" applies to text fields only, not to " + BareFieldName(fd)};
    }
    Test t{c.field, fd.type, c.op, {}, 0};
    if (IsNumberType(fd.type)) {
      const std::optional<double> n = NumberOfEntry(c.value);
      if (!n) return Problem{"\"" + c.value + "\" is no number, for " + BareFieldName(fd)};
      t.number = *n;
    } else if (fd.type == 'D') {
      const DateEntry d = ParseDate(c.value, request.dateStyle);
      if (d.result == kDateInvalid)
        return Problem{"\"" + c.value + "\" is no date, for " + BareFieldName(fd)};
      t.text = d.stored;
    } else {
      t.text = std::string(Trim(c.value));
      ApplyCompareForm(t.text, request.compareMode);
    }
    (fd.fileNumber == 0 ? masterTests : detailTests).push_back(std::move(t));
  }
  // Master tests come first; SelectExtract takes the pair apart in that order.
  return std::make_pair(std::move(masterTests), std::move(detailTests));
}

}  // namespace

// Runs the same conversion as SelectExtract and drops the tests. The definition itself is not
// checked here.
Status CheckExtractRequest(const DatabaseRef& db, const ExtractRequest& request) {
  if (const auto prepared = Prepare(db, request); !prepared) return Problem{prepared.problem()};
  return Status::Done();
}

Result<SelectedExtract> SelectExtract(Dos& dos, const DatabaseRef& db,
                                      const ExtractRequest& request) {
  const DatabaseDefinition& def = db.definition;
  // Must come before Prepare, which indexes the fields by number.
  if (const Status usable = CheckDefinition(def); !usable) {
    return Problem{db.File(kDefinitionExtension) + ": definition damaged: " + usable.problem()};
  }
  auto prepared = Prepare(db, request);
  if (!prepared) return Problem{prepared.problem()};
  const std::vector<Test> masterTests = std::move(prepared.value().first);
  const std::vector<Test> detailTests = std::move(prepared.value().second);
  const FieldDef& sort = def.fields[static_cast<size_t>(request.sortField)];
  const int k = sort.fileNumber;

  if (def.modifiedFlag == "1" || DefinitionFileSaysModified(dos, db)) {
    return Problem{db.databaseName + " is marked in use: it was changed and not closed"};
  }
  ReadOnlyEngine engine(dos, db);
  if (engine.Open() != OpenStatus::Opened) {
    return Problem{db.databaseName + " is in use by another program"};
  }

  // The options, key start and key length must be set before any key is made, as the key functions
  // read them from here. The last unit and the stamp are filled in after the selection.
  ExtractHeader header;
  header.databaseName = PadText(db.databaseName, kExtractDatabaseNameLength);
  header.options = (request.descending ? kExtractDescending : 0) |
                   (request.compareMode == 2 ? kExtractCompareMode2 : 0);
  header.detailFile = static_cast<int16_t>(k);
  header.sortField = static_cast<int16_t>(request.sortField);
  header.keyStart = 1;
  header.keyLength = static_cast<int16_t>(StorageWidth(sort));

  // The empty key takes the same path as real keys, so it follows the direction too: the zero
  // bytes of an empty date become FF in a descending extract and sort last.
  std::string emptyValue(static_cast<size_t>(header.keyLength), sort.type == 'C' ? ' ' : '\0');
  if (IsNumberType(sort.type)) PutNumber(emptyValue, 0, 0.0);
  const std::string emptyKey = SortKeyForm(sort.type, emptyValue, header);
  const auto keyOf = [&](std::string_view stored) {
    return SortKeyForm(sort.type, KeyCharacters(stored, header), header);
  };
  // Tests the engine's current records; an empty list holds.
  const auto allHold = [&](const std::vector<Test>& tests) {
    return std::all_of(tests.begin(), tests.end(), [&](const Test& t) {
      return Holds(t, engine.FieldBytes(t.field), request.compareMode);
    });
  };

  std::vector<Item> items;
  // Returns false, adding nothing, once 32767 - 6 = 32761 entries are held. Exactly that many
  // still fit.
  const auto add = [&](std::string key, int16_t m, int16_t d) {
    if (static_cast<int>(items.size()) >= kMaxExtractEntries) return false;
    items.push_back(Item{std::move(key), ExtractEntry{m, d}});
    return true;
  };
  bool fits = true;
  // An int counter: a 16-bit one would wrap before reaching a full file's
  // 32767 records.
  for (int counted = 1; counted <= def.masterCount && fits; ++counted) {
    const auto m = static_cast<int16_t>(counted);
    engine.ReadMaster(m);
    // Tested before the chain is touched, so a failing master record costs no detail reads.
    if (!allHold(masterTests)) continue;
    if (k == 0) {
      fits = add(keyOf(engine.FieldBytes(request.sortField)), m, -1);
      continue;
    }
    engine.FirstDetail(k);
    if (engine.detail(k).status == StatusChainEmpty) {
      // Take three master records, one with two detail records and two with none. Without
      // conditions the extract gets 2 entries; with one master condition that holds for all three
      // it gets 4.
      if (!masterTests.empty() && detailTests.empty()) fits = add(emptyKey, m, -1);
      continue;
    }
    for (; engine.detail(k).valid() && fits; engine.NextDetail(k)) {
      if (allHold(detailTests)) {
        fits = add(keyOf(engine.FieldBytes(request.sortField)), m, engine.detail(k).record);
      }
    }
  }
  if (!fits) {
    return Problem{"the selection holds more than " + std::to_string(kMaxExtractEntries) +
                   " entries, the most an extract holds; add a condition"};
  }

  // Items were gathered in master and chain order, and a stable sort keeps that order among equal
  // keys. A descending extract does so too, because its key bytes are inverted rather than the
  // list reversed.
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return a.key < b.key; });
  Extract extract;
  extract.header = header;
  // Ten entries give last unit 16; an empty selection gives 6.
  extract.header.lastUnit = static_cast<int16_t>(kExtractHeaderUnits + items.size());
  BrowseIndex index;
  for (size_t i = 0; i < items.size(); ++i) {
    extract.entries.push_back(items[i].entry);
    // The index gets the key of the last entry of each full group; an incomplete final group adds
    // none.
    if ((i + 1) % kBrowseGroup == 0) index.keys.push_back(items[i].key);
  }
  // Taken before the engine closes, while the database is still locked, so the stamp describes the
  // data just read.
  extract.header.stamp = DatabaseStamp(dos, db, k);
  engine.Close();
  // The counts must be read before the moves in the next statement empty the vectors.
  const ExtractMade made{extract.size(), index.size(), k != 0};
  return SelectedExtract{std::move(extract), std::move(index), made};
}

// A refusal returns before the first write, so existing files of that name stay as they are.
Result<ExtractMade> MakeExtract(Dos& dos, const DatabaseRef& db, const ExtractRequest& request) {
  const Result<SelectedExtract> selected = SelectExtract(dos, db, request);
  if (!selected) return Problem{selected.problem()};
  const std::string base = db.dataDrive + request.name;
  WriteExtract(dos, DatabaseFile(base, kExtractExtension), selected.value().extract);
  WriteBrowseIndex(dos, DatabaseFile(base, kBrowseIndexExtension), selected.value().index);
  WriteSelection(dos, db, request);
  return selected.value().made;
}

Result<ExtractMade> RemakeExtract(Dos& dos, const DatabaseRef& db, std::string_view name,
                                  const DateStyle& style) {
  if (!HasSelection(dos, db, name)) {
    return Problem{"the extract " + std::string(name) + " has no kept selection (" +
                   std::string(name) + "." + std::string(kSelectionExtension) + ")"};
  }
  const Result<ExtractRequest> kept = ReadSelection(dos, db, name, style);
  if (!kept) return Problem{kept.problem()};
  // The kept request passes through all the checks again, against the definition as it is now.
  return MakeExtract(dos, db, kept.value());
}

}  // namespace vko
