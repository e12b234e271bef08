// vkoquick: the quick module program.
#include "frame/program.h"
#include "modules/quick/quick_module.h"

int main() { return vko::RunProgram(vko::quick::kQuickSpec, vko::quick::RunQuick); }
