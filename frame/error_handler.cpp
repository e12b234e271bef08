#include "frame/error_handler.h"

#include <string>

namespace vko {
namespace {

std::string NumberText(int value) {
  return value >= 0 ? " " + std::to_string(value) : std::to_string(value);
}

}  // namespace

void ErrorHandler(ModuleFrame& frame, const RunTimeError& error) {
  Kernel& k = frame.kernel();
  const bool older = frame.spec().errorForm == ErrorForm::kOlder;
  k.PrinterOff();
  k.UnfreezeScreen();
  if (error.number == kDeviceError) {
    SharedArea& shared = k.sharedArea();
    if (error.drive >= 0) shared.bytes[SharedArea::kErrorDrive] = static_cast<uint8_t>(error.drive);
    const char letter = static_cast<char>('A' + shared.bytes[SharedArea::kErrorDrive] % 26);
    k.NewLine();
    k.HighlightOn();
    std::string text = frame.GetMessage(42).second + " " + letter;
    if (!older) text += ":";
    k.ShowText(text);
    k.HighlightOff();
    k.NewLine();
    k.NewLine();
  } else {
    k.ClearScreen();
  }
  if (!older) k.DiscardPendingInput();
  k.HighlightOn();
  if (error.number == kDiskFull) {
    frame.ShowMessage(23);
    k.ShowText(frame.common().dataDrive);
    if (!older) {
      k.NewLine();
      frame.ShowMessage(21);
    }
  } else {
    frame.ShowMessage(19);
    k.NewLine();
    k.ShowText(frame.GetMessage(20).first + NumberText(error.number) + NumberText(error.place));
  }
  k.HighlightOff();
  k.NewLine();
  if (older) {
    k.NewLine();
    k.NewLine();
    frame.WaitSpace();
  } else {
    frame.WaitSpace();
    k.NewLine();
    k.NewLine();
  }
}

}  // namespace vko
