#include "modules/utility/test_page.h"

#include "values/format_number.h"

namespace vko::utility {

std::string TestPageLine(int c, int screenColumns) {
  std::string line = NumberText(c, 0);
  line.resize(4, ' ');
  // At 80 columns this gives 37 pairs: 4 + 74 = 78 characters.
  const int pairs = (screenColumns - 6) / 2;
  const char mark = c % 10 == 0 ? '+' : '!';
  for (int i = 0; i < pairs; ++i) {
    line += ' ';
    line += mark;
  }
  return line;
}

}  // namespace vko::utility
