/*
 * Keeps a user at the master records by running one step at a time, each step naming the step that
 * follows, until one of them answers Leave. The steps share the engine's key position and field
 * values, and a flag telling whether a record is current. That flag chooses the menu form, so
 * change, next, delete and the detail files can only be reached after a record has been read. Adds
 * collect all their values in the engine's fields first and store the record in one call at the
 * end.
 */
#include "modules/quick/record_dialogue.h"

#include <string>

#include "frame/field_select.h"
#include "modules/quick/detail_dialogue.h"
#include "modules/quick/quick_messages.h"
#include "modules/quick/record_entry.h"
#include "modules/quick/record_view.h"
#include "platform/message_numbers.h"
#include "values/text.h"
#include "values/value_codec.h"

namespace vko::quick {

using namespace quick_messages;

namespace {

constexpr int kMinimumFreeSpace = 3;
// Cuts the key only where a message repeats it; searching and storing use the whole value.
constexpr size_t kShownKeyLength = 30;

enum class Step { Menu, First, Next, Find, Add, Change, Delete, Detail, Leave };

class RecordDialogue {
 public:
  // Members are initialised in the order they are declared, so def_ must stay declared before
  // space_, whose initialiser reads it.
  RecordDialogue(ModuleFrame& frame, Engine& engine)
      : frame_(frame),
        engine_(engine),
        kernel_(frame.kernel()),
        def_(engine.definition()),
        space_(kMinimumFreeSpace, MostBytesOfAnAdd(def_)) {}

  void Run() {
    // A file that may only be read is said now, before a record is typed.
    engine_.RequireWritableFiles();
    // Starting at First rather than Menu shows a record at once, or asks at once whether to add
    // one when the database is empty.
    Step step = Step::First;
    while (step != Step::Leave) step = Do(step);
  }

 private:
  Step Do(Step step) {
    switch (step) {
      case Step::Menu: return Menu();
      case Step::First: return First();
      case Step::Next: return Next();
      case Step::Find: return Find();
      case Step::Add: return Add();
      case Step::Change: return Change();
      case Step::Delete: return Delete();
      case Step::Detail:
        // Reached only from the long menu, so a master record is current here. The flag stays set,
        // and the long menu comes back afterwards.
        RunDetailDialogue(frame_, engine_, detailChoice_, space_);
        return Step::Menu;
      case Step::Leave: break;
    }
    return Step::Leave;
  }

  // The answer is the position of the key pressed, so the letters in the message texts must keep
  // the order of the cases below. The short form has the first three answers only.
  Step Menu() {
    frame_.ClearPromptArea();
    const MessageParts& prompt =
        frame_.GetMessage(masterCurrent_ ? kMasterMenuWithRecord : kMasterMenu);
    std::string_view keys = prompt.second;
    std::string_view text = prompt.first;
    // Declared outside the branch because keys and text become views into these strings and are
    // still read after it.
    std::string withDetails, detailKeys;
    if (masterCurrent_) {
      // The detail files' digits follow the letters; the prompt names them
      // only when the database has detail files.
      const int n = def_.detailFileCount;
      // With two detail files this appends "12"; with none it appends nothing, so digits are
      // refused at the key wait.
      detailKeys = std::string(keys) + std::string("12345678").substr(0, static_cast<size_t>(n));
      withDetails = std::string(TrimRight(text));
      if (n > 0) {
        // Gives " 1" for one detail file and " 1-3" for three.
        withDetails += " 1" + (n > 1 ? "-" + std::to_string(n) : "") + " " +
                       frame_.GetMessage(kDetailFileWord).first;
      }
      withDetails = std::string(TrimRight(withDetails)) + ": ";
      keys = detailKeys;
      text = withDetails;
    }
    kernel_.ShowText(text);
    kernel_.ShowText(frame_.GetMessage(msg::kSpaceBar).second);
    frame_.SetHelp(kHelpMaster);
    const int answer = frame_.WaitEscOrLetters(keys);
    frame_.SetHelp(0);
    switch (answer) {
      case 0: return Step::Leave;
      case 1: return Step::Find;
      case 2: return Step::First;
      case 3: return Step::Add;
      case 4: return Step::Change;
      case 5: return Step::Next;
      case 6: return Step::Delete;
      // Six letters come before the digits: digit 2 is the eighth key, so answer 8 selects detail
      // file 2.
      default: detailChoice_ = answer - 6; return Step::Detail;
    }
  }

  void ShowMaster() {
    ShowRecord(frame_, engine_, MasterTitle(frame_, engine_), 1, def_.masterFieldCount);
  }

  // The key position must stand on a record; callers test atEnd or found first. This is the one
  // place that makes a record current.
  Step Current() {
    engine_.ReadMaster(engine_.keyPosition().record);
    masterCurrent_ = true;
    ShowMaster();
    return Step::Menu;
  }

  Step First() {
    // Cleared before the move, so that an empty database leaves no record current.
    masterCurrent_ = false;
    engine_.FirstKey();
    if (engine_.keyPosition().atEnd) {
      kernel_.ClearScreen();
      frame_.ShowMessage(kNoRecordsYet);
      return frame_.AskYesNo(EscAnswers::kNo) ? Step::Add : Step::Leave;
    }
    return Current();
  }

  Step Next() {
    masterCurrent_ = false;
    engine_.NextKey();
    if (engine_.keyPosition().atEnd) {
      kernel_.ClearScreen();
      frame_.ShowMessage(kNoFurtherRecord);
      // With the flag cleared the short menu follows, so Next cannot be asked for again past the
      // end.
      return Step::Menu;
    }
    return Current();
  }

  // The value of field 1 typed by the user, or nothing on Esc.
  bool InputKey(std::string& key, int refusal = 0) {
    const FieldInput in = InputFieldValue(frame_, 1, refusal);
    if (in.escape) return false;
    key = in.value;
    return true;
  }

  // Leaves its result in the engine's key position, which the callers read. Only Find passes true:
  // BA* then stops at BAKER, ahead of BALL.
  void Search(const std::string& key, bool wildcard) { engine_.FindByKey(key, wildcard); }

  Step Find() {
    kernel_.ClearScreen();
    masterCurrent_ = false;
    std::string key;
    if (!InputKey(key)) return Step::Menu;
    // Nothing typed: nothing to look for (it read " was not found. Add it now?").
    if (IsBlank(key)) return Step::Menu;
    Search(key, true);
    if (engine_.keyPosition().found) return Current();
    kernel_.ClearScreen();
    kernel_.NewLine();
    kernel_.ShowText(key.substr(0, kShownKeyLength) + " ");
    frame_.ShowMessage(msg::kNotFound);
    frame_.ShowMessage(msg::kAddItNow);
    // The key typed here is not carried over; Add asks for it again.
    return frame_.AskYesNo(EscAnswers::kNo) ? Step::Add : Step::Menu;
  }

  // Refuses an add when the data drive is nearly full or the master file
  // holds the most records it can number.
  bool RoomForMaster() {
    int refusal = 0;
    if (!space_.Room([this] { return kernel_.FreeSpace(frame_.common().dataDrive); })) {
      refusal = msg::kDiskFull;
    } else if (engine_.MasterFileFull()) {
      refusal = kMasterFileFull;
    }
    if (refusal == 0) return true;
    frame_.ClearPromptArea();
    frame_.ShowMessage(refusal);
    // Only the disk message is completed by a drive name.
    if (refusal == msg::kDiskFull) kernel_.ShowText(frame_.common().dataDrive);
    kernel_.NewLine();
    frame_.WaitSpace();
    return false;
  }

  Step Add() {
    // First follows a refusal, so an empty database asks its add question again.
    if (!RoomForMaster()) return Step::First;
    kernel_.ClearScreen();
    masterCurrent_ = false;
    std::string key;
    if (!InputKey(key)) return Step::First;
    // A blank key could never be found again (an empty find looks for
    // nothing), so it is asked again.
    while (IsBlank(key)) {
      if (!InputKey(key, kKeyNeeded)) return Step::First;
    }
    Search(key, false);
    if (engine_.keyPosition().found) {
      kernel_.ClearScreen();
      kernel_.ShowText(key.substr(0, kShownKeyLength) + " ");
      frame_.ShowMessage(msg::kAlreadyExists);
      frame_.ShowMessage(kAddSameKey);
      const bool again = frame_.AskYesNo(EscAnswers::kNo);
      kernel_.NewLine();
      // A key in use is a warning, not a bar: answering yes stores a second record under the same
      // key.
      if (!again) return Step::Menu;
    }
    // Clears field 1 too, so the key must be set after this. Fields left unentered when the entry
    // is cut short keep their cleared values, such as 0 for a number.
    ClearFields(engine_, 1, def_.masterFieldCount);
    engine_.SetFieldBytes(1, key);
    const std::string title = frame_.GetMessage(kNewRecord).first +
                              std::string(TrimRight(frame_.GetMessage(msg::kMasterRecord).first)) +
                              "." + frame_.GetMessage(kEscInterrupts).first;
    // The key is already in place, so entry starts at field 2. The callback shows only what has
    // been entered: interrupted at field 3, it shows fields 1 and 2.
    const EntryEnd end = EnterFields(frame_, engine_, 2, def_.masterFieldCount, title, [&](int f) {
      ShowRecord(frame_, engine_, MasterTitle(frame_, engine_), 1, f - 1);
    });
    // AddMaster has not been called yet, so giving up here leaves no record behind.
    if (end == EntryEnd::Abandon) return Step::First;
    kernel_.ClearScreen();
    engine_.AddMaster();
    ShowMaster();
    // The new record is on the screen, but the flag is still false: the short menu follows, and
    // the record must be found before it can be changed or deleted.
    return Step::Menu;
  }

  // Changes one field of the current record per call; refusals and Esc at the value lead back to
  // the field choice, Esc at the field choice to the menu.
  Step Change() {
    for (;;) {
      frame_.ClearPromptArea();
      frame_.ShowMessage(kChangeWhichField);
      const FieldChoice choice = SelectField(frame_, 0);
      // Tested before the field number, because a zero field asks again and Esc must end the loop.
      if (frame_.IsEscape(choice.entry)) {
        ShowMaster();
        return Step::Menu;
      }
      const int f = choice.field;
      if (f == 0) continue;  // the field choice has said why
      if (f == 1) {          // the key field stays as it is
        SayFieldIsFixed(frame_);
        continue;
      }
      // A copy of the value held now, which is shown above the entry.
      const std::string current(engine_.FieldBytes(f));
      const FieldInput in = InputFieldValue(frame_, f, 0, &current);
      if (in.escape) continue;
      engine_.SetFieldBytes(f, in.value);
      engine_.WriteMaster();
      ShowMaster();
      return Step::Menu;
    }
  }

  Step Delete() {
    kernel_.ClearScreen();
    kernel_.NewLine();
    frame_.ShowMessage(kDeleteRecord);
    // The key comes from the fields of the record read last, so the question has to precede the
    // deletion.
    kernel_.ShowText(std::string(engine_.FieldBytes(1).substr(0, kShownKeyLength)));
    kernel_.NewLine();
    const bool yes = frame_.AskYesNo(EscAnswers::kNo);
    kernel_.NewLine();
    if (yes) {
      // Once its record is gone nothing is current; the user goes on with find, first or add.
      masterCurrent_ = false;
      engine_.DeleteMaster();
      // The question would otherwise stay on the screen above the menu.
      kernel_.ClearScreen();
      frame_.ShowMessage(kRecordDeleted);
    } else {
      // The question cleared the screen, so the kept record is drawn again.
      ShowMaster();
    }
    return Step::Menu;
  }

  ModuleFrame& frame_;
  Engine& engine_;
  Kernel& kernel_;
  const DatabaseDefinition& def_;
  SpaceBudget space_;  // of the master and detail adds alike
  bool masterCurrent_ = false;
  // Set by Menu just before it returns Step::Detail; counts from 1.
  int detailChoice_ = 0;
};

}  // namespace

// The object lives for one call, so each opening starts with no current record and a new space
// budget.
void RunRecordDialogue(ModuleFrame& frame, Engine& engine) { RecordDialogue(frame, engine).Run(); }

}  // namespace vko::quick
