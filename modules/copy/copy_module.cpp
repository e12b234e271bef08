/*
 * Drives one import from its first question to its closing transfer step. RunCopyModule hands
 * RunModule a CopyDialogue, whose Run calls ChooseSpec, Prepare, RunOnInput and End in that order.
 * Later steps rely on what earlier ones stored: the chosen specification's file name identifies a
 * stopped run, and the source drive decides whether the disk pauses appear. RunCopy does the
 * import itself and calls back into ScreenLog for log output, the interrupt check and the free
 * space.
 */
#include "modules/copy/copy_module.h"

#include <algorithm>
#include <memory>

#include "engine/definition.h"
#include "frame/date_entry.h"
#include "frame/file_picker.h"
#include "frame/program.h"
#include "frame/transfer.h"
#include "jobs/import/copy_job.h"
#include "modules/copy/copy_messages.h"
#include "platform/message_numbers.h"
#include "platform/run_time_error.h"
#include "values/format_number.h"
#include "values/text.h"
#include "values/value_codec.h"

namespace vko::copy {
using namespace importing;

using namespace copy_messages;

namespace {

// Takes the first part of a message without its trailing blanks, so callers can join it to other
// text with exactly the spacing they add.
std::string Words(ModuleFrame& frame, int number) {
  return std::string(TrimRight(frame.GetMessage(number).first));
}

CopyWords WordsOf(ModuleFrame& frame) {
  CopyWords w;
  w.master = Words(frame, msg::kMasterRecord);
  w.detail = Words(frame, msg::kDetailRecord);
  w.added = Words(frame, kAdded);
  w.updated = Words(frame, kUpdated);
  w.unchanged = Words(frame, kUnchanged);
  w.exists = Words(frame, msg::kAlreadyExists);
  w.notFound = Words(frame, msg::kNotFound);
  w.detailFileFull = Words(frame, kDetailFileFull);
  w.masterFileFull = Words(frame, kMasterFileFull);
  w.noKey = Words(frame, kNoKey);
  w.badDate = Words(frame, msg::kUnreadableDate);
  w.tooLarge = Words(frame, kTooLarge);
  w.badNumber = Words(frame, kNotANumber);
  w.inputRecord = Words(frame, kInputRecord);
  w.column = Words(frame, kColumn);
  w.notTaken = Words(frame, kNotTakenCount);
  w.diskFull = Words(frame, msg::kDiskFull);
  w.done = Words(frame, msg::kInterrupted);
  w.recordsRead = Words(frame, kRecordsRead);
  w.addedCount = Words(frame, kAddedCount);
  w.updatedCount = Words(frame, kUpdatedCount);
  return w;
}

// Compares working copies, so neither caller's name changes. Trailing blanks and case are ignored:
// "shop  " equals "SHOP", while a leading blank still makes a difference.
bool SameName(std::string_view a, std::string_view b) {
  std::string x(TrimRight(a)), y(TrimRight(b));
  UpperCaseInPlace(x);
  UpperCaseInPlace(y);
  return x == y;
}

// The log on the screen and, when asked for, on the printer; the interrupt
// key between records.
class ScreenLog : public CopyObserver {
 public:
  ScreenLog(ModuleFrame& frame, bool print)
      : frame_(frame),
        print_(print),
        words_(WordsOf(frame)),
        interruptKey_(frame.GetMessage(msg::kWorking).second) {
    // Interrupted upper-cases the typed key too, so both "s" and "S" match whichever case the
    // message holds.
    UpperCaseInPlace(interruptKey_);
  }

  void Log(const CopyLogLine& line) override {
    Line(RenderLogLine(line, words_, frame_.common().dataDrive));
  }

  // Sends the text once to the screen and, for a printed log, a second time with the printer on.
  // The printer goes off again after each line, so prompts that come between log lines, such as
  // the interrupt question, are shown with it off.
  void Line(const std::string& text) {
    Kernel& k = frame_.kernel();
    k.ShowText(text);
    k.NewLine();
    if (print_) {
      k.PrinterOn();
      k.ShowText(text);
      k.NewLine();
      k.PrinterOff();
    }
  }

  // Looks at the keyboard without waiting for a key; any key but the interrupt key is taken and
  // ignored. On the interrupt key the run halts at a question, where Esc (result 0) stops the
  // import and the space bar goes on. The input mode is toggled on entry and must be toggled back
  // on every path, so there is a single return at the end.
  bool Interrupted() override {
    Kernel& k = frame_.kernel();
    k.ToggleInputMode();
    std::string key;
    k.PollKey(key);
    bool stop = false;
    if (!key.empty()) {
      UpperCaseInPlace(key);
      if (key == interruptKey_) {
        frame_.ClearPromptArea();
        stop = frame_.WaitSpaceOrEsc() == 0;
        frame_.ClearPromptArea();
      }
    }
    k.ToggleInputMode();
    return stop;
  }

  // Measures the data drive, where the database grows, even when the input lies on another drive.
  int FreeSpace() override { return frame_.kernel().FreeSpace(frame_.common().dataDrive); }

  const CopyWords& words() const { return words_; }

 private:
  ModuleFrame& frame_;
  bool print_;
  CopyWords words_;
  std::string interruptKey_;
};

class CopyDialogue {
 public:
  explicit CopyDialogue(ModuleFrame& frame)
      : frame_(frame), k_(frame.kernel()), common_(frame.block()) {}

  int Run() {
    frame_.SetTitle(Words(frame_, kTitle));
    frame_.SetHelp(kHelp);
    std::optional<CopySpec> spec = ChooseSpec();
    // Leaving before Prepare goes straight to the transfer step instead of through End, because no
    // disk has been asked for yet and none has to be put back.
    if (!spec) return TransferStep(frame_, TransferVariant::kFull);
    // Options.
    frame_.ClearPromptArea();
    frame_.ShowMessage(kPrintLog);
    const bool print = frame_.AskYesNo();
    frame_.ClearPromptArea();
    frame_.ShowMessage(kInputDrive);
    const std::optional<char> drive = frame_.AskDriveOrEscape(common_.dataDrive[0]);
    if (!drive) return TransferStep(frame_, TransferVariant::kFull);
    // The colon gives the letter the same form as the data drive, so OtherDrive can compare the
    // two as plain strings and file patterns can be appended to it.
    sourceDrive_ = std::string(1, *drive) + ":";
    Prepare();
    RunOnInput(*spec, print);
    return End();
  }

 private:
  // The specification, checked; nullopt when the user leaves.
  std::optional<CopySpec> ChooseSpec() {
    // Repeats until a specification passes or the user leaves; a refused one shows its reason and
    // leads back to the picker.
    for (;;) {
      frame_.NewScreen();
      frame_.NewLines(2);
      frame_.ShowMessage(kWhichSpec);
      k_.NewLine();
      const std::string pattern = common_.dataDrive + "*.CPY";
      const PickResult picked = PickFile(frame_, pattern);
      if (frame_.IsEscape(picked.entry) || picked.entry == common_.noKeyMarker) return std::nullopt;
      specFile_ = PickedFileName(pattern, picked.entry);
      // A failed load skips the name test, as there is no name to compare, and reaches the refusal
      // below with its own problem text.
      Result<CopySpec> read = LoadCopySpec(frame_.dos(), specFile_);
      if (read && !SameName(read.value().databaseName, common_.databaseName)) {
        k_.NewLine();
        k_.ShowText(read.value().databaseName + " ");
        frame_.ShowMessage(msg::kOtherDatabase);
        k_.NewLine();
        frame_.WaitSpace();
        k_.DiscardPendingInput();
        continue;
      }
      // Load problems and misfits with the definition become one Status, so both are reported in
      // the same way.
      Status checked =
          read ? CheckCopySpec(read.value(), common_.definition) : Status(Problem{read.problem()});
      if (checked) return read.value();
      k_.NewLine();
      frame_.ShowMessage(kSpecRefused);
      k_.NewLine();
      k_.ShowText(checked.problem());
      k_.NewLine();
      frame_.WaitSpace();
      k_.DiscardPendingInput();
    }
  }

  bool OtherDrive() const { return sourceDrive_ != common_.dataDrive; }

  // The input on another drive: a pause to put its disk in place.
  void Prepare() {
    if (!OtherDrive()) return;
    k_.ClearScreen();
    frame_.ShowTitle();
    if (frame_.automaticRun()) {
      frame_.ClearPromptArea();
      frame_.ShowMessage(msg::kPauseToWatch);
      pausedToWatch_ = frame_.AskYesNo();
    }
    WaitForDisk();
    if (frame_.unattendedRun()) {
      k_.ClearScreen();
      frame_.ShowTitle();
      frame_.ShowUnattendedBanner();
    }
    k_.UnfreezeScreen();
  }

  // Serves both the pause before the input is read and the one after it. When the user asked to
  // watch, the input mode is toggled around the wait and the bell sounds first; the second toggle
  // must match the first.
  void WaitForDisk() {
    if (pausedToWatch_) {
      k_.ToggleInputMode();
      k_.ShowText("\a");
    }
    k_.PrinterOff();
    frame_.ClearPromptArea();
    frame_.ShowMessage(msg::kProgramDisk);
    frame_.WaitSpace();
    if (pausedToWatch_) k_.ToggleInputMode();
  }

  void RunOnInput(const CopySpec& spec, bool print) {
    frame_.NewScreen();
    frame_.NewLines(2);
    frame_.ShowMessage(kWhichInput);
    k_.NewLine();
    const std::string pattern = sourceDrive_ + (spec.format == 5 ? "*.DIF" : "*.MRG");
    const PickResult picked = PickFile(frame_, pattern);
    if (frame_.IsEscape(picked.entry) || picked.entry == common_.noKeyMarker) return;
    const std::string input = PickedFileName(pattern, picked.entry);
    if (frame_.automaticRun()) {
      frame_.ClearPromptArea();
      frame_.ShowMessage(msg::kWaitAtEnd);
      pauseAtEnd_ = frame_.AskYesNo();
    }
    // The count is checked before RunCopy is called, so a mismatch leaves the database untouched.
    // A first line "A1,Anna,10" against five columns gives found 3, expected 5, and the run ends
    // here.
    if (spec.format == 1) {
      const int expected = static_cast<int>(spec.columns.size());
      const int found = CountFirstLineItems(*frame_.dos().OpenInput(input), expected);
      if (found != expected) {
        frame_.ClearPromptArea();
        const MessageParts& m = frame_.GetMessage(kWrongItemCount);
        // The byte C0 in the second part marks where the expected count goes. Without it, split
        // becomes the length of the text: all of it is shown before the number, and the clamped
        // second substr yields nothing instead of throwing.
        const size_t split = std::min(m.second.find('\xC0'), m.second.size());
        k_.ShowText(m.first + std::to_string(found) + " " + m.second.substr(0, split) + " " +
                    std::to_string(expected) + " " +
                    m.second.substr(std::min(split + 1, m.second.size())));
        k_.NewLine();
        frame_.WaitSpace();
        return;
      }
    }
    const CopyProgress progress = AskHowToGoOn(input);
    k_.PrinterOff();
    frame_.NewScreen();
    frame_.NewLines(2);
    frame_.ShowMessage(msg::kWorking);
    k_.NewLine();
    ScreenLog log(frame_, print);
    // An input in another character set than the database's (the exports
    // write UTF-8, DIF in WINDOWS-1252) is read in its own set and said so.
    const std::string charset = spec.format == 0 ? "PC" : InputCharsetOf(frame_.dos(), input);
    const MessageParts& readIn = frame_.GetMessage(kReadInCharset);
    if (charset != "PC") log.Line(std::string(TrimRight(readIn.first)) + " " + charset);
    // Shared with the opened input, which counts replaced characters as it is read; the total is
    // therefore looked at only after RunCopy has returned.
    const auto replaced = std::make_shared<int>(0);
    const std::unique_ptr<CopyInput> in =
        OpenCopyInput(frame_.dos(), input, spec, charset, replaced);
    const Result<CopyOutcome> outcome =
        RunCopy(frame_.dos(), common_, spec, *in, DateStyleOf(common_), log, progress);
    // A refused run has two explanations: the definition file carries the modified mark of a
    // database not closed properly, or else another program is holding the database.
    if (!outcome) {
      frame_.ClearPromptArea();
      frame_.ShowMessage(DefinitionFileSaysModified(frame_.dos(), common_) ? msg::kMarkedInUse
                                                                           : kInUseElsewhere);
      k_.NewLine();
      frame_.WaitSpace();
      return;
    }
    for (const std::string& line : RenderCounts(outcome.value().counts, log.words()))
      log.Line(line);
    if (*replaced > 0) {
      log.Line(std::string(TrimRight(readIn.second)) + " " + std::to_string(*replaced));
    }
    // An attended run always waits here so the counts can be read; an unattended one waits only if
    // the user asked for it earlier.
    if (!frame_.unattendedRun() || pauseAtEnd_) {
      k_.ToggleInputMode();
      k_.ShowText("\a");
      frame_.WaitSpace();
      k_.ToggleInputMode();
    }
  }

  // The input as the journal knows it; after a run of this specification on
  // it that stopped, the user says whether to go on after its last whole
  // record or to read it all again.
  CopyProgress AskHowToGoOn(const std::string& input) {
    CopyProgress progress;
    Dos& dos = frame_.dos();
    progress.input.name = input;
    try {
      progress.input.size = dos.OpenExistingRecords(input, 1)->Size();
      progress.input.time = dos.ModifiedTime(input);
    } catch (const RunTimeError&) {
      return progress;  // an input that cannot be told again (a link): no going on
    }
    // Reduces the file name to the bare specification name: "B:NEW.CPY" becomes "NEW.CPY", then
    // "NEW". The same specification is thus recognised under another drive letter.
    const size_t colon = specFile_.find(':');
    progress.input.spec = specFile_.substr(colon == std::string::npos ? 0 : colon + 1);
    progress.input.spec = progress.input.spec.substr(0, progress.input.spec.find('.'));
    const ImportProgress stopped = ReadImportProgress(dos, DatabaseRef(common_).Base());
    // Without a matching stopped run, the result still identifies the input but has no resume
    // point, so reading starts at the first record.
    if (!stopped.present || !stopped.input.SameAs(progress.input)) return progress;
    frame_.ClearPromptArea();
    frame_.ShowMessage(kGoOnAfter);
    k_.ShowText(std::string(Trim(NumberText(stopped.committed, 0))) + ". ");
    k_.ShowText(TrimRight(frame_.GetMessage(kGoOnAfter).second));
    k_.NewLine();
    // Yes after record 1 of three reads just records 2 and 3. No reads all three again, and
    // columns that add to a field count twice: an amount of 10 already stored, followed by 10 and
    // 5, ends as 25.
    if (frame_.AskYesNo()) progress.resumeAfter = stopped.committed;
    return progress;
  }

  // Runs even when RunOnInput gave up early, since the disk may have been changed by then.
  int End() {
    if (OtherDrive()) {
      WaitForDisk();
      k_.UnfreezeScreen();
    }
    return TransferStep(frame_, TransferVariant::kFull);
  }

  ModuleFrame& frame_;
  Kernel& k_;
  CommonBlock& common_;
  std::string sourceDrive_;
  std::string specFile_;
  bool pausedToWatch_ = false;
  bool pauseAtEnd_ = false;
};

}  // namespace

const ModuleSpec kCopyModuleSpec{
    .moduleName = "COPY2",
    .programFile = "VKOCOPY2.EXE",
    .pageBase = kPageBase,
    .transfer = TransferVariant::kFull,
    .restarts = true,
};

int RunCopyModule(ModuleFrame& frame) {
  // Switches the printer off on leaving, in case a log line was cut short between PrinterOn and
  // PrinterOff.
  return RunModule(frame, {.work = [&] { return CopyDialogue(frame).Run(); },
                           .beforeExit = [&] { frame.kernel().PrinterOff(); }});
}

}  // namespace vko::copy
