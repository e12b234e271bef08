#include "modules/quick/quick_list.h"

#include <algorithm>
#include <string>
#include <vector>

#include "frame/date_entry.h"
#include "frame/field_select.h"
#include "frame/paged_printer.h"
#include "modules/quick/quick_messages.h"
#include "modules/quick/record_view.h"
#include "platform/message_numbers.h"
#include "values/mbf.h"

namespace vko::quick {

using namespace quick_messages;

namespace {

constexpr int kTitleLength = 30;
constexpr int kListedFields = 84;  // 21 rows of four entries
constexpr int kEntryWidth = 20;

class QuickList {
 public:
  QuickList(ModuleFrame& frame, Engine& engine)
      : frame_(frame),
        engine_(engine),
        kernel_(frame.kernel()),
        common_(frame.common()),
        def_(engine.definition()),
        printer_(frame, common_.pageLength, [this](int page) { return Heading(page); }) {}

  void Run() {
    // A destination that cannot take the list is told before the choices.
    kernel_.CheckPrinter();
    if (!SetUp()) return;
    Measure();
    while (ListPass()) {
    }
  }

 private:
  // ---- Set-up ----

  bool SetUp() {
    for (;;) {
      frame_.NewScreen();
      kernel_.NewLine();
      const int file = ChooseDetailFile(frame_);
      if (file < 0) return false;
      listFile_ = file;
      if (listFile_ > 0) engine_.SelectDetailFile(listFile_);
      // Esc at the title or the selection starts the set-up again; without
      // detail files there is no file choice to go back to, so it leaves.
      const bool fileChosen = def_.detailFileCount > 0;
      if (!AskTitle()) {
        if (fileChosen) continue;
        return false;
      }
      const int selection = AskSelection();
      if (selection < 0) {
        if (fileChosen) continue;
        return false;
      }
      selectionField_ = 0;
      if (selection == 2 && !AskRange()) return false;
      break;
    }
    frame_.ShowUnattendedBanner();
    ChooseColumns(0);
    masterColumns_ = static_cast<int>(columns_.size());
    if (listFile_ > 0) ChooseColumns(listFile_);
    detailColumns_ = static_cast<int>(columns_.size()) - masterColumns_;
    if (columns_.empty()) return false;
    for (const int f : columns_) {
      labels_.emplace_back(ShownNameCells(def_.fields[static_cast<size_t>(f)]).label());
    }
    return ReadyToPrint();
  }

  bool AskTitle() {
    kernel_.NewLine();
    kernel_.NewLine();
    frame_.ShowMessage(kListTitle);
    kernel_.NewLine();
    std::string title = frame_.InputLine(kTitleLength, 'C');
    if (frame_.IsEscape(title)) return false;
    if (title.empty()) title = def_.databaseTitle;
    title.resize(static_cast<size_t>(
        std::min<int>(kernel_.TrimmedLength(title), static_cast<int>(title.size()))));
    title_ = title;
    titleColumn_ = std::max(0, (common_.printWidth - static_cast<int>(title_.size())) / 2);
    return true;
  }

  // 1 no selection, 2 a range, -1 Esc (start the set-up again).
  int AskSelection() {
    for (;;) {
      frame_.NewScreen();
      kernel_.NewLine();
      frame_.ShowMessage(kListSelection);
      const int answer = frame_.WaitEscOrLetters(frame_.GetMessage(kListSelection).second);
      if (answer == 0) return -1;
      if (answer == 1 || answer == 2) return answer;
    }
  }

  // The selection field and its bounds; false on Esc at the field choice.
  bool AskRange() {
    for (;;) {
      frame_.ClearPromptArea();
      frame_.ShowMessage(kSelectionField);
      const FieldChoice choice = SelectField(frame_, listFile_);
      if (frame_.IsEscape(choice.entry)) return false;
      const int f = choice.field;
      if (f == 0) continue;
      if (!AskBound(f, kListFrom, fromValue_) || !AskBound(f, kListUpTo, toValue_)) {
        kernel_.DiscardPendingInput();
        continue;
      }
      selectionField_ = f;
      fromValueTyped_ = fromValue_;
      const FieldDef& field = def_.fields[static_cast<size_t>(f)];
      if (field.type == 'C') {
        kernel_.CompareForm(fromValue_, 2);
        kernel_.CompareForm(toValue_, 2);
      } else if (field.type != 'D') {
        fromNumber_ = DecodeMbf(fromValue_);
        toNumber_ = DecodeMbf(toValue_);
      }
      return true;
    }
  }

  bool AskBound(int f, int message, std::string& value) {
    kernel_.PrinterOff();
    frame_.NewScreen();
    kernel_.ShowText(ShownLead());
    frame_.ShowMessage(message);
    kernel_.ToggleInputMode();
    const FieldInput in = InputFieldValue(frame_, f);
    kernel_.ToggleInputMode();
    if (in.escape) return false;
    value = in.value;
    return true;
  }

  // The listing lead as it goes before the bound prompts on the screen: its
  // printer control characters (a form feed) would show as odd symbols.
  std::string ShownLead() const {
    std::string lead;
    for (const char c : common_.listingLead) {
      if (static_cast<unsigned char>(c) >= 0x20) lead += c;
    }
    return lead;
  }

  // Columns of the master record (file 0) or of the list file.
  void ChooseColumns(int file) {
    const int first = file == 0 ? 1 : def_.detail[static_cast<size_t>(file)].firstField;
    const int last = file == 0
                         ? def_.masterFieldCount
                         : first + def_.detail[static_cast<size_t>(file)].detailFieldCount - 1;
    frame_.NewScreen();
    for (int f = first; f <= last && f - first < kListedFields; ++f) {
      const int index = f - first;
      std::string number = std::to_string(f);
      number.resize(2, ' ');
      kernel_.ShowText(number + " " + ShownName(def_.fields[static_cast<size_t>(f)]));
      if (index % 4 == 3) {
        kernel_.NewLine();
      } else {
        kernel_.ShowText(" ");
      }
    }
    for (;;) {
      frame_.ClearPromptArea();
      frame_.ShowMessage(kColumn);
      const FieldChoice choice = SelectField(frame_, file);
      if (frame_.IsEscape(choice.entry)) return;
      const int f = choice.field;
      if (f == 0) continue;
      const bool chosen = std::find(columns_.begin(), columns_.end(), f) != columns_.end();
      if (def_.fields[static_cast<size_t>(f)].fileNumber != file || chosen) {
        // Said as it is: "no such field" for a field on the list already
        // would puzzle.
        frame_.ClearPromptArea();
        frame_.ShowMessage(chosen ? kAlreadyAColumn : msg::kFieldNotInFile);
        kernel_.ShowText("\a");
        frame_.WaitSpace();
        continue;
      }
      columns_.push_back(f);
      const int index = f - first;
      if (index < kListedFields) {
        kernel_.SetCursor(index / 4 + 1, (index % 4) * kEntryWidth);
        kernel_.ShowText("* ");
      }
    }
  }

  bool ReadyToPrint() {
    frame_.NewScreen();
    kernel_.NewLine();
    const SharedArea& shared = kernel_.sharedArea();
    if (shared.automaticRun()) {
      frame_.ShowMessage(msg::kWaitBeforePrinting);
      const bool yes = frame_.AskYesNo();
      kernel_.NewLine();
      kernel_.NewLine();
      if (shared.unattendedRun() && !yes) return true;
    }
    kernel_.PrinterOff();
    frame_.NewScreen();
    kernel_.NewLine();
    frame_.ShowMessage(msg::kReadyToPrint);
    kernel_.ToggleInputMode();
    kernel_.NewLine();
    const int answer = frame_.WaitSpaceOrEsc();
    kernel_.ToggleInputMode();
    if (answer == 0) {
      kernel_.DiscardPendingInput();
      return false;
    }
    return true;
  }

  // ---- Measuring and listing ----

  bool IsMasterField(int f) const { return def_.fields[static_cast<size_t>(f)].fileNumber == 0; }
  bool HasChain() const { return listFile_ > 0 && engine_.ChainHead(listFile_) >= 1; }
  int ListFileFirst() const { return def_.detail[static_cast<size_t>(listFile_)].firstField; }
  int ListFileLast() const {
    return ListFileFirst() + def_.detail[static_cast<size_t>(listFile_)].detailFieldCount - 1;
  }

  // The line counts of a master block and of a detail line, laid out on
  // empty fields: every value has a fixed shown width.
  void Measure() {
    kernel_.PrinterOff();
    headerPending_ = false;
    engine_.FlushMaster();
    ClearFields(engine_, 1, def_.masterFieldCount);
    if (listFile_ > 0) ClearFields(engine_, ListFileFirst(), ListFileLast());
    masterPrinted_ = false;
    if (masterColumns_ > 0) {
      printer_.BeginMeasure();
      MasterBlock();
      masterBlockLines_ = printer_.EndMeasure();
    }
    if (detailColumns_ > 0) {
      printer_.BeginMeasure();
      DetailLine();
      detailLineLines_ = printer_.EndMeasure();
    }
  }

  // One run through the records; true when the user asked to start again.
  bool ListPass() {
    headerPending_ = masterColumns_ == 0;
    rangeResult_ = 0;
    pastRange_ = false;
    printer_.Start();
    Position();
    while (!engine_.keyPosition().atEnd) {
      engine_.ReadMaster(engine_.keyPosition().record);
      masterPrinted_ = false;
      if (listFile_ > 0) {
        MasterWithList();
      } else {
        MasterBlock();
      }
      if (!printer_.goingOn()) break;
      engine_.NextKey();
    }
    if (printer_.state() == PagedPrinter::State::kStartAgain) {
      printer_.Abandon();
      return true;
    }
    printer_.Finish();
    // An empty job gives no paper at all; said, so that the user does not
    // wait at the printer (an automatic run goes on without a word). A list
    // the user stopped before its first line has selected nothing yet.
    const bool ranThrough = printer_.goingOn() || pastRange_;
    if (printer_.pageNumber() == 0 && ranThrough && !kernel_.sharedArea().automaticRun()) {
      kernel_.ClearScreen();
      kernel_.NewLine();
      frame_.ShowMessage(kNothingPrinted);
      kernel_.NewLine();
      frame_.WaitSpace();
    }
    return false;
  }

  // A range on the key field starts at the first key with the from value as
  // its prefix; everything else starts at the first key.
  void Position() {
    if (selectionField_ == 1) {
      std::string key = fromValueTyped_ + "*";
      key.resize(static_cast<size_t>(def_.fields[1].width), ' ');
      const KeyPosition at = engine_.FindByKey(key, true);
      if (!at.found && !at.atEnd) engine_.FirstKey();
      return;
    }
    engine_.FirstKey();
  }

  void MasterWithList() {
    if (!HasChain()) {
      ClearFields(engine_, ListFileFirst(), ListFileLast());
      DetailLine();
      return;
    }
    if (printer_.goingOn()) DetailLine();
    if (selectionField_ != 0 && IsMasterField(selectionField_) && rangeResult_ != 0) return;
    while (printer_.goingOn()) {
      if (!engine_.NextDetail().valid()) break;
      DetailLine();
    }
  }

  void MasterBlock() {
    printer_.Poll();
    if (!printer_.goingOn()) return;
    rangeResult_ = 0;
    if (selectionField_ != 0 && (IsMasterField(selectionField_) || listFile_ == 0)) {
      rangeResult_ = RangeCheck();
    }
    // Keys come in order: past the upper bound nothing more can follow.
    if (selectionField_ == 1 && rangeResult_ == -2) StopPastRange();
    if (rangeResult_ != 0 || !printer_.goingOn()) return;
    masterPrinted_ = true;
    printer_.KeepTogether(masterBlockLines_);
    if (masterColumns_ > 0) PrintLine("");
    std::string& line = line_;
    line.clear();
    for (int i = 0; i < masterColumns_; ++i) {
      const int f = columns_[static_cast<size_t>(i)];
      const FieldDef& field = def_.fields[static_cast<size_t>(f)];
      if (Length(line) + field.width + 17 > common_.printWidth) Flush(line);
      line += labels_[static_cast<size_t>(i)];
      if (common_.printWidth - 17 < field.width) Flush(line);
      AppendValueText(line, field, engine_.FieldBytes(f), common_);
      if (Length(line) < common_.printWidth - 2) line += "  ";
    }
    Flush(line);
    if (printer_.measuring()) return;
    if (detailColumns_ > 0 && HasChain() && masterColumns_ > 0) headerPending_ = true;
  }

  void DetailLine() {
    printer_.Poll();
    if (!printer_.goingOn()) return;
    rangeResult_ = 0;
    if (selectionField_ != 0) {
      rangeResult_ = RangeCheck();
      // Keys come in order: past the upper bound nothing more can follow.
      if (selectionField_ == 1 && rangeResult_ == -2) StopPastRange();
      if (rangeResult_ != 0) return;
    }
    if (masterColumns_ > 0 && !masterPrinted_) {
      MasterBlock();
      if (!printer_.goingOn()) return;
    }
    if (!printer_.measuring() && !HasChain()) return;
    // The line, with the column header before it when that is due; a new
    // page always repeats the header.
    const int lines = detailLineLines_ + (headerPending_ ? detailLineLines_ + 2 : 0);
    if (printer_.KeepTogether(lines)) headerPending_ = true;
    const size_t first = static_cast<size_t>(masterColumns_);
    if (headerPending_) {
      const std::string rule(static_cast<size_t>(std::max(0, common_.printWidth)), '-');
      PrintLine(rule);
      std::string header;
      for (size_t i = first; i < columns_.size(); ++i) {
        const FieldDef& field = def_.fields[static_cast<size_t>(columns_[i])];
        std::string name = ShownName(field);
        name.resize(static_cast<size_t>(std::max(0, field.width)), ' ');
        BeginColumn(header, field.width);
        header += name;
        EndColumn(header);
      }
      Flush(header);
      PrintLine(rule);
      headerPending_ = false;
    }
    std::string& line = line_;
    line.clear();
    for (size_t i = first; i < columns_.size(); ++i) {
      const int f = columns_[i];
      const FieldDef& field = def_.fields[static_cast<size_t>(f)];
      BeginColumn(line, field.width);
      AppendValueText(line, field, engine_.FieldBytes(f), common_);
      EndColumn(line);
    }
    Flush(line);
  }

  // A column of the detail table goes between these two: the line is
  // printed first when the column would not fit; two blanks separate columns.
  void BeginColumn(std::string& line, int width) {
    if (Length(line) + width > common_.printWidth) Flush(line);
  }
  void EndColumn(std::string& line) {
    if (Length(line) + 2 < common_.printWidth) line += "  ";
  }

  static int Length(const std::string& s) { return static_cast<int>(s.size()); }

  // Prints a non-empty line and empties it.
  void Flush(std::string& line) {
    if (!line.empty()) printer_.PrintAndClear(line);
  }

  // The header of each page: the date and the page number, then the title.
  // All but the page number is the same on every page: made at the first.
  std::vector<std::string> Heading(int page) {
    if (headingLead_.empty()) {
      const MessageParts heading = frame_.GetMessage(kPageHeading);
      headingLead_ = heading.first + FormatDate(common_.todayDate, common_) +
                     std::string(static_cast<size_t>(std::max(0, common_.printWidth - 30)), ' ') +
                     heading.second + " ";
      titleLine_ = std::string(static_cast<size_t>(titleColumn_), ' ') + title_;
    }
    return {headingLead_ + std::to_string(page), titleLine_};
  }

  // 0 in range, -1 outside, -2 above the upper bound (texts and dates).
  int RangeCheck() {
    if (printer_.measuring()) return 0;
    const FieldDef& field = def_.fields[static_cast<size_t>(selectionField_)];
    const std::string_view stored = engine_.FieldBytes(selectionField_);
    if (field.type == 'C' || field.type == 'D') {
      std::string value(stored);
      if (field.type == 'C') kernel_.CompareForm(value, 2);
      if (value.substr(0, fromValue_.size()) < fromValue_) return -1;
      if (value.substr(0, toValue_.size()) > toValue_) return -2;
      return 0;
    }
    const double value = DecodeMbf(stored);
    return value < fromNumber_ || value > toNumber_ ? -1 : 0;
  }

  void PrintLine(const std::string& line) { printer_.PrintLine(line); }

  void StopPastRange() {
    pastRange_ = true;
    printer_.Stop();
  }

  ModuleFrame& frame_;
  Engine& engine_;
  Kernel& kernel_;
  const CommonBlock& common_;
  const DatabaseDefinition& def_;

  int listFile_ = 0;
  std::string title_;
  int titleColumn_ = 0;
  int selectionField_ = 0;
  std::string fromValue_, toValue_;  // stored form; texts in comparison form
  std::string fromValueTyped_;       // the from value of a text field as typed
  double fromNumber_ = 0, toNumber_ = 0;
  std::vector<int> columns_;         // master columns first
  std::vector<std::string> labels_;  // of each column: its shown name and ":"
  std::string line_;                 // the line being laid out
  std::string headingLead_;          // a page's first line up to its number
  std::string titleLine_;
  int masterColumns_ = 0;
  int detailColumns_ = 0;
  int masterBlockLines_ = 0;
  int detailLineLines_ = 0;
  bool headerPending_ = false;
  bool masterPrinted_ = false;
  int rangeResult_ = 0;
  bool pastRange_ = false;  // the pass ended at the upper bound of a key range
  PagedPrinter printer_;
};

}  // namespace

void RunQuickList(ModuleFrame& frame, Engine& engine) {
  // One help for every question of the list's set-up.
  frame.SetHelp(kHelpList);
  QuickList(frame, engine).Run();
  frame.SetHelp(0);
}

}  // namespace vko::quick
