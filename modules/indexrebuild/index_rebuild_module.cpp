#include "modules/indexrebuild/index_rebuild_module.h"

#include "engine/definition.h"
#include "modules/indexrebuild/index_rebuild.h"

namespace vko {
namespace {

using utility::Dialogue;
using utility::NumberText;

enum Message : int {
  kInUse = 18,
  kDeleting = 444,  // second part: the module's title
  kCreating = 445,
  kOpening = 446,
  kClosing = 447,
  kProgress = 448,
};

constexpr int kPlaceDefinition = 10001;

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

}  // namespace

void RunIndexRebuild(ModuleContext& context, const utility::MessageSource& messages) {
  Dialogue d(context, messages);
  Kernel& k = context.kernel;
  try {
    k.ClearScreen();
    d.ShowTitle(d.Get(kDeleting).second);
    d.NewLines(2);
    if (d.WaitSpaceOrEsc() != 0) {
      const std::string base = DatabaseBase(context.common);
      const auto lock = context.dos.LockDatabase(base);
      if (!lock) {
        d.NewLines(2);
        d.Show(kInUse);
        d.NewLines(1);
        d.WaitSpace();
      } else {
        ScreenObserver observer(d);
        const RebuildResult result =
            RebuildIndex(context.dos, base, context.common.definition, kNodeCacheMemory, &observer);
        if (!result.done) {
          Raise(kDeviceError, kPlaceDefinition, "definition unusable: " + result.problem);
        }
        context.common.definition.masterCount = result.masterCount;
        d.Text("\a");
      }
    }
  } catch (const RunTimeError& error) {
    d.ErrorHandler(error);
  }
  d.TransferToMenu();
}

}  // namespace vko
