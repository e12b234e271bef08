// vkotool: the command-line database tool (see `vkotool --help`).
#include <iostream>
#include <string>
#include <vector>

#include "tools/vkotool/command.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return vko::RunTool(args, std::cin, std::cout, std::cerr);
}
