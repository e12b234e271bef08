// vkocopy2: the copy module program.
#include "frame/program.h"
#include "modules/copy/copy_module.h"

int main() { return vko::RunProgram(vko::copy::kCopyModuleSpec, vko::copy::RunCopyModule); }
