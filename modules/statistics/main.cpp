// vkodump: the statistics module program.
#include "frame/program.h"
#include "modules/statistics/statistics_module.h"

int main() {
  return vko::RunProgram(vko::statistics::kStatisticsSpec, vko::statistics::RunStatistics);
}
