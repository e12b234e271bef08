// vkolink2: the link module program.
#include "frame/program.h"
#include "modules/link/link_module.h"

int main() { return vko::RunProgram(vko::link::kLinkModuleSpec, vko::link::RunLink); }
