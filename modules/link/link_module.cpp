/*
 * Leads the user from picking a link file to a finished export file, asking each question in turn
 * and then running the job. The dialogue fills one Choice step by step: the link, the record
 * source, consolidation and the output file. A refused source goes back to the choice of a link,
 * while a cancelled file name ends the module. Before the export starts, the texts it needs are
 * copied out and the message file is closed, so code that runs in between must use those copies.
 * RunExport then does the work and calls back into the progress screen, which also reports whether
 * the user wants to stop.
 */
#include "modules/link/link_module.h"

#include "values/left_behind.h"

#include <optional>

#include "engine/extract.h"
#include "engine/extract_builder.h"
#include "engine/extract_currency.h"
#include "engine/extract_selection.h"
#include "frame/date_entry.h"
#include "frame/error_handler.h"
#include "frame/file_picker.h"
#include "frame/program.h"
#include "frame/transfer.h"
#include "jobs/export/export_format.h"
#include "jobs/export/export_job.h"
#include "jobs/export/export_plan.h"
#include "jobs/export/link_spec.h"
#include "modules/link/link_messages.h"
#include "platform/message_numbers.h"
#include "platform/run_time_error.h"
#include "values/text.h"

namespace vko::link {

using namespace link;
using namespace exporting;

namespace {

// The database as a vkotool command names it: its directory and name.
std::string DatabaseShown(Dos& dos, const CommonBlock& common) {
  // With directory "data" and database "TEST" this gives "data/TEST"; with an empty directory just
  // "TEST".
  const std::string directory = dos.DirectoryOf(common.dataDrive);
  return directory.empty() ? common.databaseName : directory + "/" + common.databaseName;
}

constexpr int kLinePrompt = 22;
constexpr int kCounterWidth = 5;
constexpr int kNameLength = 8;

// Pads to five places, so 42 becomes three blanks and "42". The blanks also wipe the digits of a
// longer number shown there before. A number of six digits or more is returned whole, not cut.
std::string RightAligned(int n) {
  std::string s = std::to_string(n);
  return s.size() >= kCounterWidth ? s : std::string(kCounterWidth - s.size(), ' ') + s;
}

void Bell(Kernel& k) { k.ShowText("\a"); }

// What one export needs beyond the link: chosen in steps 3 to 5.
struct Choice {
  // ChooseLink fills the link, Plan the next three fields, and ChooseConsolidation and
  // ChooseOutput the rest. The output format comes with the link and decides the extension of
  // outputFile.
  LinkSpec link;
  RecordSource source = RecordSource::kFileOrder;
  ExtractEntries extract;
  // Set from the plan. While it is false the question is not asked and consolidate keeps its
  // false.
  bool consolidationOffered = false;
  bool consolidate = false;
  std::string outputDrive;  // letter and ":"
  std::string outputFile;
};

// The texts of the run, fetched before the message file is closed.
struct RunTexts {
  // FetchTexts fills every field. A text wanted between CloseMessages and the next LoadMessages
  // needs a field here.
  std::string working;
  std::string interruptKey;
  std::string done;
  std::string exists;
  std::string programDisk;
  std::string pause;
  std::string waitAtEnd;
  std::string title;
  std::string dateHeading;
  std::string current, rows, masters, details, ofMaster, inAll;
  std::string cutByUser, cutAtLimit, leftOut, replaced;
};

// The progress screen and the keyboard while the export runs.
class Progress : public ExportProgress {
 public:
  // Keeps references to the frame and the texts, so both must outlive this object; Run holds the
  // texts for the whole export.
  Progress(ModuleFrame& frame, const RunTexts& texts)
      : frame_(frame), k_(frame.kernel()), t_(texts) {}

  // Draws the fixed labels and zeroes the counters. It must run before the export, because the
  // callbacks below write only the values and not their labels.
  void Show() {
    k_.ClearScreen();
    Text(2, 3, t_.title, true);
    Text(6, 15, t_.current);
    Text(10, 15, t_.rows);
    Text(14, 15, t_.masters);
    Text(16, 15, t_.details);
    Text(17, 18, t_.ofMaster);
    Text(18, 34, t_.inAll);
    Counter(10, 0);
    Counter(14, 0);
    Counter(17, 0);
    Counter(18, 0);
    Working();
  }
  void Master(std::string_view firstField, int masters) override {
    // At most 40 characters are shown, in columns 36 to 75.
    std::string shown(firstField.substr(0, std::min<size_t>(firstField.size(), 40)));
    for (char& c : shown) {
      // Control characters in the data, such as a bell or a line feed, would act on the screen
      // instead of being printed. The cast matters where char is signed: bytes from 128 up would
      // be negative there and count as less than 32.
      if (static_cast<unsigned char>(c) < 32) c = ' ';
    }
    k_.SetCursor(6, 36);
    k_.ClearToEndOfLine();
    k_.ShowText(shown);
    Counter(14, masters);
    // The count of details belongs to one master, so it starts again at 0 here; the overall count
    // in row 18 runs on.
    Counter(17, 0);
  }
  void Detail(int ofMaster, int total) override {
    Counter(17, ofMaster);
    Counter(18, total);
  }
  void Row(int rows) override { Counter(10, rows); }
  // Polls without waiting, so the export goes on when no key is down. The interrupt key only
  // brings up a second question: an answer of 0 stops the export, another one restores the working
  // line and carries on. An empty interrupt key in the messages means that no key interrupts.
  bool StopAsked() override {
    k_.ToggleInputMode();
    // The marker goes in first and is compared afterwards, so a key still equal to it counts as no
    // key.
    std::string key = frame_.common().noKeyMarker;
    k_.PollKey(key);
    bool stop = false;
    if (key != frame_.common().noKeyMarker) {
      UpperCaseInPlace(key);
      if (!t_.interruptKey.empty() && key == t_.interruptKey.substr(0, 1)) {
        ClearLine();
        if (frame_.WaitSpaceOrEsc() == 0) {
          stop = true;
        } else {
          ClearLine();
          Working();
        }
      }
    }
    // Undoes the toggle at the top. The single exit keeps the two paired; an early return between
    // them would leave the input mode switched.
    k_.ToggleInputMode();
    return stop;
  }
  void ClearLine() {
    k_.SetCursor(kLinePrompt, 0);
    k_.ClearToEndOfLine();
  }

 private:
  void Text(int row, int column, std::string_view text, bool highlight = false) {
    k_.SetCursor(row, column);
    if (highlight) k_.HighlightOn();
    k_.ShowText(text);
    if (highlight) k_.HighlightOff();
  }
  void Counter(int row, int n) { Text(row, 41, RightAligned(n)); }
  void Working() { Text(kLinePrompt, 15, t_.working); }

  ModuleFrame& frame_;
  Kernel& k_;
  const RunTexts& t_;
};

// Holds no state of its own besides the frame and its kernel; the answers travel in the Choice
// passed from step to step.
class LinkDialogue {
 public:
  explicit LinkDialogue(ModuleFrame& frame) : frame_(frame), k_(frame.kernel()) {}

  int Work() {
    frame_.SetTitle(frame_.GetMessage(kTitle).first);
    frame_.SetHelp(kHelp);
    for (;;) {
      std::optional<Choice> choice = ChooseLink();
      if (!choice) return TransferStep(frame_, TransferVariant::kFull);
      // A new Choice is made on the next round, so nothing from the refused link is carried over.
      if (!ChooseSource(*choice)) continue;
      ChooseConsolidation(*choice);
      // Cancelling here goes through EndOfModule rather than straight to the transfer, because the
      // output drive has already been chosen.
      if (!ChooseOutput(*choice)) return EndOfModule(*choice);
      return Run(*choice);
    }
  }

 private:
  const std::string& dataDrive() const { return frame_.common().dataDrive; }

  // Step 2: a link of this database, or nullopt when the user cancelled.
  std::optional<Choice> ChooseLink() {
    // Each refused file leads back to the picker; only leaving the picker without a file ends the
    // loop with nullopt.
    for (;;) {
      frame_.NewScreen();
      k_.NewLine();
      const std::string pattern = dataDrive() + "*." + std::string(kLinkExtension);
      const PickResult picked = PickFile(frame_, pattern);
      if (picked.entry.empty() || frame_.IsEscape(picked.entry) ||
          picked.entry == frame_.common().noKeyMarker) {
        return std::nullopt;
      }
      const std::string file = PickedFileName(pattern, picked.entry);
      Result<LinkSpec> link = ReadLinkSpec(frame_.dos(), file, frame_.common().definition);
      if (!link) {
        Refuse(Damaged(link.problem()));
        continue;
      }
      if (!LinkBelongsTo(link.value(), frame_.common().databaseName)) {
        Bell(k_);
        Refuse(link.value().databaseName + " " + frame_.GetMessage(msg::kOtherDatabase).first);
        continue;
      }
      bool tablesThere = true;
      // Lookup tables are checked before any further question, and the first one that does not
      // exist is named.
      for (const std::string& table : LookupTableFiles(link.value(), dataDrive())) {
        if (!frame_.dos().Exists(table)) {
          Refuse(table + " " + frame_.GetMessage(msg::kNotFound).first);
          tablesThere = false;
          break;
        }
      }
      if (!tablesThere) continue;
      Choice choice;
      choice.link = std::move(link).value();
      return choice;
    }
  }

  // The refusal of a file that cannot be used: damaged, or made for another
  // layout of the database, which its problem says in words of its own.
  std::string Damaged(const std::string& problem) {
    // Such a problem is already a full sentence, so the "damaged" text is not put in front of it.
    if (IsOtherLayout(problem)) return problem;
    return frame_.GetMessage(msg::kFileDamaged).first + problem;
  }

  void Refuse(const std::string& text) {
    k_.NewLine();
    k_.NewLine();
    k_.ShowText(text);
    k_.NewLine();
    // Keys typed ahead are dropped, otherwise a waiting space would dismiss the text before it
    // could be read.
    k_.DiscardPendingInput();
    frame_.WaitSpace();
  }

  // Step 3: the record order; false goes back to choosing a link.
  bool ChooseSource(Choice& choice) {
    const ExportQuestions questions = QuestionsFor(choice.link);
    // A link that requires an extract skips the yes/no question. Key order is asked only when no
    // extract is used.
    bool useExtract = questions.extractRequired;
    if (!useExtract) {
      k_.NewLine();
      frame_.ShowMessage(kUseExtract);
      useExtract = frame_.AskYesNo();
    }
    if (useExtract) return ChooseExtract(choice);
    ExportRequest request;
    if (questions.keyOrderAsked) {
      k_.NewLine();
      frame_.ShowMessage(msg::kInKeyOrder);
      request.keyOrder = frame_.AskYesNo();
    }
    return Plan(choice, request);
  }

  // The source the answers give; false when the plan refuses them.
  bool Plan(Choice& choice, const ExportRequest& request) {
    // The plan decides from the link, the answers and the current definition together. An unfit
    // extract is explained on the screen, and the choice is then left as it was.
    ExportPlan plan = PlanExport(choice.link, request, frame_.common().definition);
    if (plan.refusal == PlanRefusal::kExtractUnfit) {
      UnfitExtract(plan.tableKeyField);
      return false;
    }
    choice.source = plan.choices.source;
    choice.extract = std::move(plan.choices.extract);
    choice.consolidationOffered = plan.consolidationOffered;
    return plan.ok();
  }

  bool ChooseExtract(Choice& choice) {
    frame_.NewScreen();
    k_.NewLine();
    const std::string pattern = dataDrive() + "*." + std::string(kExtractExtension);
    const PickResult picked = PickFile(frame_, pattern);
    if (picked.entry.empty() || frame_.IsEscape(picked.entry) ||
        picked.entry == frame_.common().noKeyMarker) {
      return false;
    }
    const std::string file = PickedFileName(pattern, picked.entry);
    // The header alone tells which database the extract belongs to, so a foreign extract is
    // refused before its contents are read and checked.
    const Result<ExtractHeader> header = ReadExtractHeader(frame_.dos(), file);
    if (!header) {
      Refuse(Damaged(header.problem()));
      return false;
    }
    if (!header.value().BelongsTo(frame_.common().databaseName)) {
      Bell(k_);
      Refuse(file + " " + frame_.GetMessage(msg::kOtherDatabase).first);
      return false;
    }
    const DateStyle style = DateStyleOf(frame_.common());
    Result<CheckedExtract> extract = ReadCheckedExtract(frame_.dos(), file, frame_.block(), style);
    if (extract && extract.value().outOfDate) {
      if (!OfferRemake(ExtractBaseName(file), extract.value().extract.header)) return false;
      // The file has been written anew, so it is read again. One that is still out of date returns
      // to the choice of a link; a failed read falls through to the refusal below, which serves
      // both reads.
      extract = ReadCheckedExtract(frame_.dos(), file, frame_.block(), style);
      if (extract && extract.value().outOfDate) return false;
    }
    if (!extract) {
      Refuse(Damaged(extract.problem()));
      return false;
    }
    ExportRequest request;
    // Points into the local result, which stays alive until Plan returns.
    request.extract = &extract.value().extract;
    return Plan(choice, request);
  }

  // The extract `name` is out of date: says so and offers to make it again
  // from its kept selection, or names the command that makes it. True when
  // it was made again.
  bool OfferRemake(const std::string& name, const ExtractHeader& header) {
    const CommonBlock& common = frame_.common();
    const DatabaseRef db(frame_.block());
    // Old keystrokes must not answer the question about making the extract again.
    k_.DiscardPendingInput();
    Bell(k_);
    k_.NewLine();
    k_.NewLine();
    const MessageParts outOfDate = frame_.GetMessage(kExtractOutOfDate);
    k_.ShowText(outOfDate.first + name + " " + outOfDate.second);
    k_.NewLine();
    // Without a kept selection the extract cannot be made again here, so the user gets the command
    // to run instead.
    if (!HasSelection(frame_.dos(), db, name)) {
      frame_.ShowMessage(kNoKeptSelection);
      k_.NewLine();
      k_.ShowText(
          ExtractCommandFor(header, common.definition, DatabaseShown(frame_.dos(), common), name));
      k_.NewLine();
      frame_.WaitSpace();
      return false;
    }
    frame_.ShowMessage(kMakeAgain);
    k_.NewLine();
    // Only the answer 1 makes the extract again; on another the old file stays as it is.
    if (frame_.WaitSpaceOrEsc() != 1) return false;
    const Result<ExtractMade> made = RemakeExtract(frame_.dos(), db, name, DateStyleOf(common));
    if (!made) {
      Refuse(Damaged(made.problem()));
      return false;
    }
    return true;
  }

  // The extract cannot give the rows of the table: it names the field the
  // extract must be sorted on.
  void UnfitExtract(int key) {
    k_.DiscardPendingInput();
    k_.SetCursor(kLinePrompt, 0);
    k_.ClearToEndOfLine();
    // A key of 0 or less stands for no field: the name stays empty and the field list is not
    // indexed.
    const std::string name =
        key > 0 ? frame_.common().definition.fields[static_cast<size_t>(key)].name : std::string();
    k_.ShowText(frame_.GetMessage(kConvertDrive).second + ":" + name);
    Bell(k_);
    k_.NewLine();
    frame_.WaitSpace();
  }

  // Step 4.
  void ChooseConsolidation(Choice& choice) {
    if (!choice.consolidationOffered) return;
    k_.NewLine();
    frame_.ShowMessage(kConsolidate);
    choice.consolidate = frame_.AskYesNo();
  }

  // Step 5: false when the user cancelled.
  bool ChooseOutput(Choice& choice) {
    k_.NewLine();
    k_.NewLine();
    frame_.ShowMessage(kOutputDrivePrompt);
    k_.NewLine();
    // The colon makes the value comparable with the data drive in otherDrive.
    choice.outputDrive = std::string(1, frame_.AskDrive()) + ":";
    for (;;) {
      k_.NewLine();
      frame_.ShowMessage(msg::kFileName);
      const std::string name = frame_.InputLine(kNameLength, 'F');
      // Escape is tested on the raw input, before trimming. A blank name is not a cancel: it asks
      // again.
      if (frame_.IsEscape(name)) return false;
      std::string trimmed(TrimRight(name));
      if (trimmed.empty()) continue;
      UpperCaseInPlace(trimmed);
      // Drive "B:" and the input "list" give "B:LIST." followed by the extension of the link's
      // format.
      choice.outputFile =
          choice.outputDrive + trimmed + "." + std::string(OutputExtension(choice.link.format));
      return true;
    }
  }

  RunTexts FetchTexts() {
    RunTexts t;
    const MessageParts working = frame_.GetMessage(msg::kWorking);
    t.working = working.first;
    // The second part of the working message holds the interrupt key; StopAsked uses its first
    // character.
    t.interruptKey = working.second;
    t.done = frame_.GetMessage(msg::kInterrupted).first;
    t.exists = frame_.GetMessage(msg::kAlreadyExists).first +
               frame_.GetMessage(msg::kWillBeReplaced).first;
    t.programDisk = frame_.GetMessage(msg::kProgramDisk).first;
    t.pause = frame_.GetMessage(msg::kPauseToWatch).first;
    t.waitAtEnd = frame_.GetMessage(msg::kWaitAtEnd).first;
    t.title = frame_.GetMessage(kProgressTitle).first;
    t.dateHeading = std::string(TrimRight(frame_.GetMessage(kDateHeadingMessage).first));
    t.current = frame_.GetMessage(kCurrentRecord).first;
    t.rows = frame_.GetMessage(kRowsWritten).first;
    t.masters = frame_.GetMessage(kMastersRead).first;
    t.details = frame_.GetMessage(kDetailsHeading).first;
    t.ofMaster = frame_.GetMessage(kDetailsOfMaster).first;
    t.inAll = frame_.GetMessage(kDetailsInAll).first;
    t.cutByUser = frame_.GetMessage(kCutByUser).first;
    t.cutAtLimit = frame_.GetMessage(kCutAtLimit).first;
    t.leftOut = frame_.GetMessage(kLeftOut).first;
    t.replaced = frame_.GetMessage(kReplaced).first;
    return t;
  }

  bool otherDrive(const Choice& choice) const { return choice.outputDrive != dataDrive(); }

  // Steps 6 to 8, then the end of the module. The message file stays closed
  // while the run needs nothing from it; a run-time error reopens it for
  // the error handler, which names the output drive of a full disk, and
  // ends the module.
  int Run(const Choice& choice) {
    const RunTexts texts = FetchTexts();
    frame_.CloseMessages();
    try {
      return RunWithTexts(choice, texts);
    } catch (const RunTimeError& error) {
      // The error may come from EndOfModule inside the try block, which has already loaded the
      // messages, hence the test.
      if (!frame_.messagesLoaded()) frame_.LoadMessages();
      ErrorHandler(frame_, error, choice.outputDrive);
      return EndOfModule(choice);
    }
  }

  int RunWithTexts(const Choice& choice, const RunTexts& texts) {
    if (otherDrive(choice)) {
      k_.ClearScreen();
      bool toggled = false;
      if (frame_.automaticRun()) {
        k_.ShowText(texts.pause);
        if (frame_.AskYesNo()) {
          k_.ToggleInputMode();
          // Remembered so that the input mode is switched back after the wait only if it was
          // switched here.
          toggled = true;
          Bell(k_);
        }
      }
      k_.PrinterOff();
      k_.NewLine();
      k_.ShowText(texts.programDisk);
      frame_.WaitSpace();
      if (toggled) k_.ToggleInputMode();
      k_.UnfreezeScreen();
    }
    // An unattended run has nobody to ask, so it goes on to the export even when the file exists.
    // Otherwise Esc counts as no, and a no leaves before the export has begun.
    if (!frame_.unattendedRun() && frame_.dos().Exists(choice.outputFile)) {
      k_.ClearScreen();
      k_.ShowText(choice.outputFile + " " + texts.exists);
      k_.NewLine();
      k_.ToggleInputMode();
      const bool replace = frame_.AskYesNo(EscAnswers::kNo);
      k_.ToggleInputMode();
      if (!replace) return EndOfModule(choice);
    }
    // Stays false in a run that is not automatic; that run still rings and waits at the end.
    bool pauseAtEnd = false;
    if (frame_.automaticRun()) {
      k_.ClearScreen();
      if (frame_.unattendedRun()) {
        frame_.ShowTitle();
        k_.NewLine();
        k_.ShowText(frame_.common().unattendedBanner);
        k_.FreezeScreen();
      }
      k_.NewLine();
      k_.ShowText(texts.waitAtEnd);
      pauseAtEnd = frame_.AskYesNo();
    }

    ExportChoices job;
    job.link = choice.link;
    job.source = choice.source;
    job.extract = choice.extract;
    job.consolidate = choice.consolidate;
    job.output = choice.outputFile;
    job.charset = frame_.context().exportCharset;
    job.dates.format = frame_.common().dateFormat;
    job.dates.monthNames = frame_.common().monthNames;
    job.dates.today = frame_.common().todayDate;
    job.dateHeading = texts.dateHeading;
    Progress progress(frame_, texts);
    progress.Show();
    const Result<ExportCounts> done = RunExport(frame_.dos(), frame_.block(), job, &progress);
    progress.ClearLine();
    // ClearLine left the cursor at the start of row 22, so the problem appears there and the
    // closing text goes one row below. The counts may be read only when the export succeeded.
    if (!done) k_.ShowText(done.problem());
    if (done) ShowCut(done.value(), texts);
    if (!frame_.automaticRun() || pauseAtEnd) Bell(k_);
    k_.SetCursor(kLinePrompt + 1, 15);
    k_.ShowText(texts.done);
    if (pauseAtEnd) k_.ToggleInputMode();
    frame_.WaitSpace();
    if (pauseAtEnd) k_.ToggleInputMode();
    return EndOfModule(choice);
  }

  // A file the interrupt key or the format's row limit cut short says so
  // above the last line, with the rows it holds and the records left out;
  // above that, the characters the character set had no place for.
  void ShowCut(const ExportCounts& counts, const RunTexts& texts) {
    // Trailing blanks are stripped so that one space stands before the number: "Rows  " and 12
    // give "Rows 12".
    const auto line = [&](int row, std::string text, int number) {
      while (!text.empty() && text.back() == ' ') text.pop_back();
      k_.SetCursor(row, 15);
      k_.ClearToEndOfLine();
      k_.ShowText(text + " " + std::to_string(number));
    };
    // Uses row 19, with rows 20 and 21 for the cut, so the counters down to row 18 stay readable.
    // A stop by the user takes precedence over the row limit.
    if (counts.replaced > 0) line(kLinePrompt - 3, texts.replaced, counts.replaced);
    if (counts.stopped) {
      line(kLinePrompt - 2, texts.cutByUser, counts.rows);
    } else if (counts.limitReached) {
      line(kLinePrompt - 2, texts.cutAtLimit, counts.rows);
      line(kLinePrompt - 1, texts.leftOut, counts.leftOut);
    }
  }

  // Step 10. The message file is opened again first: message 39 asks for
  // the program disk it lives on.
  int EndOfModule(const Choice& choice) {
    if (!frame_.messagesLoaded()) frame_.LoadMessages();
    // The disk is asked for only if the output went to a drive other than the data drive. This
    // holds after a cancelled file name too, since the drive is known by then.
    if (!choice.outputDrive.empty() && otherDrive(choice)) {
      k_.ClearScreen();
      k_.ToggleInputMode();
      frame_.ShowMessage(msg::kProgramDisk);
      frame_.WaitSpace();
      k_.ToggleInputMode();
      k_.UnfreezeScreen();
    }
    return TransferStep(frame_, TransferVariant::kFull);
  }

  ModuleFrame& frame_;
  Kernel& k_;
};

}  // namespace

const ModuleSpec kLinkModuleSpec{
    .moduleName = "LINK2",
    .programFile = "VKOLINK2.EXE",
    .pageBase = kPageBase,
    .transfer = TransferVariant::kFull,
    .errorForm = ErrorForm::kOlder,
};

int RunLink(ModuleFrame& frame) {
  // Lives until RunModule returns, so the work function can refer to it.
  LinkDialogue dialogue(frame);
  return RunModule(frame, {.work = [&] { return dialogue.Work(); },
                           .beforeExit =
                               [&] {
                                 frame.kernel().PrinterOff();
                                 // Run may have closed the message file, so it is loaded again if
                                 // needed before the exit.
                                 if (!frame.messagesLoaded()) frame.LoadMessages();
                               }});
}

}  // namespace vko::link
