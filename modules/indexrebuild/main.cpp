// vkoinx: the index rebuild module program.
#include "frame/program.h"
#include "modules/indexrebuild/index_rebuild_module.h"

int main() {
  return vko::RunProgram(vko::indexrebuild::kIndexRebuildSpec, vko::indexrebuild::RunIndexRebuild);
}
