// The module kernel: screen, keyboard, printer and a few file queries,
// offered by service name. A virtual screen of rows x columns PC characters
// with a highlight attribute is the truth; backends (terminal, script) show it
// and supply keys.
//
// Texts are byte strings in the PC character set. Rows and columns count
// from 0. Esc comes back from the input services as the escape marker
// (a string holding the byte 27).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/shared_area.h"

namespace vko {

class Kernel {
 public:
  virtual ~Kernel() = default;

  // 00h: edits `text` in place at the cursor; its length on entry is the field
  // width and its content the initial value. On return it holds what was typed
  // followed by a carriage return, or the escape marker on Esc. `mode` limits
  // what may be typed: 'F' file/module names, 'L' field names or numbers
  // (letters typed in capitals), 'N' numbers, 'D' dates, 'C' any character.
  virtual void EditField(std::string& text, char mode) = 0;
  // 01h: waits for one of `keys` (letters in either case) and returns its 0-based place.
  virtual int ChooseKey(std::string_view keys) = 0;
  // 02h: shows text at the cursor (to the printer while it is on); byte 7 rings the bell.
  virtual void ShowText(std::string_view text) = 0;
  // 03h: waits for a key and returns it, not shown.
  virtual std::string ReadKey() = 0;
  // 04h: replaces `key` by a waiting key, if there is one.
  virtual void PollKey(std::string& key) = 0;
  virtual void PrinterOff() = 0;    // 05h
  virtual void PrinterOn() = 0;     // 06h
  virtual void FreezeScreen() = 0;  // 07h
  virtual void EndPrintJob() = 0;   // 09h
  // Raises 57 when the printer destination cannot take a job at all.
  virtual void CheckPrinter() = 0;
  virtual void ToggleInputMode() = 0;                    // 0Ch
  virtual void DiscardPendingInput() = 0;                // 0Dh
  virtual void UnfreezeScreen() = 0;                     // 0Eh
  virtual bool FileExists(std::string_view name) = 0;    // 10h
  virtual int TrimmedLength(std::string_view text) = 0;  // 11h
  // 12h: free space on a drive ("B:") in kilobytes; below 3 no records are added.
  virtual int FreeSpace(std::string_view drive) = 0;
  virtual void ClearScreen() = 0;                   // 18h.0
  virtual void NewLine() = 0;                       // 18h.1
  virtual void HighlightOn() = 0;                   // 18h.2
  virtual void HighlightOff() = 0;                  // 18h.3
  virtual void ClearToEndOfLine() = 0;              // 18h.8
  virtual void SetCursor(int row, int column) = 0;  // 19h
  // 1Ah: lists the names matching `pattern` ("B:*.DEF") on the screen; returns how many.
  virtual int ListFiles(std::string_view pattern) = 0;
  // 1Bh: rewrites text into its comparison form (mode 2, or 3 in the browse module).
  virtual void CompareForm(std::string& text, int mode) = 0;
  virtual void PrintScreen() = 0;  // 1Ch
  // The help of the current screen, shown when F1 is pressed at any key
  // wait: a heading and the lines below it. Any key then gives the screen
  // back as it was, and the wait goes on. No help (empty), no F1.
  virtual void SetHelp(std::string heading, std::vector<std::string> lines) = 0;

  // Not services of the kernel proper, but of the machine it runs on.
  virtual SharedArea& sharedArea() = 0;
  virtual int screenRows() const = 0;
  virtual int screenColumns() const = 0;
  virtual int cursorRow() const = 0;
  virtual int cursorColumn() const = 0;
};

}  // namespace vko
