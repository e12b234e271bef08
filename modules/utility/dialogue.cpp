/*
 * Builds the number text, screen openings and drive question from the module frame's calls.
 */
#include "modules/utility/dialogue.h"

namespace vko::utility {

// Zero gets the blank too: 0 gives " 0", -3 gives "-3".
std::string NumberText(int n) { return (n < 0 ? "" : " ") + std::to_string(n); }

void Dialogue::NewLines(int n) {
  for (int i = 0; i < n; ++i) kernel().NewLine();
}

void Dialogue::NewScreen(std::string_view title) {
  kernel().ClearScreen();
  ShowTitle(title);
}

char Dialogue::AskDrive(char defaultLetter) {
  Text(Get(30).second + std::string(1, defaultLetter) + "') " + Get(2).second);
  const std::string& letters = common().driveLetters;
  const int position = frame_.ChooseKeyPrompt(common().escapeMarker + "\r" + letters);
  if (position == 0) return 0;
  if (position == 1 || static_cast<size_t>(position - 1) > letters.size()) return defaultLetter;
  // Esc is position 0 and Enter 1, so the first drive letter is position 2.
  return letters[static_cast<size_t>(position - 2)];
}

}  // namespace vko::utility
