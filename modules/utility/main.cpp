// vkoutil: the utility module program.
#include "frame/program.h"
#include "modules/utility/utility_module.h"

int main() { return vko::RunProgram(vko::utility::kUtilitySpec, vko::utility::RunUtility); }
