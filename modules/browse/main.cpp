// vkobrwse: the browse module program.
#include "frame/program.h"
#include "modules/browse/browse_module.h"

int main() { return vko::RunProgram(vko::browse::kBrowseSpec, vko::browse::RunBrowse); }
