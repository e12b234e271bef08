#include "modules/utility/dialogue.h"

namespace vko::utility {
namespace {

constexpr int kMessageYesNo = 1;
constexpr int kMessageContinue = 2;
constexpr int kMessageErrorHeading = 19;
constexpr int kMessageErrorNumber = 20;
constexpr int kMessageDiskFullAdvice = 21;
constexpr int kMessageDiskFull = 23;
constexpr int kMessageDrive = 30;
constexpr int kMessageStartFailedEnd = 39;
constexpr int kMessageDeviceError = 42;
constexpr int kMessageStarting = 47;
constexpr int kMessageStartFailed = 49;

constexpr std::string_view kMenuProgram = "VKO.EXE";

}  // namespace

void UpperCaseInPlace(std::string& text) {
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x61 && b <= 0xE0) c = static_cast<char>(b & 0x5F);
  }
}

std::string NumberText(int n) { return (n < 0 ? "" : " ") + std::to_string(n); }

void Dialogue::NewLines(int n) {
  for (int i = 0; i < n; ++i) ctx_.kernel.NewLine();
}

void Dialogue::ShowTitle(std::string_view title) {
  Kernel& k = ctx_.kernel;
  k.SetCursor(0, 0);
  k.HighlightOn();
  k.ShowText(title);
  k.HighlightOff();
  k.ClearToEndOfLine();
  k.SetCursor(1, 0);
}

void Dialogue::NewScreen(std::string_view title) {
  ctx_.kernel.ClearScreen();
  ShowTitle(title);
}

void Dialogue::ClearPromptArea() {
  Kernel& k = ctx_.kernel;
  const int row = k.screenRows() - 2;
  k.SetCursor(row, 0);
  k.ClearToEndOfLine();
  k.NewLine();
  k.ClearToEndOfLine();
  k.SetCursor(row, 0);
}

int Dialogue::ChooseKeyPrompt(std::string_view keys) {
  Kernel& k = ctx_.kernel;
  const bool visible = k.sharedArea().automaticVisible();
  if (visible) k.HighlightOn();
  const int position = k.ChooseKey(keys);
  if (visible) k.HighlightOff();
  return position;
}

int Dialogue::WaitEscOrLetters(std::string_view letters) {
  return ChooseKeyPrompt(ctx_.common.escapeMarker + std::string(letters));
}

void Dialogue::WaitSpace() {
  Text(Get(kMessageContinue).first);
  ChooseKeyPrompt(" ");
}

int Dialogue::WaitSpaceOrEsc() {
  const MessageParts m = Get(kMessageContinue);
  Text(m.first);
  Text(m.second);
  return ChooseKeyPrompt(ctx_.common.escapeMarker + " ");
}

bool Dialogue::AskYesNo() {
  const MessageParts m = Get(kMessageYesNo);
  Text(m.first);
  return ChooseKeyPrompt(m.second.substr(0, 2)) == 0;
}

std::string Dialogue::InputLine(int width, char mode) {
  Kernel& k = ctx_.kernel;
  const bool visible = k.sharedArea().automaticVisible();
  if (visible) k.HighlightOn();
  k.ShowText(">");
  if (visible) k.HighlightOff();
  std::string text(static_cast<size_t>(width), ' ');
  k.EditField(text, mode);
  const size_t cr = text.find('\r');
  if (cr != std::string::npos) text.erase(cr);
  return text;
}

char Dialogue::AskDrive(char defaultLetter) {
  Text(Get(kMessageDrive).second + std::string(1, defaultLetter) + "') ");
  const std::string& letters = ctx_.common.driveLetters;
  const int position = ChooseKeyPrompt("\r" + letters);
  if (position <= 0 || static_cast<size_t>(position) > letters.size()) return defaultLetter;
  return letters[static_cast<size_t>(position - 1)];
}

void Dialogue::ErrorHandler(const RunTimeError& error) {
  Kernel& k = ctx_.kernel;
  k.PrinterOff();
  // A device error names its drive; a damaged file (also error 72, but with
  // no drive) is reported by number like any other error.
  const bool device = error.number == kDeviceError && error.drive >= 0;
  if (device) {
    const char letter = static_cast<char>('A' + error.drive);
    k.NewLine();
    k.HighlightOn();
    k.ShowText(Get(kMessageDeviceError).second + " " + std::string(1, letter) + ":");
    k.HighlightOff();
    NewLines(2);
  } else {
    k.ClearScreen();
  }
  k.DiscardPendingInput();
  k.HighlightOn();
  if (error.number == kDiskFull) {
    Text(Get(kMessageDiskFull).first + ctx_.common.dataDrive);
    k.NewLine();
    Show(kMessageDiskFullAdvice);
  } else {
    Show(kMessageErrorHeading);
    k.NewLine();
    Text(Get(kMessageErrorNumber).first + NumberText(error.number) + NumberText(error.place));
  }
  k.HighlightOff();
  k.NewLine();
  WaitSpace();
  NewLines(2);
}

void Dialogue::TransferToMenu() {
  Kernel& k = ctx_.kernel;
  const auto unattended = [&] {
    if (!k.sharedArea().unattendedRun()) return;
    k.ClearScreen();
    ClearPromptArea();
    k.ShowText(ctx_.common.unattendedBanner);
    k.FreezeScreen();
  };
  k.ClearScreen();
  k.EndPrintJob();
  unattended();
  const MessageParts starting = Get(kMessageStarting);
  const std::string failed = Get(kMessageStartFailed).first + "." + Get(kMessageStartFailedEnd).first;
  const std::string pressSpace = Get(kMessageContinue).first;
  for (;;) {
    k.NewLine();
    k.HighlightOn();
    k.ShowText(starting.first + std::string(kMenuProgram));
    k.HighlightOff();
    k.UnfreezeScreen();
    if (ctx_.chainer.Start(kMenuProgram)) return;
    k.PrinterOff();
    k.NewLine();
    k.ShowText(failed);
    k.NewLine();
    k.ShowText(pressSpace);
    k.NewLine();
    k.ToggleInputMode();
    WaitEscOrLetters(" ");
    k.ToggleInputMode();
    k.NewLine();
    k.UnfreezeScreen();
    unattended();
  }
}

}  // namespace vko::utility
