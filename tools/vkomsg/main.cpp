// vkomsg: compiles message source files into the message file.
//   vkomsg OUTPUT SOURCE...
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "tools/vkomsg/message_source.h"

// The sources are parsed in argument order into one map, so a number defined in two files is
// refused just like one defined twice in a single file. Nothing is written until every source has
// parsed and the whole image has been built in memory. Too few arguments return 2, later failures
// 1.
int main(int argc, char** argv) {
  if (argc < 3 || std::string(argv[1]) == "--help") {
    std::cerr << "usage: vkomsg OUTPUT SOURCE...\n"
                 "Compiles message source files (UTF-8) into the message file.\n";
    return argc < 3 ? 2 : 0;
  }
  std::map<int, std::string> texts;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::cerr << "vkomsg: cannot read " << argv[i] << "\n";
      return 1;
    }
    std::ostringstream source;
    source << in.rdbuf();
    if (const vko::Status parsed = vko::ParseMessageSource(source.str(), argv[i], texts); !parsed) {
      std::cerr << "vkomsg: " << parsed.problem() << "\n";
      return 1;
    }
  }
  const vko::Result<std::string> built = vko::BuildMessageFile(texts);
  if (!built) {
    std::cerr << "vkomsg: " << built.problem() << "\n";
    return 1;
  }
  const std::string& file = built.value();
  const std::string output = argv[1];
  const std::string temporary = output + ".tmp";
  {
    // The inner block ends the stream's life, which closes it and flushes its buffer before the
    // rename.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    if (!out) {
      std::cerr << "vkomsg: cannot write " << temporary << "\n";
      return 1;
    }
  }
  // The old output stays untouched up to this rename, so an earlier failure leaves the previous
  // message file in place.
  if (std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::cerr << "vkomsg: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}
