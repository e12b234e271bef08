// The kernel over a virtual screen.
//
// The screen held here is the truth; a Display (terminal, screen file) is
// brought up to date at every key wait and now and then during output. Keys
// come from a KeySource, printed output goes to a PrinterSink. File queries
// go to the Dos. EditField and ChooseKey accept only keys their callers can
// use and ring the bell for the rest.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/dos.h"
#include "platform/kernel.h"
#include "platform/key_source.h"
#include "platform/printer.h"
#include "platform/screen.h"

namespace vko {

class VirtualKernel : public Kernel {
 public:
  // `displays` may be empty. Nothing passed in is owned.
  VirtualKernel(Dos& dos, int rows, int columns, KeySource& keys, std::vector<Display*> displays,
                PrinterSink& printer);

  void EditField(std::string& text, char mode) override;
  int ChooseKey(std::string_view keys) override;
  void ShowText(std::string_view text) override;
  std::string ReadKey() override;
  void PollKey(std::string& key) override;
  void PrinterOff() override { printerOn_ = false; }
  void PrinterOn() override { printerOn_ = true; }
  void FreezeScreen() override { frozen_ = true; }
  void EndPrintJob() override { printer_.EndJob(); }
  void CheckPrinter() override { printer_.CheckReady(); }
  void ToggleInputMode() override { inputMode_ = !inputMode_; }
  void DiscardPendingInput() override { keys_.DiscardPending(); }
  void UnfreezeScreen() override;
  bool FileExists(std::string_view name) override { return dos_.Exists(name); }
  int TrimmedLength(std::string_view text) override;
  int FreeSpace(std::string_view drive) override { return dos_.FreeSpace(drive); }
  void ClearScreen() override;
  void NewLine() override;
  void HighlightOn() override { highlight_ = true; }
  void HighlightOff() override { highlight_ = false; }
  void ClearToEndOfLine() override;
  void SetCursor(int row, int column) override;
  int ListFiles(std::string_view pattern) override;
  void CompareForm(std::string& text, int mode) override;
  void PrintScreen() override;
  void SetHelp(std::string heading, std::vector<std::string> lines) override {
    helpHeading_ = std::move(heading);
    helpLines_ = std::move(lines);
  }

  SharedArea& sharedArea() override { return shared_; }
  int screenRows() const override { return screen_.rows(); }
  int screenColumns() const override { return screen_.columns(); }
  int cursorRow() const override { return screen_.cursorRow(); }
  int cursorColumn() const override { return screen_.cursorColumn(); }

  const Screen& screen() const { return screen_; }
  bool printerOn() const { return printerOn_; }
  bool frozen() const { return frozen_; }
  bool inputMode() const { return inputMode_; }
  bool highlight() const { return highlight_; }
  // How often the bell has rung (refused keys and bell characters).
  int bellCount() const { return bells_; }

 private:
  char WaitKey();
  // Shows the help over the whole screen until a key is pressed, then puts
  // back every cell, the cursor and the highlight as they were.
  void ShowHelp();
  void Bell();
  void Put(unsigned char ch) { screen_.Put(ch, highlight_); }
  // Shows the screen on the displays that are not held back.
  void Refresh(bool atKeyWait);
  void DrawField(const std::string& value, int row, int column, int visible, int offset);

  Dos& dos_;
  Screen screen_;
  KeySource& keys_;
  std::vector<Display*> displays_;
  PrinterSink& printer_;
  SharedArea shared_;
  bool printerOn_ = false;
  bool frozen_ = false;
  bool inputMode_ = false;
  bool highlight_ = false;
  int bells_ = 0;
  std::string helpHeading_;
  std::vector<std::string> helpLines_;
};

// Whether `mode` of EditField lets the user type `ch`. The digits 0-9 are
// number modes too (a numeric field's type digit).
bool EditModeAccepts(char mode, unsigned char ch);

}  // namespace vko
