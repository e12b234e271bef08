/*
 * Shows a database definition on the screen or sends it to the printer through one routine. Both
 * go out by the same kernel calls, so the printer must already be on when `printing` is passed;
 * the flag drops the clearing, the highlight and the page breaks. PrintDefinition wraps
 * ListDefinition in that way, and ListDefinition repeats the header after a page break.
 */
#include "frame/definition_listing.h"

#include "frame/date_entry.h"
#include "platform/message_numbers.h"

namespace vko {
namespace {

constexpr std::string_view kColumnSeparator = "    :    ";
constexpr int kEntryWidth = 33;
// Starting value of the line count on each page. With 24 rows the count passes the limit at 25, on
// the fifteenth row of entries, so a page holds 30 fields.
constexpr int kLinesBeforeFields = 10;

// A number as the listing shows it: a blank in front of a positive one.
std::string NumberAsText(long n) { return (n >= 0 ? " " : "") + std::to_string(n); }

// Relies on the blank NumberAsText puts in front: 7 stays " 7", " 12" becomes "12", and a width of
// 100 shows as "00", which keeps the column two wide.
std::string LastTwo(const std::string& text) {
  return text.size() <= 2 ? text : text.substr(text.size() - 2);
}

void ShowHeader(ModuleFrame& frame, const DatabaseDefinition& def, bool printing) {
  Kernel& k = frame.kernel();
  const CommonBlock& common = frame.common();
  if (!printing) {
    k.ClearScreen();
    k.HighlightOn();
  }
  MessageParts m = frame.GetMessage(msg::kDatabaseAndTitle);
  k.ShowText(m.first + frame.common().databaseName + "   " + m.second + def.databaseTitle);
  if (!printing) k.HighlightOff();
  k.NewLine();
  m = frame.GetMessage(msg::kCreatedAndChanged);
  k.ShowText(m.first + FormatDate(def.createdDate, common) + "   " + m.second +
             FormatDate(def.changedDate, common) + "   ");
  m = frame.GetMessage(msg::kMasterRecords);
  k.ShowText(m.first + NumberAsText(def.masterCount));
  k.NewLine();
  k.ShowText(m.second + NumberAsText(def.fieldCount) + "   ");
  long total = def.masterRecordLength;
  for (int d = 1; d <= kMaxDetailFiles; ++d) total += def.detail[d].detailRecordLength;
  m = frame.GetMessage(msg::kRecordLength);
  k.ShowText(m.first + NumberAsText(total) + "   " + m.second + NumberAsText(def.detailFileCount));
  frame.NewLines(2);
  frame.ShowMessage(msg::kFieldTableHeading);
  k.NewLine();
  frame.ShowMessage(msg::kFieldTableRule);
  k.NewLine();
  k.ShowText(std::string(kEntryWidth, ' ') + std::string(kColumnSeparator));
  k.NewLine();
}

// The listing lead without its printer control characters, which the
// screen would show as odd symbols.
std::string ShownLead(const std::string& lead) {
  std::string shown;
  for (const char c : lead) {
    if (static_cast<unsigned char>(c) >= 0x20) shown += c;
  }
  return shown;
}

}  // namespace

std::string DefinitionEntry(const FieldDef& field, int number, const std::string& typeLetters) {
  std::string type(1, field.type);
  if (field.type == 'C' || field.type == 'D') {
    // A text takes the first type letter and a date the second; when the letters are too few, the
    // field's own code is shown.
    const size_t at = field.type == 'C' ? 0 : 1;
    type = at < typeLetters.size() ? typeLetters.substr(at, 1) : type;
  }
  std::string name = field.name;
  name.resize(16, ' ');
  return LastTwo(NumberAsText(number)) + " " + NumberAsText(field.fileNumber) + "   " + name +
         "   " + type + "   " + LastTwo(NumberAsText(field.width));
}

bool ListDefinition(ModuleFrame& frame, const DatabaseDefinition& def, bool printing) {
  Kernel& k = frame.kernel();
  const int rows = frame.common().screenRows;
  ShowHeader(frame, def, printing);
  int lines = kLinesBeforeFields;
  bool left = true;
  for (int f = 1; f <= def.fieldCount; ++f) {
    k.ShowText(DefinitionEntry(def.fields[f], f, frame.typeLetters()));
    if (left) {
      ++lines;
      k.ShowText(kColumnSeparator);
    } else {
      k.NewLine();
      // Tested only after a right-hand entry, so a pair is never split. The last field asks for no
      // wait, as nothing follows it.
      if (lines > rows && f != def.fieldCount && !printing) {
        k.NewLine();
        if (frame.WaitSpaceOrEsc() == 0) return false;
        ShowHeader(frame, def, printing);
        lines = kLinesBeforeFields;
      }
    }
    left = !left;
  }
  if (!left) k.NewLine();
  k.NewLine();
  return true;
}

bool PrintDefinition(ModuleFrame& frame, const DatabaseDefinition& def) {
  Kernel& k = frame.kernel();
  k.ClearScreen();
  k.ShowText(ShownLead(frame.common().listingLead));
  frame.ShowMessage(msg::kReadyToPrint);
  frame.NewLines(2);
  if (frame.WaitSpaceOrEsc() == 0) return false;
  // Turned on after the wait, so the question stays off the paper. The listing's result can be
  // dropped: when printing it never waits, so Esc cannot end it.
  k.PrinterOn();
  ListDefinition(frame, def, true);
  k.PrinterOff();
  return true;
}

}  // namespace vko
