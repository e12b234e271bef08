#include "menu/menu.h"

#include <array>
#include <optional>

#include "engine/definition.h"
#include "engine/repair/recover_database.h"
#include "engine/repair/structure_swap.h"
#include "frame/error_handler.h"
#include "frame/file_picker.h"
#include "frame/password.h"
#include "menu/menu_messages.h"
#include "menu/menu_setup.h"
#include "menu/new_database.h"
#include "platform/message_numbers.h"
#include "values/text.h"
#include "values/value_codec.h"

namespace vko {
namespace {

using namespace menu_messages;

// In the order of the letters of message 1004's second part.
constexpr std::array<MenuItem, 11> kItems = {{
    {"VKOQUICK.EXE", true},
    {"VKOBRWSE.EXE", true},
    {"VKOLINK2.EXE", true},
    {"VKOCOPY2.EXE", true},
    {"VKODEF.EXE", true},
    {"VKODUMP.EXE", true},
    {"VKOUTIL.EXE", false},
    {"VKOINX.EXE", true},
    {nullptr, false},  // choose a database
    {nullptr, false},  // recover
    {nullptr, false},  // a new database
}};
constexpr size_t kChooseItem = 8;
constexpr size_t kRecoverItem = 9;
constexpr size_t kCreateItem = 10;

void Pause(ModuleFrame& frame) {
  frame.kernel().NewLine();
  frame.kernel().NewLine();
  frame.WaitSpace();
}

void Say(ModuleFrame& frame, int message, std::string_view after = {}) {
  frame.kernel().NewLine();
  frame.ShowMessage(message);
  frame.kernel().ShowText(after);
}

// A word about the choice just made, in the prompt area under the menu, so
// that the menu stays on the screen instead of scrolling away.
void SayUnderMenu(ModuleFrame& frame, int message, std::string_view after = {}) {
  frame.ClearPromptArea();
  frame.ShowMessage(message);
  frame.kernel().ShowText(after);
  frame.kernel().NewLine();
  frame.WaitSpace();
}

void ShowHeader(ModuleFrame& frame) {
  Kernel& k = frame.kernel();
  const CommonBlock& c = frame.common();
  k.ClearScreen();
  frame.ShowTitle(TrimRight(frame.GetMessage(kTitle).first));
  k.NewLine();
  frame.ShowMessage(kDataDrive);
  k.ShowText(c.dataDrive + "   ");
  if (c.databaseName.empty() && !c.menuState.empty()) {
    // Refused as marked in use: named, with the way to repair it.
    k.HighlightOn();
    k.ShowText(c.menuState);
    k.HighlightOff();
    k.ShowText("  ");
    frame.ShowMessage(kMarkedInUse);
  } else if (c.databaseName.empty()) {
    frame.ShowMessage(kNoDatabase);
  } else {
    k.HighlightOn();
    k.ShowText(c.databaseName);
    k.HighlightOff();
    k.ShowText("  " + std::string(TrimRight(c.definition.databaseTitle)));
    k.NewLine();
    frame.ShowMessage(kMasterRecords);
    k.ShowText(std::to_string(c.definition.masterCount));
  }
  k.NewLine();
}

// A newcomer's first choice finds an empty data drive: where it is, and the
// commands that put a database there.
void ExplainNoDatabase(ModuleFrame& frame) {
  Kernel& k = frame.kernel();
  std::string directory = frame.dos().DirectoryOf(frame.common().dataDrive);
  frame.ShowMessage(kNoDatabaseHere);
  k.ShowText(directory.empty() ? frame.common().dataDrive : directory);
  if (directory.empty()) directory = "DIRECTORY";
  k.NewLine();
  k.NewLine();
  frame.ShowMessage(kMakeDemo);
  k.NewLine();
  k.ShowText("    vkotool demo " + directory);
  k.NewLine();
  frame.ShowMessage(kMakeOwn);
  k.NewLine();
  k.ShowText("    vkotool create DESCRIPTION " + directory);
  Pause(frame);
}

void ChooseDatabase(ModuleFrame& frame) {
  CommonBlock& c = frame.block();
  Kernel& k = frame.kernel();
  k.ClearScreen();
  frame.ShowTitle(TrimRight(frame.GetMessage(kTitle).first));
  k.NewLine();
  k.NewLine();
  frame.ShowMessage(msg::kDatabaseDrive);
  // Esc is a way back to the menu: the menu offers the drive first, and a
  // person may well not mean to change it at all.
  const std::optional<char> drive =
      frame.AskDriveOrEscape(c.defaultDrive.empty() ? 'A' : c.defaultDrive[0]);
  if (!drive) return;
  c.dataDrive = std::string(1, *drive) + ":";
  k.ShowText(c.dataDrive);
  k.NewLine();
  if (frame.dos().List(c.dataDrive + "*.DEF").empty()) {
    ExplainNoDatabase(frame);
    return;
  }
  frame.ShowMessage(kChooseDatabase);
  const PickResult picked = PickFile(frame, c.dataDrive + "*.DEF");
  if (picked.entry == c.escapeMarker || picked.entry == c.noKeyMarker) return;
  std::string name = picked.entry;
  UpperCaseInPlace(name);
  ChooseDatabaseNamed(frame, name);
}

// Shows a line of a recovery or check report indented by two, wrapped at
// blanks so that no word is split at the right edge of the screen.
void ShowReportLine(ModuleFrame& frame, std::string_view line) {
  Kernel& k = frame.kernel();
  const int columns = frame.common().screenColumns >= 80 ? frame.common().screenColumns : 80;
  const size_t width = static_cast<size_t>(columns - 5);  // room for the indent, last column free
  std::string_view rest = line;
  std::string_view indent = "  ";
  while (!rest.empty()) {
    k.NewLine();
    size_t take = rest.size();
    if (take > width) {
      const size_t blank = rest.rfind(' ', width);
      take = blank == std::string_view::npos || blank == 0 ? width : blank;
    }
    k.ShowText(std::string(indent) + std::string(rest.substr(0, take)));
    rest.remove_prefix(take);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    indent = "    ";
  }
}

void Recover(ModuleFrame& frame) {
  CommonBlock& c = frame.block();
  std::string name = !c.menuState.empty() ? c.menuState : c.databaseName;
  Kernel& k = frame.kernel();
  k.ClearScreen();
  frame.ShowTitle(TrimRight(frame.GetMessage(kTitle).first));
  k.NewLine();
  if (name.empty()) {
    frame.ShowMessage(kChooseDatabase);
    const PickResult picked = PickFile(frame, c.dataDrive + "*.DEF");
    if (picked.entry == c.escapeMarker || picked.entry == c.noKeyMarker) return;
    name = picked.entry;
    UpperCaseInPlace(name);
  }
  Say(frame, kRecovering, name);
  k.NewLine();
  const RecoveryReport report = RecoverDatabase(frame.dos(), c.dataDrive, name);
  for (const std::string& line : report.repairs) ShowReportLine(frame, line);
  switch (report.outcome) {
    case RecoveryOutcome::Recovered:
      Say(frame, kRecovered);
      c.menuState.clear();
      Pause(frame);
      ChooseDatabaseNamed(frame, name);
      return;
    case RecoveryOutcome::NotInUse: Say(frame, kNotMarked); break;
    case RecoveryOutcome::Locked: Say(frame, kInUseElsewhere, name); break;
    case RecoveryOutcome::Missing: Say(frame, kNoSuchDatabase, name); break;
    case RecoveryOutcome::Damaged:
      Say(frame, report.leftMarked ? kStillDamaged : kDamageRemains);
      for (const std::string& line : report.problems) ShowReportLine(frame, line);
      break;
  }
  Pause(frame);
}

// Starts a module program; returns true when the start returned (a test
// chainer) and the menu should end.
bool StartModule(ModuleFrame& frame, const MenuOptions& options, const MenuItem& item) {
  CommonBlock& c = frame.block();
  if (options.installed && !options.installed(item.program)) {
    SayUnderMenu(frame, kNotInstalled, item.program);
    return false;
  }
  if (item.needsDatabase && c.databaseName.empty()) {
    // A database refused as marked in use needs the recover action first.
    SayUnderMenu(frame, c.menuState.empty() ? kNeedsDatabase : msg::kMarkedInUse);
    return false;
  }
  // A change of structure that stopped is finished or undone by recovery;
  // a new one would be refused only after its whole dialogue.
  if (item.program == std::string_view("VKODEF.EXE") &&
      frame.dos().Exists(DatabaseRef(c).File(kSwapMarkerExtension))) {
    SayUnderMenu(frame, kStructureChangeStopped);
    return false;
  }
  c.moduleEntry = 1;
  c.restartFlag = 0;
  frame.ClearPromptArea();
  frame.ShowMessage(msg::kStarting);
  frame.kernel().ShowText(item.program);
  frame.kernel().UnfreezeScreen();
  if (frame.context().chainer.Start(item.program)) return true;
  SayUnderMenu(frame, kCannotStart, item.program);
  return false;
}

// The password of a protected database, asked before it becomes the current
// one (and so before any module can open it). False when the user gives up
// with Esc or has typed a wrong one kPasswordTries times.
bool PasswordGiven(ModuleFrame& frame, const std::string& password) {
  switch (AskPassword(frame, password, {.entry = kPasswordEntry, .wrong = kWrongPassword})) {
    case PasswordAnswer::Given: return true;
    case PasswordAnswer::GaveUp: return false;
    case PasswordAnswer::Refused: break;
  }
  ShowPasswordRefused(frame, RefusalWait::NextLine);
  return false;
}

}  // namespace

bool ChooseDatabaseNamed(ModuleFrame& frame, std::string name) {
  CommonBlock& c = frame.block();
  const std::string previous = c.databaseName;
  const DatabaseDefinition previousDefinition = c.definition;
  c.databaseName = name;
  bool exists = false;
  DefinitionStatus status = DefinitionStatus::Ok;
  try {
    exists = frame.dos().Exists(DatabaseRef(c).File(kDefinitionExtension));
    if (exists) status = ReadDefinition(frame.dos(), c);
  } catch (const RunTimeError&) {
    // The definition in the block is as it was: the database chosen before
    // stays the current one.
    c.databaseName = previous;
    throw;
  }
  if (!exists) {
    c.databaseName = previous;
    Say(frame, kNoSuchDatabase, name);
    Pause(frame);
    return false;
  }
  switch (status) {
    case DefinitionStatus::Ok:
      if (const Status usable = CheckDefinition(c.definition); !usable) {
        // A truncated or overwritten definition would show nonsense and make
        // every module fail; the database chosen before stays the current one.
        c.databaseName = previous;
        c.definition = previousDefinition;
        Say(frame, kDamagedDefinition);
        frame.kernel().NewLine();
        frame.kernel().ShowText("  " + name + ": " + usable.problem());
        Pause(frame);
        return false;
      }
      if (c.definition.password != kNoPassword && !PasswordGiven(frame, c.definition.password)) {
        c.databaseName = previous;
        c.definition = previousDefinition;
        return false;
      }
      c.menuState.clear();
      return true;
    case DefinitionStatus::Modified:
      c.databaseName.clear();
      c.menuState = name;
      frame.kernel().NewLine();
      frame.kernel().ShowText(name + ":");
      frame.kernel().NewLine();
      frame.ShowMessage(msg::kMarkedInUse);
      Pause(frame);
      return false;
    case DefinitionStatus::InUse:
      c.databaseName = previous;
      Say(frame, kInUseElsewhere, name);
      Pause(frame);
      return false;
  }
  return false;
}

bool RefreshDatabase(ModuleFrame& frame) {
  CommonBlock& c = frame.block();
  if (c.databaseName.empty()) return false;
  const std::string name = c.databaseName;
  if (!frame.dos().Exists(DatabaseRef(c).File(kDefinitionExtension))) {
    c.databaseName.clear();
    return false;
  }
  switch (ReadDefinition(frame.dos(), c)) {
    case DefinitionStatus::Ok:
      if (!CheckDefinition(c.definition)) {
        c.databaseName.clear();
        return false;
      }
      return true;
    case DefinitionStatus::Modified:
      c.databaseName.clear();
      c.menuState = name;
      return false;
    case DefinitionStatus::InUse:
      return true;  // keep what we had; the module will say it is in use
  }
  return false;
}

int StartMenu(ModuleFrame& frame, const MenuOptions& options, bool returning,
              std::string database) {
  try {
    if (returning) {
      RefreshDatabase(frame);
    } else if (!database.empty()) {
      UpperCaseInPlace(database);
      ChooseDatabaseNamed(frame, database);
    }
  } catch (const RunTimeError& error) {
    // A database whose definition cannot be read is not the current one.
    frame.block().databaseName.clear();
    ErrorHandler(frame, error);
  }
  return RunMenu(frame, options);
}

int RunMenu(ModuleFrame& frame, const MenuOptions& options) {
  while (true) {
    bool started = false;
    bool leave = false;
    try {
      ShowHeader(frame);
      Kernel& k = frame.kernel();
      const MessageParts choice = frame.GetMessage(kChoice);
      const std::string letters = choice.second;
      for (size_t i = 0; i < letters.size() && i < kItems.size(); ++i) {
        k.NewLine();
        k.ShowText("  ");
        k.HighlightOn();
        k.ShowText(std::string(1, letters[i]));
        k.HighlightOff();
        k.ShowText("  ");
        frame.ShowMessage(kFirstItem + static_cast<int>(i));
        // Said before it is chosen: the menu lists every module of the family.
        const char* program = i < kItems.size() ? kItems[i].program : nullptr;
        if (program != nullptr && options.installed && !options.installed(program)) {
          k.ShowText(" ");
          frame.ShowMessage(kNotInstalledMark);
        }
      }
      k.NewLine();
      frame.ClearPromptArea();
      k.ShowText(choice.first);
      frame.ShowMessage(kLeaveHint);  // Esc here leaves the system, not one step back
      frame.SetHelp(kHelpMenu);
      const int answer = frame.WaitEscOrLetters(letters);
      frame.SetHelp(0);
      if (answer == 0) {
        leave = true;
      } else {
        const size_t item = static_cast<size_t>(answer - 1);
        if (item == kChooseItem) {
          ChooseDatabase(frame);
        } else if (item == kRecoverItem) {
          Recover(frame);
        } else if (item == kCreateItem) {
          CreateNewDatabase(frame);
        } else if (item < kItems.size()) {
          started = StartModule(frame, options, kItems[item]);
        }
      }
    } catch (const RunTimeError& error) {
      ErrorHandler(frame, error);  // the menu's exit path is its own loop
    }
    if (started) return 0;
    if (leave) {
      frame.kernel().ClearScreen();
      return 0;
    }
  }
}

}  // namespace vko
