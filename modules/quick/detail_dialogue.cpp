#include "modules/quick/detail_dialogue.h"

#include <string>

#include "modules/quick/record_entry.h"
#include "modules/quick/record_view.h"

namespace vko::quick {
namespace {

constexpr int kMinimumFreeSpace = 3;

enum class Step { Menu, First, Find, Add, Last, Next, Previous, Change, Delete, Leave };

class DetailDialogue {
 public:
  DetailDialogue(QuickUi& ui, Engine& engine, int k)
      : ui_(ui),
        engine_(engine),
        kernel_(ui.kernel()),
        def_(engine.definition()),
        k_(k),
        first_(def_.detail[static_cast<size_t>(k)].firstField),
        last_(first_ + def_.detail[static_cast<size_t>(k)].detailFieldCount - 1) {}

  void Run() {
    engine_.SelectDetailFile(k_);
    Step step = Step::First;
    while (step != Step::Leave) step = Do(step);
    ShowRecord(ui_, engine_, MasterTitle(ui_, engine_), 1, def_.masterFieldCount);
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
    ui_.ClearPromptArea();
    const MessageParts base = ui_.Get(303);
    kernel_.ShowText(base.first);
    std::string keys = base.second;
    if (detailCurrent_) {
      const MessageParts more = ui_.Get(304);
      kernel_.ShowText(more.first);
      keys += more.second;
    }
    kernel_.ShowText(ui_.Get(2).second);
    static constexpr Step kAnswers[] = {Step::Leave, Step::Find, Step::Add,    Step::First,
                                        Step::Last,  Step::Next, Step::Previous, Step::Change,
                                        Step::Delete};
    const int answer = ui_.WaitEscOrLetters(keys);
    if (answer < 0 || answer > 8) return Step::Menu;
    return kAnswers[answer];
  }

  void ShowDetail() { ShowRecord(ui_, engine_, DetailTitle(ui_, engine_), first_, last_); }

  // Shows the record the chain is positioned on, which becomes current; an
  // empty chain starts over with the first-record question.
  Step Shown() {
    if (engine_.state.detailRecord < 1 || engine_.state.status == StatusChainEmpty) {
      return Step::First;
    }
    ShowDetail();
    detailCurrent_ = true;
    return Step::Menu;
  }

  Step First() {
    detailCurrent_ = false;
    engine_.FirstDetail();
    if (engine_.state.status == StatusChainEmpty) {
      kernel_.ClearScreen();
      ui_.Show(305);
      return ui_.AskYesNo() ? Step::Add : Step::Leave;
    }
    return Shown();
  }

  Step Find() {
    kernel_.ClearScreen();
    detailCurrent_ = false;
    const FieldInput in = InputFieldValue(ui_, first_);
    if (in.escape) return Step::Menu;
    engine_.state.chainValue = in.value;
    engine_.FindDetail();
    return Shown();
  }

  Step Move(bool forward) {
    if (forward) {
      engine_.NextDetail();
    } else {
      engine_.PreviousDetail();
    }
    if (engine_.state.status == StatusNoMore) {
      // The position has not moved: the remembered record is still current.
      kernel_.ClearScreen();
      ui_.Show(forward ? 306 : 307);
      kernel_.NewLine();
      ui_.WaitSpace();
    }
    return Shown();
  }

  Step Change() {
    for (;;) {
      ui_.ClearPromptArea();
      ui_.Show(297);
      std::string entry;
      const int f = ui_.SelectField(k_, entry);
      if (ui_.IsEscape(entry)) {
        ShowDetail();
        return Step::Menu;
      }
      if (f == 0) continue;  // the field choice has said why
      // Master fields and the field that orders the chain stay as they are.
      if (f <= first_) {
        ui_.SayFieldIsFixed();
        continue;
      }
      const FieldInput in = InputFieldValue(ui_, f);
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
    if (kernel_.FreeSpace(ui_.common().dataDrive) < kMinimumFreeSpace) {
      refusal = 23;
    } else if (def_.detail[static_cast<size_t>(k_)].detailCount >= 32767) {
      refusal = 308;
    }
    if (refusal == 0) return true;
    Refuse(refusal);
    return false;
  }

  void Refuse(int message) {
    ui_.ClearPromptArea();
    ui_.Show(message);
    if (message == 23) kernel_.ShowText(ui_.common().dataDrive);
    kernel_.NewLine();
    ui_.WaitSpace();
  }

  Step Add() {
    if (!RoomForDetail()) return Step::First;
    kernel_.ClearScreen();
    detailCurrent_ = false;
    const FieldInput in = InputFieldValue(ui_, first_);
    if (in.escape) return Step::First;
    engine_.state.chainValue = in.value;
    engine_.PrepareDetail();
    if (engine_.state.status == StatusFileFull) {
      Refuse(308);
      return Step::First;
    }
    engine_.SetFieldBytes(first_, in.value);
    ClearFields(engine_, first_ + 1, last_);
    const std::string title = ui_.Get(299).first + ui_.Get(9).first + ui_.Get(300).first;
    const EntryEnd end = EnterFields(ui_, engine_, first_ + 1, last_, title, [&](int f) {
      ShowRecord(ui_, engine_, DetailTitle(ui_, engine_), first_, f - 1);
    });
    if (end == EntryEnd::Abandon) return Step::First;
    kernel_.ClearScreen();
    engine_.LinkDetail();
    return Shown();
  }

  Step Delete() {
    kernel_.ClearScreen();
    kernel_.NewLine();
    ui_.Show(302);
    const bool yes = ui_.AskYesNo();
    kernel_.NewLine();
    if (yes) {
      detailCurrent_ = false;
      engine_.DeleteDetail();
    }
    return Step::First;
  }

  QuickUi& ui_;
  Engine& engine_;
  Kernel& kernel_;
  const DatabaseDefinition& def_;
  const int k_;
  const int first_;
  const int last_;
  bool detailCurrent_ = false;
};

}  // namespace

void RunDetailDialogue(QuickUi& ui, Engine& engine, int k) { DetailDialogue(ui, engine, k).Run(); }

}  // namespace vko::quick
