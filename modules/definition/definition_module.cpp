/*
 * Lets the user restructure the current database: a dialogue edits a working copy of the
 * definition, logs each change, and writes nothing until the save question is answered yes.
 * RunDefinition first turns away a marked or damaged definition, then Dialogue::Run takes a fresh
 * working copy and leads either to the fields menu of one file or to the building of a new detail
 * file. Both routes end in SaveQuestion and Save, which turn the working copy into a plan, run it
 * and then replace the definition in the common block. The working copy and the log belong
 * together: leaving a round without saving drops both. Header has to run before a change is
 * logged, since it sets the label that Log stores.
 */
#include "modules/definition/definition_module.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/definition.h"
#include "frame/date_entry.h"
#include "frame/definition_listing.h"
#include "frame/field_entry.h"
#include "frame/field_rules.h"
#include "frame/field_select.h"
#include "frame/program.h"
#include "frame/transfer.h"
#include "jobs/restructure/restructure.h"
#include "jobs/restructure/working_definition.h"
#include "modules/definition/definition_messages.h"
#include "platform/message_numbers.h"
#include "values/format_number.h"
#include "values/number_text.h"
#include "values/text.h"
#include "values/value_codec.h"

namespace vko::definition {
using namespace restructure;

namespace {

using namespace definition_messages;

constexpr int kMenuColumn = 15;
constexpr int kMaxLogEntries = 10;
constexpr int kLogRuleRow = 11;
constexpr int kLogFirstRow = 13;  // the column heads; entry i on row 13 + i
constexpr int kOldColumn = 14;
constexpr int kNewColumn = 48;
constexpr int kTitleEnd = 78;  // activity titles end just before this column

// One change as the log below the menu shows it.
struct LogEntry {
  std::string label;
  std::string oldName;
  // A blank type and a width of 0 stand for a side that does not exist: the old side of an added
  // field, the new side of a deleted one.
  char oldType = ' ';
  int oldWidth = 0;
  std::string newName;
  char newType = ' ';
  int newWidth = 0;
};

struct NewField {
  std::string name;  // padded
  // 'C' for characters, 'D' for a date, or a digit that gives the number of decimals: '2' is a
  // number with two decimals.
  char type = 'C';
  int width = 0;
};

// Zero gives blanks, not "0", so the missing side of an added or deleted field stays empty in the
// log. A number too long for the width is shown whole: 12 in width 3 becomes " 12", 1234 stays
// "1234".
std::string RightAligned(int value, size_t width) {
  if (value == 0) return std::string(width, ' ');
  std::string text = std::to_string(value);
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

constexpr FieldEntryMessages kEntryMessages{kNewName, kInvalidName, kDuplicateName, kTypeQuestion,
                                            kWidth,   kDecimals,    kBadDecimals};

class Dialogue {
 public:
  explicit Dialogue(ModuleFrame& frame)
      : frame_(frame), k_(frame.kernel()), common_(frame.block()) {}

  int Run();

 private:
  // The screen frame.
  void Header(int message, size_t from = 0);
  void ClearMenuArea();
  void MenuLine(int row, int message);
  void ShowLog();
  // The activities.
  bool AddDetailFile();  // true once saved
  void FieldsMenu();
  void AddField();
  void DeleteField();
  void ChangeAField();
  bool SaveQuestion();  // true when the module is to leave
  bool Save();          // false when the user went back instead
  // Entries.
  std::optional<NewField> Revise(int f);
  int ChooseField(int prompt, int from, int to);
  void Log(const FieldDef* before, const FieldDef* after);
  std::string TypeShown(char type) const;
  std::string FirstFieldText(const FieldDef& field, std::string_view bytes) const;

  ModuleFrame& frame_;
  Kernel& k_;
  CommonBlock& common_;
  // The edited copy; common_.definition keeps the old structure until Save has succeeded.
  WorkingDefinition w_;
  std::vector<LogEntry> log_;
  // First word of the latest title with a blank after it; Log copies it into the entry.
  std::string label_;
};

// Clears the screen and writes the module title on the left and the activity title on the right,
// ending before kTitleEnd. `from` cuts the front off a menu line so that it can serve as a title.
// The cursor is left on row 2.
void Dialogue::Header(int message, size_t from) {
  k_.ClearScreen();
  k_.SetCursor(0, 0);
  k_.HighlightOn();
  k_.ShowText(TrimRight(frame_.GetMessage(kTitle).first));
  k_.HighlightOff();
  std::string title = std::string(TrimRight(frame_.GetMessage(message).first));
  // A message no longer than `from` gives an empty title; substr would throw if `from` lay beyond
  // its end.
  title = from < title.size() ? title.substr(from) : std::string();
  const size_t blank = title.find(' ');
  // "Add a field" gives the label "Add ". A title of one word is taken whole.
  label_ = blank == std::string::npos ? title + " " : title.substr(0, blank + 1);
  k_.SetCursor(0, std::max(0, kTitleEnd - static_cast<int>(title.size())));
  k_.HighlightOn();
  k_.ShowText(title);
  k_.HighlightOff();
  k_.SetCursor(2, 0);
}

// Blanks rows 3 to 10 only, so the title above and the log from row 11 on stay visible while a
// question is asked in between.
void Dialogue::ClearMenuArea() {
  for (int row = 3; row <= 10; ++row) {
    k_.SetCursor(row, 0);
    k_.ShowText(std::string(80, ' '));
  }
}

void Dialogue::MenuLine(int row, int message) {
  k_.SetCursor(row, kMenuColumn);
  frame_.ShowMessage(message);
}

// Translates an internal type letter to the one shown to the user by its position in the two
// lists. A type not found there, such as a decimals digit missing from the list, is shown as it
// is.
std::string Dialogue::TypeShown(char type) const {
  const std::string& letters = frame_.typeLetters();
  const std::string_view internal = ModuleFrame::kInternalTypeLetters;
  const size_t at = internal.find(type);
  if (type != ' ' && at != std::string_view::npos && at < letters.size()) {
    return std::string(1, letters[at]);
  }
  return std::string(1, type);
}

void Dialogue::ShowLog() {
  k_.SetCursor(kLogRuleRow, 0);
  k_.ShowText(std::string(79, '-'));
  const MessageParts heading = frame_.GetMessage(kLogHeading);
  k_.SetCursor(kLogRuleRow + 1, kOldColumn);
  k_.ShowText(heading.first);
  k_.SetCursor(kLogRuleRow + 1, kNewColumn);
  k_.ShowText(heading.second);
  const std::string columns = frame_.GetMessage(kLogColumns).first;
  k_.SetCursor(kLogFirstRow, kOldColumn);
  k_.ShowText(columns);
  k_.SetCursor(kLogFirstRow, kNewColumn);
  k_.ShowText(columns);
  for (size_t i = 0; i < log_.size(); ++i) {
    const LogEntry& e = log_[i];
    // Index 0 goes to row 14, just below the column heads.
    const int row = kLogFirstRow + 1 + static_cast<int>(i);
    if (row >= k_.screenRows() - 2) break;  // the prompt area stays free
    const auto at = [&](int column, const std::string& text) {
      k_.SetCursor(row, column);
      k_.ShowText(text);
    };
    at(0, e.label);
    at(kOldColumn, e.oldName);
    // Type and width stand 17 and 21 columns after the start of their side, on the left (14, 31,
    // 35) as on the right (48, 65, 69). Names are padded to 16 characters, which leaves one blank
    // before the type.
    at(31, TypeShown(e.oldType));
    at(35, RightAligned(e.oldWidth, 3));
    at(kNewColumn, e.newName);
    at(65, TypeShown(e.newType));
    at(69, RightAligned(e.newWidth, 3));
  }
}

// Null for `before` means an added field, null for `after` a deleted one; a changed field passes
// both. The values are copied, so the entry stays right when the working copy changes later.
void Dialogue::Log(const FieldDef* before, const FieldDef* after) {
  LogEntry entry;
  entry.label = label_;
  if (before) {
    entry.oldName = before->name;
    entry.oldType = before->type;
    entry.oldWidth = before->width;
  }
  if (after) {
    entry.newName = after->name;
    entry.newType = after->type;
    entry.newWidth = after->width;
  }
  log_.push_back(entry);
}

// Asks for the new name, width and decimals of field f, offering the present values, and returns
// them without touching the working copy. Esc at any of the questions gives nullopt, so a
// half-answered change is never applied.
std::optional<NewField> Dialogue::Revise(int f) {
  const FieldDef& field = w_.def.fields[static_cast<size_t>(f)];
  k_.ClearScreen();
  const std::optional<std::string> name =
      AskFieldName(frame_, w_.def, f, kCurrentName, field.name, true, kEntryMessages);
  if (!name) return std::nullopt;
  NewField revised{*name, field.type, field.width};
  // For a date, and for field 1, the first field of the master record, only the name can change.
  if (field.type == 'D' || f == 1) return revised;
  k_.NewLine();
  frame_.ShowMessage(kCurrentWidth);
  k_.ShowText(NumberText(field.width, 0));
  frame_.NewLines(1);
  const char kind = field.type == 'C' ? 'C' : 'N';
  const std::optional<int> width = AskFieldWidth(frame_, kind, true, field.width, kEntryMessages);
  if (!width) return std::nullopt;
  revised.width = *width;
  if (kind == 'C') return revised;
  k_.NewLine();
  frame_.ShowMessage(kCurrentDecimals);
  k_.ShowText(std::string(1, field.type));
  frame_.NewLines(1);
  // The new width goes along because the decimals must fit it: width 4 refuses 2 decimals and
  // takes 1.
  const std::optional<int> decimals =
      AskFieldDecimals(frame_, *width, true, field.type - '0', kEntryMessages);
  if (!decimals) return std::nullopt;
  revised.type = static_cast<char>('0' + *decimals);
  return revised;
}

// A field among from..to of the working copy; 0 on Esc.
int Dialogue::ChooseField(int prompt, int from, int to) {
  for (;;) {
    frame_.ClearPromptArea();
    frame_.ShowMessage(prompt);
    const std::string entry = std::string(TrimRight(frame_.InputLine(kFieldNameWidth, 'L')));
    if (frame_.IsEscape(entry)) return 0;
    // An empty entry offers the fields one by one; No to all of them brings the prompt back.
    if (entry.empty()) {
      for (int f = from; f <= to; ++f) {
        frame_.ClearPromptArea();
        frame_.ShowMessage(msg::kDoYouMeanField);
        k_.ShowText(w_.def.fields[static_cast<size_t>(f)].name + " ");
        if (frame_.AskYesNo(EscAnswers::kNo)) return f;
      }
      continue;
    }
    bool numeric = true;
    // Compared as unsigned, so that a byte above 127 is not negative and does not pass for part of
    // a number.
    for (const char c : entry) numeric = numeric && static_cast<unsigned char>(c) <= '9';
    if (numeric) {
      const double value = TextToNumber(entry);
      // The range is tested before the cast, so a huge entry is never converted to int. The last
      // test turns away fractions such as 4.5.
      if (value >= from && value <= to && value == static_cast<int>(value)) {
        return static_cast<int>(value);
      }
      // A number outside the range is asked again: with 5 to 6 on offer, 4 is not taken. An entry
      // worth 0 goes on to the name search.
      if (value != 0) continue;
    }
    for (int f = from; f <= to; ++f) {
      // The beginning of a name is enough, and the first match in field order wins: "Q" finds QTY.
      if (w_.def.fields[static_cast<size_t>(f)].name.starts_with(entry)) return f;
    }
  }
}

void Dialogue::AddField() {
  if (w_.def.fieldCount >= kMaxFields) return;
  Header(kAddField, kActivityTextAt);
  const std::optional<FieldDef> field = EnterNewField(frame_, w_.def, kEntryMessages);
  if (!field) return;
  // The new field joins the end of the current file's fields, and the fields of later files move
  // up by one: a fourth master field makes the old field 4 field 5.
  InsertField(w_, field->name, field->type, field->width);
  const FieldDef added{w_.currentFile, field->width, field->type, field->name};
  Log(nullptr, &added);
}

void Dialogue::DeleteField() {
  // The first field of a file cannot be deleted, so a file with a single field has nothing to
  // choose from. The choice below starts at first() + 1 for the same reason.
  if (w_.last() <= w_.first()) return;
  Header(kDeleteField, kActivityTextAt);
  (void)ListDefinition(frame_, w_.def, false);
  const int f = ChooseField(kDeleteWhich, w_.first() + 1, w_.last());
  if (f == 0) return;
  // A copy, because RemoveField changes the list that the field stands in.
  const FieldDef removed = w_.def.fields[static_cast<size_t>(f)];
  Log(&removed, nullptr);
  RemoveField(w_, f);
}

void Dialogue::ChangeAField() {
  Header(kChangeField, kActivityTextAt);
  (void)ListDefinition(frame_, w_.def, false);
  const int f = ChooseField(kChangeWhich, w_.first(), w_.last());
  if (f == 0) return;
  k_.NewLine();
  const std::optional<NewField> revised = Revise(f);
  if (!revised) return;
  // Copied before ChangeField overwrites the same element; a reference would log the new values on
  // both sides.
  const FieldDef before = w_.def.fields[static_cast<size_t>(f)];
  ChangeField(w_, f, revised->name, revised->type, revised->width);
  Log(&before, &w_.def.fields[static_cast<size_t>(f)]);
}

void Dialogue::FieldsMenu() {
  for (;;) {
    Header(kFieldsTitle);
    if (!log_.empty()) ShowLog();
    // Tested after ShowLog, so the tenth change is still seen while the caller asks whether to
    // save.
    if (log_.size() >= kMaxLogEntries) return;
    MenuLine(4, kAddField);
    MenuLine(5, kDeleteField);
    MenuLine(6, kChangeField);
    MenuLine(7, msg::kEscGoesBack);
    MenuLine(9, msg::kYourChoice);
    frame_.SetHelp(kHelpFields);
    const int choice = frame_.WaitEscOrLetters("123");
    frame_.SetHelp(0);
    switch (choice) {
      case 0: return;
      case 1: AddField(); break;
      case 2: DeleteField(); break;
      default: ChangeAField(); break;
    }
  }
}

// Adds an empty detail file to the working copy, collects its fields, then asks for its ordering
// and whether to save. On false the caller starts again from the stored definition, which also
// removes the half-built file.
bool Dialogue::AddDetailFile() {
  // The qualification is needed: inside the class the plain name means this method.
  if (!restructure::AddDetailFile(w_)) return false;
  const int k = w_.currentFile;
  for (;;) {
    Header(kAddDetailFile, kActivityTextAt);
    if (!log_.empty()) ShowLog();
    if (log_.size() >= kMaxLogEntries) break;
    MenuLine(6, kAddField);
    MenuLine(7, msg::kEscGoesBack);
    MenuLine(9, msg::kYourChoice);
    frame_.SetHelp(kHelpFields);
    const int choice = frame_.WaitEscOrLetters("1");
    frame_.SetHelp(0);
    if (choice == 0) break;
    AddField();
  }
  // The ordering of the new file; without a field nothing is kept.
  if (w_.def.detail[static_cast<size_t>(k)].detailFieldCount == 0) return false;
  ClearMenuArea();
  k_.SetCursor(4, 0);
  const MessageParts ordering = frame_.GetMessage(kOrdering);
  k_.ShowText(ordering.first);
  // Enter is choice 1 and the ordering letters follow from 2 on. Choices are matched by position,
  // so the letters in the message may differ from the codes stored.
  const int place = frame_.WaitEscOrLetters("\r" + ordering.second);
  if (place == 0) return false;
  const int letter = place == 1 ? 1 : place - 1;
  if (place == 1 && !ordering.second.empty()) k_.ShowText(ordering.second.substr(0, 1));
  // Enter and the first letter both give index 1, 'A'; the second letter is choice 3, index 2,
  // 'D'. Index 0 is not reached, so 'X' only fills the place.
  w_.def.detail[static_cast<size_t>(k)].chainOrder = "XADE"[std::min(letter, 3)];
  SelectFile(w_, 0);
  return SaveQuestion();
}

bool Dialogue::SaveQuestion() {
  // With an empty log there is nothing to save, and the question is not asked.
  if (log_.empty()) return false;
  ClearMenuArea();
  k_.SetCursor(4, kMenuColumn);
  frame_.ShowMessage(kSaveQuestion);
  if (!frame_.AskYesNo()) return false;
  return Save();
}

std::string Dialogue::FirstFieldText(const FieldDef& field, std::string_view bytes) const {
  if (field.type == 'C') return std::string(bytes);
  if (field.type == 'D') return FormatDate(bytes, common_);
  // The type digit is the number of decimals: type '2' shows two.
  return NumberText(GetNumber(bytes, 0), field.type - '0');
}

// Shows the conversion as it goes, and asks for the work disk to be put
// back when the work drive is another one.
class SaveObserver : public RestructureObserver {
 public:
  SaveObserver(ModuleFrame& frame, std::function<std::string(std::string_view)> shown)
      : frame_(frame), shown_(std::move(shown)), progress_(frame.GetMessage(kProgress).first) {}
  void Converted(int r, std::string_view first) override {
    frame_.kernel().ShowText(progress_ + NumberText(r, 0) + "    " + shown_(first));
    frame_.kernel().NewLine();
  }
  void Copied() override { ProgramDisk(frame_); }
  // Kept for Save, which lists the specifications once the restructure has ended.
  void SpecsBroughtAlong(const SpecUpdate& specs) override { specs_ = specs; }
  const SpecUpdate& specs() const { return specs_; }
  // Static, because Save also calls it before the conversion, when the work drive differs from the
  // data drive.
  static void ProgramDisk(ModuleFrame& frame) {
    frame.NewLines(2);
    frame.ShowMessage(msg::kProgramDisk);
    frame.NewLines(2);
    frame.WaitSpace();
    frame.kernel().UnfreezeScreen();
    frame.kernel().NewLine();
  }

 private:
  ModuleFrame& frame_;
  std::function<std::string(std::string_view)> shown_;
  std::string progress_;
  SpecUpdate specs_;
};

// Shows `text` from the cursor's line on, broken at blanks to fit the screen.
void ShowWrapped(Kernel& k, const std::string& text, int indent) {
  // One column stays free at the right: 80 columns with an indent of 2 leave 77 for text. Very
  // narrow screens still get 20.
  const size_t width = static_cast<size_t>(std::max(20, k.screenColumns() - 1 - indent));
  std::string rest = text;
  while (!rest.empty()) {
    size_t cut = rest.size();
    if (cut > width) {
      // The search starts at `width` itself, so a piece of exactly that length followed by a blank
      // fits. A word longer than the line is cut at `width`; the cut is never 0, so each round
      // shortens the rest.
      cut = rest.rfind(' ', width);
      if (cut == std::string::npos || cut == 0) cut = width;
    }
    k.ShowText(std::string(static_cast<size_t>(indent), ' ') + rest.substr(0, cut));
    k.NewLine();
    rest = rest.substr(cut);
    while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
  }
}

// Carries out the plan and reports the result. False means Esc at the work drive, with nothing
// written; true means the module leaves, also after a save that was refused and explained on the
// screen.
bool Dialogue::Save() {
  Header(kSaveTitle);
  frame_.NewLines(2);
  const Restructure plan = PlanOf(common_.definition, w_, common_.todayDate);
  char workDrive = common_.dataDrive.empty() ? 'B' : common_.dataDrive[0];
  // The progress lines show the first field of each converted record, read by the old layout. A
  // new detail file has no old fields, so the master record's field 1 serves instead.
  const int file = plan.newDetailFile ? 0 : plan.file;
  const FieldDef& first = plan.oldDef.fields[static_cast<size_t>(
      file == 0 ? 1 : plan.oldDef.detail[static_cast<size_t>(file)].firstField)];
  // The lambda refers to `first`, which lies inside `plan`; `plan` has to outlive the observer.
  SaveObserver observer(
      frame_, [this, &first](std::string_view bytes) { return FirstFieldText(first, bytes); });
  // A plan that converts no records, such as a mere change of name, needs no work drive and skips
  // the question.
  if (plan.convert) {
    frame_.ShowMessage(kWorkDrive);
    // Esc here saves nothing, as a No to the save question would.
    const std::optional<char> drive = frame_.AskDriveOrEscape(workDrive);
    if (!drive) return false;
    workDrive = *drive;
    frame_.NewLines(2);
    if (workDrive != common_.dataDrive[0]) SaveObserver::ProgramDisk(frame_);
  }
  const Status saved = RunRestructure(frame_.dos(), common_.dataDrive, common_.databaseName,
                                      workDrive, plan, &observer);
  if (!saved) {
    k_.NewLine();
    frame_.ShowMessage(kNotSaved);
    k_.NewLine();
    k_.ShowText(saved.problem());
    frame_.NewLines(2);
    frame_.WaitSpace();
    return true;
  }
  // Set only after the restructure has succeeded, so a failed save leaves the old definition in
  // force in memory as well.
  common_.definition = plan.newDef;
  common_.definition.modifiedFlag = "0";
  k_.NewLine();
  frame_.ShowMessage(msg::kInterrupted);  // "Done."
  k_.NewLine();
  // Adding fields at the very end, as a new detail file does, moves no numbers, so this notice is
  // left out then.
  if (w_.widthChanged || w_.numbersShifted) {
    const MessageParts moved = frame_.GetMessage(kNumbersMoved);
    k_.NewLine();
    k_.ShowText(moved.first);
    k_.NewLine();
    k_.ShowText(moved.second);
    k_.NewLine();
  }
  // What the save did to the specifications beside the database.
  const auto list = [&](int message, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    k_.NewLine();
    frame_.ShowMessage(message);
    k_.NewLine();
    for (const std::string& line : lines) ShowWrapped(k_, line, 2);
  };
  list(kSpecsUpdated, observer.specs().updated);
  list(kSpecsLeftBehind, observer.specs().leftBehind);
  k_.NewLine();
  frame_.WaitSpace();
  return true;
}

// Each outer round starts with an empty log and a fresh working copy; the inner loop returns to
// the start question and keeps the copy until something may have changed it. Setting `reload` is
// what discards unsaved changes.
int Dialogue::Run() {
  for (;;) {
    log_.clear();
    w_ = StartWorking(common_.definition);
    for (bool reload = false; !reload;) {
      k_.ClearScreen();
      frame_.ShowMessage(kStartQuestion);
      if (!frame_.AskYesNo(EscAnswers::kNo)) return TransferStep(frame_, TransferVariant::kShort);
      Header(kMainTitle);
      MenuLine(4, msg::kChooseOne);
      MenuLine(5, kChangeFields);
      MenuLine(6, kAddDetailFile);
      MenuLine(7, msg::kEscGoesBack);
      MenuLine(9, msg::kYourChoice);
      frame_.SetHelp(kHelpMenu);
      const int choice = frame_.WaitEscOrLetters("12");
      frame_.SetHelp(0);
      if (choice == 0) return TransferStep(frame_, TransferVariant::kShort);
      if (choice == 1) {
        frame_.ClearPromptArea();
        const int file = ChooseDetailFile(frame_);
        if (file < 0) continue;  // back to the question; nothing changed yet
        SelectFile(w_, file);
        FieldsMenu();
      } else {
        // With the full number of detail files the choice just leads back to the start question.
        if (w_.def.detailFileCount >= kMaxDetailFiles) continue;
        if (!AddDetailFile()) {
          reload = true;
          continue;
        }
        return TransferStep(frame_, TransferVariant::kShort);
      }
      if (SaveQuestion()) return TransferStep(frame_, TransferVariant::kShort);
      reload = true;
    }
  }
}

// Refuses a definition that is marked in use or damaged.
bool Refused(ModuleFrame& frame) {
  CommonBlock& common = frame.block();
  int message = 0;
  std::string file;
  // The mark is looked for in the common block and in the definition file; either is enough. Only
  // an unmarked definition goes on to the damage check, and only that message is followed by the
  // file name.
  if (common.definition.modifiedFlag == "1" || DefinitionFileSaysModified(frame.dos(), common)) {
    message = msg::kMarkedInUse;
  } else if (!CheckDefinition(common.definition)) {
    message = msg::kFileDamaged;
    file = DatabaseRef(common).File(kDefinitionExtension);
  }
  if (message == 0) return false;
  frame.kernel().ClearScreen();
  frame.ShowMessage(message);
  frame.kernel().ShowText(file);
  frame.kernel().NewLine();
  frame.WaitSpace();
  return true;
}

}  // namespace

const ModuleSpec kDefinitionSpec{
    .moduleName = "DEF  ",
    .programFile = "VKODEF.EXE",
    .pageBase = kPageBase,
    .transfer = TransferVariant::kShort,
};

int RunDefinition(ModuleFrame& frame) {
  return RunModule(frame, {.work = [&] {
                     // A refused definition goes back to the menu before a Dialogue is built, so
                     // no working copy is made of it.
                     if (Refused(frame)) return EndToMenu(frame);
                     return Dialogue(frame).Run();
                   }});
}

}  // namespace vko::definition
