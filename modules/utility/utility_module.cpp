#include "modules/utility/utility_module.h"

#include <array>
#include <cmath>
#include <memory>
#include <optional>

#include "engine/definition.h"
#include "engine/repair/import_journal.h"
#include "frame/file_picker.h"
#include "frame/password.h"
#include "frame/program.h"
#include "frame/transfer.h"
#include "modules/utility/test_page.h"
#include "modules/utility/utility_messages.h"
#include "platform/message_numbers.h"
#include "values/number_text.h"

namespace vko::utility {
namespace {

using namespace utility_messages;

constexpr std::string_view kMenuLetters = "ABCDEFG";
constexpr std::array<std::string_view, 12> kKinds = {"EXT", "CEL", "LAB", "REP", "LTR", "BRW",
                                                     "PRC", "TBL", "MSK", "LNK", "CPY", "USE"};

class Utility {
 public:
  explicit Utility(ModuleFrame& frame)
      : ctx_(frame.context()),
        frame_(frame),
        arrivedName_(ctx_.common.databaseName),
        arrivedDrive_(ctx_.common.dataDrive),
        arrivedDefinition_(ctx_.common.definition) {}

  // The menu loop, then the way out.
  int Work();
  // Gives back the database and drive found on arrival (unless E deleted
  // that database) and returns to the menu program.
  int Leave();
  // Releases the database held, when the module must end at a key wait.
  void Close() { lock_.reset(); }

 private:
  // Each action returns false when the module is to end.
  bool ListPrograms();
  bool ListKind();
  bool ListDatabases();
  bool DeleteWorkFile();
  bool DeleteDatabase();
  bool Password();
  bool TestPage();

  int MainMenu();
  int KindMenu();  // 1..12, 0 for Esc
  // False when the user went back with Esc.
  bool DrivePrompt(char defaultLetter, int question = msg::kDatabaseDrive);
  enum class Read { Ok, Refused, EndProgram };
  // Reads the definition of the database chosen; Refused when another
  // program has it open, EndProgram when it is marked in use.
  Read ReadChosenDefinition();
  bool IsArrivedDatabase() const {
    return !arrivedName_.empty() && ctx_.common.databaseName == arrivedName_ &&
           ctx_.common.dataDrive == arrivedDrive_;
  }
  // Passed, GaveUp (Esc: the action ends) or Refused (the third wrong
  // password: the program ends).
  enum class Checked { Passed, GaveUp, Refused };
  Checked CheckPassword(bool offerChange);
  void ClearDatabase();
  std::string Pattern(std::string_view tail) const {
    return ctx_.common.dataDrive + std::string(tail);
  }

  ModuleContext& ctx_;
  ModuleFrame& frame_;
  std::string title_, heading_, question_;
  std::string arrivedName_, arrivedDrive_;
  DatabaseDefinition arrivedDefinition_;
  bool deletedArrived_ = false;     // E deleted the database current on arrival
  std::unique_ptr<FileLock> lock_;  // held from reading a definition until done with it
};

int Utility::Work() {
  heading_ = frame_.GetMessage(msg::kChooseOne).first;
  question_ = frame_.GetMessage(msg::kYourChoice).first + frame_.GetMessage(msg::kSpaceBar).second;
  title_ = frame_.GetMessage(kTitle).first;
  for (;;) {
    bool goOn = true;
    switch (MainMenu()) {
      case 0: goOn = false; break;
      case 1: goOn = ListPrograms(); break;
      case 2: goOn = ListKind(); break;
      case 3: goOn = ListDatabases(); break;
      case 4: goOn = DeleteWorkFile(); break;
      case 5: goOn = DeleteDatabase(); break;
      case 6: goOn = Password(); break;
      case 7: goOn = TestPage(); break;
      default: break;
    }
    if (!goOn) break;
  }
  return Leave();
}

int Utility::Leave() {
  lock_.reset();
  CommonBlock& common = ctx_.common;
  // Within the module E and F leave no database chosen; the menu gets back
  // the one it had, which E or F on another database did not touch.
  common.dataDrive = arrivedDrive_;
  common.definition = arrivedDefinition_;
  common.databaseName = deletedArrived_ ? std::string() : arrivedName_;
  return TransferStep(frame_, TransferVariant::kShort);
}

int Utility::MainMenu() {
  frame_.NewScreen(title_);
  frame_.NewLines(2);
  frame_.kernel().ShowText(heading_);
  frame_.NewLines(2);
  for (int n = kMenuFirst; n <= kMenuLast; ++n) {
    frame_.ShowMessage(n);
    frame_.NewLines(1);
  }
  frame_.ShowMessage(kMenuTestPage);
  frame_.NewLines(2);
  frame_.kernel().ShowText(question_);
  frame_.SetHelp(kHelpMenu);
  const int choice = frame_.WaitEscOrLetters(kMenuLetters);
  frame_.SetHelp(0);
  return choice;
}

int Utility::KindMenu() {
  frame_.NewScreen(title_);
  frame_.NewLines(2);
  frame_.kernel().ShowText(heading_);
  frame_.NewLines(2);
  for (int n = kKindFirst; n <= kKindLast; ++n) {
    frame_.ShowMessage(n);
    frame_.NewLines(1);
  }
  frame_.NewLines(1);
  frame_.kernel().ShowText(question_);
  const std::string letters = frame_.GetMessage(kKindLast).second.substr(0, kKinds.size());
  frame_.SetHelp(kHelpKinds);
  const int choice = frame_.WaitEscOrLetters(letters);
  frame_.SetHelp(0);
  return choice;
}

bool Utility::DrivePrompt(char defaultLetter, int question) {
  frame_.NewScreen(title_);
  frame_.NewLines(2);
  frame_.ShowMessage(question);
  const std::optional<char> letter = frame_.AskDriveOrEscape(defaultLetter);
  if (!letter) return false;
  ctx_.common.dataDrive = std::string(1, *letter) + ":";
  return true;
}

char DefaultLetter(const std::string& drive) { return drive.empty() ? 'B' : drive[0]; }

bool Utility::ListPrograms() {
  // The program files lie on the program drive, which Enter chooses.
  if (!DrivePrompt(DefaultLetter(ctx_.common.programDrive), kProgramDriveQuestion)) return true;
  frame_.NewScreen(title_);
  if (ListFilesOnly(frame_, Pattern("*.EXE")).listed > 0) frame_.WaitSpace();
  return true;
}

bool Utility::ListKind() {
  for (;;) {
    const int kind = KindMenu();
    if (kind == 0) return true;
    if (!DrivePrompt(DefaultLetter(ctx_.common.defaultDrive))) continue;
    frame_.NewScreen(title_);
    const std::string pattern = Pattern("*." + std::string(kKinds[static_cast<size_t>(kind - 1)]));
    if (ListFilesOnly(frame_, pattern).listed > 0) frame_.WaitSpace();
  }
}

bool Utility::ListDatabases() {
  Kernel& k = ctx_.kernel;
  if (!DrivePrompt(DefaultLetter(ctx_.common.defaultDrive))) return true;
  frame_.NewScreen(title_);
  frame_.ShowMessage(kDefinitionHeading);
  ListFilesOnly(frame_, Pattern("*.DEF"));
  frame_.ShowMessage(msg::kDatabases);
  ListFilesOnly(frame_, Pattern("*.DA0"));
  // The two lists stay on the screen until the user goes on.
  if (frame_.WaitSpaceOrEsc() == 0) return true;
  frame_.NewScreen(title_);
  for (int n = 1; n <= kMaxDetailFiles; ++n) {
    if (n == 3 || n == 6) {
      frame_.NewLines(1);
      if (frame_.WaitSpaceOrEsc() == 0) return true;
      frame_.NewScreen(title_);
    }
    frame_.NewLines(1);
    k.HighlightOn();
    k.ShowText(frame_.GetMessage(kDetailFilesHeading).first + std::to_string(n) + ":");
    k.HighlightOff();
    frame_.NewLines(1);
    if (k.ListFiles(Pattern("*.DA" + std::to_string(n))) == 0) frame_.ShowMessage(msg::kNoFiles);
    frame_.NewLines(1);
  }
  frame_.NewLines(1);
  frame_.WaitSpace();
  return true;
}

bool Utility::DeleteWorkFile() {
  const int kind = KindMenu();
  if (kind == 0) return true;
  if (!DrivePrompt(DefaultLetter(ctx_.common.defaultDrive))) return true;
  frame_.NewScreen(title_);
  const std::string pattern = Pattern("*." + std::string(kKinds[static_cast<size_t>(kind - 1)]));
  const PickResult picked = PickFile(frame_, pattern);
  if (frame_.IsEscape(picked.entry) || picked.entry == ctx_.common.noKeyMarker) return true;
  // The picker took only a name that names one existing file, so this
  // deletes exactly one file.
  std::string name = PickedFileName(pattern, picked.entry);
  UpperCaseInPlace(name);  // shown as the listing shows it
  frame_.ShowMessage(kDeleted);
  frame_.kernel().ShowText(name);
  ctx_.dos.Delete(name);
  frame_.NewLines(2);
  frame_.WaitSpace();
  return true;
}

Utility::Read Utility::ReadChosenDefinition() {
  frame_.ClearPromptArea();
  frame_.ShowMessage(msg::kDrive);  // the first part alone, while the definition is read
  const DefinitionStatus status = ReadDefinition(ctx_.dos, ctx_.common, &lock_);
  frame_.ClearPromptArea();
  if (status == DefinitionStatus::Ok) return Read::Ok;
  // Marked in use (changed and never closed) or held open by another
  // program: each has its own words. Only the first ends the program; the
  // other program may be done in a moment. The message and the wait share
  // the two rows of the prompt area, so nothing scrolls: the wait goes to the
  // second row unless the message needs it.
  const int message = status == DefinitionStatus::InUse ? kOpenElsewhere : msg::kMarkedInUse;
  frame_.ShowMessage(message);
  if (static_cast<int>(frame_.GetMessage(message).first.size()) < ctx_.kernel.screenColumns()) {
    frame_.NewLines(1);
  }
  frame_.WaitSpace();
  lock_.reset();
  ctx_.common.databaseName.clear();
  ctx_.common.definition = arrivedDefinition_;
  return status == DefinitionStatus::InUse ? Read::Refused : Read::EndProgram;
}

void Utility::ClearDatabase() {
  ctx_.common.databaseName.clear();
  ctx_.common.dataDrive.clear();
  lock_.reset();
}

Utility::Checked Utility::CheckPassword(bool offerChange) {
  DatabaseDefinition& def = ctx_.common.definition;
  if (def.password != kNoPassword) {
    switch (AskPassword(frame_, def.password, {.entry = kPasswordEntry, .wrong = kWrongPassword})) {
      case PasswordAnswer::Given: break;
      case PasswordAnswer::GaveUp:
        // Given up: no failure, and the action ends.
        lock_.reset();
        ctx_.common.databaseName.clear();
        ctx_.common.definition = arrivedDefinition_;
        return Checked::GaveUp;
      case PasswordAnswer::Refused:
        lock_.reset();
        // The protected definition must not stay in the common block.
        ctx_.common.definition = arrivedDefinition_;
        ShowPasswordRefused(frame_, RefusalWait::SameLine);
        return Checked::Refused;
    }
  }
  if (!offerChange) return Checked::Passed;
  frame_.ClearPromptArea();
  frame_.ShowMessage(kSetPassword);
  if (frame_.AskYesNo(EscAnswers::kNo)) {
    // Typed twice, as the keys cannot be seen: a slip would lock the user
    // out. Esc instead of either keeps the old password.
    std::optional<std::string> password;
    for (const int question : {kPasswordEntry, kPasswordAgain}) {
      frame_.ClearPromptArea();
      frame_.ShowMessage(question);
      frame_.kernel().ShowText(frame_.GetMessage(msg::kSpaceBar).second);
      std::optional<std::string> typed = ReadPassword(ctx_.kernel, ctx_.common.escapeMarker);
      if (!typed) {
        password.reset();
        break;
      }
      if (!password) {
        password = std::move(typed);
      } else if (*typed != *password) {
        password.reset();
        frame_.ClearPromptArea();
        frame_.ShowMessage(kPasswordsDiffer);
        frame_.NewLines(1);
        frame_.WaitSpace();
      }
    }
    if (password) {
      frame_.ClearPromptArea();
      frame_.ShowMessage(kPasswordSet);
      frame_.WaitSpace();
      frame_.ClearPromptArea();
      frame_.ShowMessage(msg::kSavingDefinition);
      def.password = std::move(*password);
      WriteDefinition(ctx_.dos, ctx_.common);
      if (IsArrivedDatabase()) arrivedDefinition_.password = def.password;
    }
  }
  ClearDatabase();
  return Checked::Passed;
}

bool Utility::DeleteDatabase() {
  Kernel& k = ctx_.kernel;
  CommonBlock& common = ctx_.common;
  if (!DrivePrompt(DefaultLetter(common.defaultDrive))) return true;
  for (;;) {
    frame_.NewScreen(title_);
    frame_.ShowMessage(msg::kDatabases);
    const PickResult picked = PickFile(frame_, Pattern("*.DA0"));
    if (frame_.IsEscape(picked.entry) || picked.entry == common.noKeyMarker) return true;
    std::string name = picked.entry;
    UpperCaseInPlace(name);
    common.databaseName = name;
    if (!ctx_.dos.Exists(DatabaseRef(common).File(kDefinitionExtension))) {
      // What is left of a database whose definition file is gone: there is
      // no password to ask for, and no program can open it (nor lock it).
      frame_.ClearPromptArea();
      frame_.ShowMessage(kNoDefinition);
    } else {
      const Read read = ReadChosenDefinition();
      if (read == Read::Refused) continue;
      if (read == Read::EndProgram) return false;
      const Checked checked = CheckPassword(false);
      if (checked == Checked::GaveUp) continue;
      if (checked == Checked::Refused) return false;
    }
    frame_.NewLines(1);
    frame_.ShowMessage(kDeleteDatabase);
    if (!frame_.AskYesNo(EscAnswers::kNo)) {
      // Declined: nothing was deleted, so the current database stays what
      // it was on arrival.
      common.databaseName.clear();
      common.definition = arrivedDefinition_;
      lock_.reset();
      continue;
    }
    frame_.NewScreen(title_);
    std::vector<std::string> extensions;
    for (int n = kMaxDetailFiles; n >= 1; --n) extensions.push_back(DetailExtension(n));
    extensions.emplace_back(kMasterExtension);
    extensions.emplace_back(kIndexExtension);
    extensions.emplace_back(kDefinitionExtension);
    for (const std::string& extension : extensions) {
      const std::string file = DatabaseRef(common).File(extension);
      if (k.FileExists(file)) {
        ctx_.dos.Delete(file);
        frame_.ShowMessage(kDeleted);
      } else {
        frame_.ShowMessage(msg::kNotThere);
      }
      frame_.kernel().ShowText(file);
      frame_.NewLines(1);
    }
    // The journal of an import that stopped belongs to the files just gone.
    const std::string journal = DatabaseRef(common).File(kImportJournalExtension);
    if (k.FileExists(journal)) ctx_.dos.Delete(journal);
    lock_.reset();
    frame_.WaitSpace();
    if (IsArrivedDatabase()) deletedArrived_ = true;
    ClearDatabase();
    return true;
  }
}

bool Utility::Password() {
  if (!DrivePrompt(DefaultLetter(ctx_.common.defaultDrive))) return true;
  frame_.NewScreen(title_);
  frame_.ShowMessage(msg::kDatabases);
  frame_.NewLines(1);
  const PickResult picked = PickFile(frame_, Pattern("*.DA0"));
  if (frame_.IsEscape(picked.entry) || picked.entry == ctx_.common.noKeyMarker) return true;
  std::string name = picked.entry;
  UpperCaseInPlace(name);
  ctx_.common.databaseName = name;
  const Read read = ReadChosenDefinition();
  if (read != Read::Ok) return read == Read::Refused;
  // Writing the definition back would turn what was read from a damaged
  // file into a whole one, over the bytes a repair would need.
  if (const Status usable = CheckDefinition(ctx_.common.definition); !usable) {
    lock_.reset();
    ctx_.common.databaseName.clear();
    ctx_.common.definition = arrivedDefinition_;
    frame_.NewLines(2);
    frame_.ShowMessage(kDamagedDefinition);
    frame_.NewLines(1);
    frame_.kernel().ShowText("  " + name + ": " + usable.problem());
    frame_.NewLines(2);
    frame_.WaitSpace();
    return true;
  }
  return CheckPassword(true) != Checked::Refused;
}

// A whole number typed in, or -1.
int WholeNumber(std::string_view entry) {
  const double value = TextToNumber(entry);
  if (!(value >= 0 && value <= 32767) || value != std::floor(value)) return -1;
  return static_cast<int>(value);
}

bool Utility::TestPage() {
  Kernel& k = ctx_.kernel;
  frame_.NewScreen(frame_.GetMessage(kTestPageTitle).first);
  int lines = 0;
  for (;;) {
    frame_.ClearPromptArea();
    frame_.ShowMessage(kLineCount);
    const std::string entry = frame_.InputLine(4, '0');
    if (frame_.IsEscape(entry)) return true;
    lines = WholeNumber(entry);
    if (lines >= kTestPageFewest && lines <= kTestPageMost) break;
  }
  frame_.ClearPromptArea();
  frame_.ShowMessage(msg::kReadyToPrint);
  frame_.NewLines(1);  // the wait gets the second row: both would not fit one
  if (frame_.WaitSpaceOrEsc() == 0) return true;
  k.PrinterOn();
  frame_.ShowMessage(kTestPageHeading);
  frame_.NewLines(2);
  for (int c = lines; c >= 1; --c) {
    frame_.kernel().ShowText(TestPageLine(c, k.screenColumns()));
    frame_.NewLines(1);
  }
  k.PrinterOff();
  // The page is a print job of its own, handed to the printer now.
  k.EndPrintJob();
  return true;
}

}  // namespace

const ModuleSpec kUtilitySpec{
    .moduleName = "UTIL",
    .programFile = "VKOUTIL.EXE",
    .pageBase = kPageBase,
    .transfer = TransferVariant::kShort,
    .restarts = true,
};

int RunUtility(ModuleFrame& frame) {
  Utility utility(frame);
  ModuleHooks hooks;
  hooks.work = [&] { return utility.Work(); };
  hooks.exitPath = [&] { return utility.Leave(); };
  hooks.close = [&] {  // a key wait is a safe point: nothing is half done
    utility.Close();
    return true;
  };
  return RunModule(frame, hooks);
}

}  // namespace vko::utility
