#include "modules/indexrebuild/index_rebuild_module.h"

#include "engine/definition.h"
#include "frame/program.h"
#include "frame/transfer.h"
#include "modules/indexrebuild/index_rebuild.h"
#include "modules/utility/dialogue.h"
#include "platform/error_places.h"

namespace vko {
namespace {

using utility::Dialogue;
using utility::NumberText;

enum Message : int {
  kDeleting = 444,  // second part: the module's title
  kCreating = 445,
  kOpening = 446,
  kClosing = 447,
  kProgress = 448,
  kOpenElsewhere = 449,
};

constexpr int kPlaceDefinition = place::kRebuildDefinition;

// Shows the steps of the rebuild as they happen.
class ScreenObserver : public RebuildObserver {
 public:
  explicit ScreenObserver(Dialogue& d) : d_(d) {}

  void Stage(RebuildStage stage) override {
    d_.NewLines(2);
    switch (stage) {
      case RebuildStage::DeletingIndex: d_.Show(kDeleting); break;
      case RebuildStage::CreatingIndex: d_.Show(kCreating); break;
      case RebuildStage::OpeningMaster:
        d_.Show(kOpening);
        progress_ = d_.Get(kProgress).first;
        break;
      case RebuildStage::Closing: d_.Show(kClosing); break;
    }
  }
  void Inserted(int n) override {
    d_.kernel().ClearScreen();
    d_.Text(progress_ + NumberText(n));
  }

 private:
  Dialogue& d_;
  std::string progress_;
};

// Steps 2 to 11 of the module; run-time errors go to the frame's handler.
int Work(ModuleFrame& frame) {
  Dialogue d(frame);
  ModuleContext& context = frame.context();
  context.kernel.ClearScreen();
  // The title names the database whose index the space bar throws away.
  d.ShowTitle(d.Get(kDeleting).second + ": " + context.common.databaseName);
  d.NewLines(2);
  if (d.WaitSpaceOrEsc() != 0) {
    const std::string base = DatabaseBase(context.common);
    const auto lock = context.dos.LockDatabase(base);
    if (!lock) {
      d.NewLines(2);
      d.Show(kOpenElsewhere);
      d.NewLines(1);
      d.WaitSpace();
    } else {
      ScreenObserver observer(d);
      const RebuildResult result =
          RebuildIndex(context.dos, base, context.common.definition, kNodeCacheMemory, &observer);
      if (!result.done) {
        // A damaged file is a disk-media error on the drive that holds it.
        const std::string& drive = context.common.dataDrive;
        Raise(kDamagedFile, kPlaceDefinition, "definition unusable: " + result.problem,
              drive.empty() ? -1 : (drive[0] & 0x1F) - 1);
      }
      context.common.definition.masterCount = result.masterCount;
      d.Text("\a");
    }
  }
  return TransferStep(frame, TransferVariant::kShort);
}

}  // namespace

ModuleSpec IndexRebuildSpec() {
  ModuleSpec spec;
  spec.moduleName = "INX  ";
  spec.programFile = "VKOINX.EXE";
  spec.transfer = TransferVariant::kShort;
  spec.directMessages = true;
  return spec;
}

int RunIndexRebuild(ModuleFrame& frame) {
  ModuleHooks hooks;
  hooks.work = [&] { return Work(frame); };
  return RunModule(frame, hooks);  // after an error: the short transfer step
}

}  // namespace vko
