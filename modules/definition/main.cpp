// vkodef: the definition module program.
#include "frame/program.h"
#include "modules/definition/definition_module.h"

int main() {
  return vko::RunProgram(vko::definition::kDefinitionSpec, vko::definition::RunDefinition);
}
