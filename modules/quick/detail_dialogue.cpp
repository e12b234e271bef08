/*
 * Runs the dialogue as a series of steps: each step function does its work on the master record's
 * detail chain and returns the step to run next, until Leave. The engine holds the position in the
 * chain and the fields in hand; detailCurrent_ tells the menu whether a record is current and so
 * which keys to offer. Steps that move the position end in Shown, which displays the record or, on
 * an empty chain, hands over to First and its question about adding one.
 */
#include "modules/quick/detail_dialogue.h"

#include <string>

#include "frame/field_select.h"
#include "modules/quick/quick_messages.h"
#include "modules/quick/record_entry.h"
#include "modules/quick/record_view.h"
#include "platform/message_numbers.h"

namespace vko::quick {

using namespace quick_messages;

namespace {

enum class Step { Menu, First, Find, Add, Last, Next, Previous, Change, Delete, Leave };

class DetailDialogue {
 public:
  DetailDialogue(ModuleFrame& frame, Engine& engine, int k, SpaceBudget& space)
      : frame_(frame),
        space_(space),
        engine_(engine),
        kernel_(frame.kernel()),
        def_(engine.definition()),
        k_(k),
        first_(def_.detail[static_cast<size_t>(k)].firstField),
        last_(first_ + def_.detail[static_cast<size_t>(k)].detailFieldCount - 1) {}

  void Run() {
    engine_.SelectDetailFile(k_);
    Step step = Step::First;
    while (step != Step::Leave) step = Do(step);
    ShowRecord(frame_, engine_, MasterTitle(frame_, engine_), 1, def_.masterFieldCount);
  }

 private:
  Step Do(Step step) {
    switch (step) {
      case Step::Menu: return Menu();
      case Step::First: return First();
      case Step::Find: return Find();
      case Step::Add: return Add();
      case Step::Last:
        detailCurrent_ = false;
        engine_.LastDetail();
        return Shown();
      case Step::Next: return Move(true);
      case Step::Previous: return Move(false);
      case Step::Change: return Change();
      case Step::Delete: return Delete();
      case Step::Leave: break;
    }
    return Step::Leave;
  }

  Step Menu() {
    frame_.ClearPromptArea();
    const MessageParts base = frame_.GetMessage(kDetailMenu);
    kernel_.ShowText(base.first);
    std::string keys = base.second;
    if (detailCurrent_) {
      const MessageParts more = frame_.GetMessage(kDetailMenuWithRecord);
      kernel_.ShowText(more.first);
      keys += more.second;
    }
    kernel_.ShowText(frame_.GetMessage(msg::kSpaceBar).second);
    // Indexed by the answer: 0 for Esc, then the letters in the order of the two message texts,
    // the base keys first. The letters in the messages and this table have to change together.
    static constexpr Step kAnswers[] = {Step::Leave,    Step::Find,   Step::Add,
                                        Step::First,    Step::Last,   Step::Next,
                                        Step::Previous, Step::Change, Step::Delete};
    frame_.SetHelp(kHelpDetail);
    const int answer = frame_.WaitEscOrLetters(keys);
    frame_.SetHelp(0);
    if (answer < 0 || answer > 8) return Step::Menu;
    return kAnswers[answer];
  }

  void ShowDetail() { ShowRecord(frame_, engine_, DetailTitle(frame_, engine_), first_, last_); }

  // Shows the record the chain is positioned on, which becomes current; an
  // empty chain starts over with the first-record question.
  Step Shown() {
    if (engine_.detail().record < 1 || engine_.detail().status == StatusChainEmpty) {
      return Step::First;
    }
    ShowDetail();
    detailCurrent_ = true;
    return Step::Menu;
  }

  Step First() {
    detailCurrent_ = false;
    engine_.FirstDetail();
    if (engine_.detail().status == StatusChainEmpty) {
      kernel_.ClearScreen();
      frame_.ShowMessage(kNoDetailRecords);
      return frame_.AskYesNo(EscAnswers::kNo) ? Step::Add : Step::Leave;
    }
    return Shown();
  }

  Step Find() {
    kernel_.ClearScreen();
    detailCurrent_ = false;
    const FieldInput in = InputFieldValue(frame_, first_);
    // detailCurrent_ is already off, so after Esc the menu offers just the base keys.
    if (in.escape) return Step::Menu;
    engine_.FindDetail(in.value);
    return Shown();
  }

  Step Move(bool forward) {
    if (forward) {
      engine_.NextDetail();
    } else {
      engine_.PreviousDetail();
    }
    if (engine_.detail().status == StatusNoMore) {
      // The position has not moved: the remembered record is still current.
      kernel_.ClearScreen();
      frame_.ShowMessage(forward ? kLastDetail : kFirstDetail);
      kernel_.NewLine();
      frame_.WaitSpace();
    }
    return Shown();
  }

  Step Change() {
    for (;;) {
      frame_.ClearPromptArea();
      frame_.ShowMessage(kChangeWhichField);
      const FieldChoice choice = SelectField(frame_, k_);
      if (frame_.IsEscape(choice.entry)) {
        ShowDetail();
        return Step::Menu;
      }
      const int f = choice.field;
      if (f == 0) continue;  // the field choice has said why
      // Master fields and the field that orders the chain stay as they are.
      if (f <= first_) {
        SayFieldIsFixed(frame_);
        continue;
      }
      const std::string current(engine_.FieldBytes(f));
      const FieldInput in = InputFieldValue(frame_, f, 0, &current);
      // Esc at the value goes back to the field question with nothing stored; a value that is
      // entered is written at once, and the menu follows.
      if (in.escape) continue;
      engine_.SetFieldBytes(f, in.value);
      engine_.WriteDetail();
      ShowDetail();
      return Step::Menu;
    }
  }

  // A nearly full data drive or a detail file at its record limit refuses
  // the add before anything is entered; linking into a full file would give
  // a record number the file cannot hold.
  bool RoomForDetail() {
    int refusal = 0;
    if (!space_.Room([this] { return kernel_.FreeSpace(frame_.common().dataDrive); })) {
      // 32767 is the largest record number a signed 16-bit field holds: a count of 32766 still
      // allows an add, 32767 refuses it.
      refusal = msg::kDiskFull;
    } else if (def_.detail[static_cast<size_t>(k_)].detailCount >= 32767) {
      refusal = kDetailFileFull;
    }
    if (refusal == 0) return true;
    Refuse(refusal);
    return false;
  }

  void Refuse(int message) {
    frame_.ClearPromptArea();
    frame_.ShowMessage(message);
    // The disk-full text ends where the drive letter belongs, so it is added here.
    if (message == msg::kDiskFull) kernel_.ShowText(frame_.common().dataDrive);
    kernel_.NewLine();
    frame_.WaitSpace();
  }

  // Asks for the first field alone, because PrepareDetail needs its value; the remaining fields
  // follow, and LinkDetail puts the record into the chain last. An entry abandoned before that
  // leaves the chain and the count as they were.
  Step Add() {
    if (!RoomForDetail()) return Step::First;
    kernel_.ClearScreen();
    detailCurrent_ = false;
    const FieldInput in = InputFieldValue(frame_, first_);
    if (in.escape) return Step::First;
    if (engine_.PrepareDetail(in.value).status == StatusFileFull) {
      Refuse(kDetailFileFull);
      return Step::First;
    }
    engine_.SetFieldBytes(first_, in.value);
    // The fields in hand may still be another record's. If the entry stops early, say after the
    // item and before the quantity, the rest is stored empty and not with old values.
    ClearFields(engine_, first_ + 1, last_);
    const std::string title = frame_.GetMessage(kNewRecord).first +
                              frame_.GetMessage(msg::kDetailRecord).first +
                              frame_.GetMessage(kEscInterrupts).first;
    const EntryEnd end = EnterFields(frame_, engine_, first_ + 1, last_, title, [&](int f) {
      ShowRecord(frame_, engine_, DetailTitle(frame_, engine_), first_, f - 1);
    });
    if (end == EntryEnd::Abandon) return Step::First;
    kernel_.ClearScreen();
    engine_.LinkDetail();
    return Shown();
  }

  // Both answers lead to First: No also moves back to the head of the chain, and deleting the last
  // record left brings up the question for an empty chain.
  Step Delete() {
    kernel_.ClearScreen();
    kernel_.NewLine();
    frame_.ShowMessage(kDeleteRecord);
    const bool yes = frame_.AskYesNo(EscAnswers::kNo);
    kernel_.NewLine();
    if (yes) {
      detailCurrent_ = false;
      engine_.DeleteDetail();
    }
    return Step::First;
  }

  ModuleFrame& frame_;
  SpaceBudget& space_;
  Engine& engine_;
  Kernel& kernel_;
  // first_ is computed from def_ and last_ from first_, so these members have to stay in this
  // order. A first field of 6 with 3 detail fields gives last_ = 6 + 3 - 1 = 8.
  const DatabaseDefinition& def_;
  const int k_;
  const int first_;
  const int last_;
  bool detailCurrent_ = false;
};

}  // namespace

void RunDetailDialogue(ModuleFrame& frame, Engine& engine, int k, SpaceBudget& space) {
  DetailDialogue(frame, engine, k, space).Run();
}

}  // namespace vko::quick
