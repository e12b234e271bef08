/*
 * Runs a kernel on a key script and returns its screen rows as trimmed text.
 */
#include "platform/script_kernel.h"

#include "platform/pc_charset.h"

namespace vko {

// The parts base is built first, so keys and printer exist when VirtualKernel receives them.
ScriptKernel::ScriptKernel(Dos& dos, std::string_view script, int rows, int columns)
    : ScriptKernelParts(script),
      VirtualKernel(dos, rows, columns, keys, {}, ScriptKernelParts::printer) {}

std::string ScriptKernel::ScreenUtf8() const {
  std::string out;
  for (int r = 0; r < screen().rows(); ++r) out += PcToUtf8Glyphs(Row(r)) + '\n';
  return out;
}

std::string ScriptKernel::Row(int row) const {
  std::string line = screen().RowText(row);
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

}  // namespace vko
