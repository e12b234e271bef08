#include "modules/indexrebuild/index_rebuild_module.h"

#include "engine/definition.h"
#include "engine/repair/index_rebuild.h"
#include "frame/program.h"
#include "frame/transfer.h"
#include "modules/indexrebuild/index_rebuild_messages.h"
#include "platform/error_places.h"
#include "values/format_number.h"

namespace vko::indexrebuild {
namespace {

using namespace index_rebuild_messages;

constexpr int kPlaceDefinition = place::kRebuildDefinition;

// Shows the steps of the rebuild as they happen.
class ScreenObserver : public RebuildObserver {
 public:
  explicit ScreenObserver(ModuleFrame& frame) : frame_(frame) {}

  void Stage(RebuildStage stage) override {
    frame_.NewLines(2);
    switch (stage) {
      case RebuildStage::PreparingWorkFile: frame_.ShowMessage(kPreparing); break;
      case RebuildStage::CreatingIndex: frame_.ShowMessage(kCreating); break;
      case RebuildStage::OpeningMaster:
        frame_.ShowMessage(kOpening);
        progress_ = frame_.GetMessage(kProgress).first;
        break;
      case RebuildStage::Closing: frame_.ShowMessage(kClosing); break;
    }
  }
  void Inserted(int n) override {
    frame_.kernel().ClearScreen();
    frame_.kernel().ShowText(progress_ + NumberText(n, 0));
  }

 private:
  ModuleFrame& frame_;
  std::string progress_;
};

// Steps 2 to 11 of the module; run-time errors go to the frame's handler.
int Work(ModuleFrame& frame) {
  ModuleContext& context = frame.context();
  // The title names the database whose index the space bar throws away.
  frame.NewScreen(frame.GetMessage(kPreparing).second + ": " + context.common.databaseName);
  frame.NewLines(2);
  frame.SetHelp(kHelp);
  const bool rebuild = frame.WaitSpaceOrEsc() != 0;
  frame.SetHelp(0);
  if (rebuild) {
    const std::string base = DatabaseRef(context.common).Base();
    const auto lock = context.dos.LockDatabase(base);
    if (!lock) {
      frame.NewLines(2);
      frame.ShowMessage(kOpenElsewhere);
      frame.NewLines(1);
      frame.WaitSpace();
    } else {
      ScreenObserver observer(frame);
      const Result<RebuiltIndex> result =
          RebuildIndex(context.dos, base, context.common.definition, kNodeCacheMemory, &observer);
      if (!result) {
        // A damaged file is a disk-media error on the drive that holds it.
        RaiseDamaged(kPlaceDefinition, DatabaseFile(base, kDefinitionExtension),
                     "definition unusable: " + result.problem());
      }
      context.common.definition.masterCount = result.value().masterCount;
      // One key a master record. The transfer step clears the screen, so a
      // person is given the time to read it; an automatic run goes on.
      frame.NewLines(2);
      frame.ShowMessage(kKeysRebuilt);
      frame.kernel().ShowText(NumberText(result.value().masterCount, 0) + "\a");
      if (!frame.automaticRun()) {
        frame.NewLines(2);
        frame.WaitSpace();
      }
    }
  }
  return TransferStep(frame, TransferVariant::kShort);
}

}  // namespace

const ModuleSpec kIndexRebuildSpec{
    .moduleName = "INX  ",
    .programFile = "VKOINX.EXE",
    .transfer = TransferVariant::kShort,
    .directMessages = true,
};

int RunIndexRebuild(ModuleFrame& frame) {
  // After an error: the short transfer step of the spec.
  return RunModule(frame, {.work = [&] { return Work(frame); }});
}

}  // namespace vko::indexrebuild
