/*
 * Drives the kernel with scripted keys and checks what comes out: the edited text, the rows of the
 * virtual screen, the bell count and the printed bytes. Tests that need no display of their own go
 * through ScriptKernel; those that watch displays, or compare running with and without one, build
 * a VirtualKernel from separate key, display and printer objects. A script is consumed in order by
 * every wait for a key, so the calls in a test must follow the order of its keys. A wait that
 * finds the script used up throws KeysExhausted, which some tests use to stop a call midway.
 */
#include "platform/virtual_kernel.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/keys.h"
#include "platform/run_time_error.h"
#include "platform/script_kernel.h"

namespace vko {
namespace {

// Just the file queries the kernel makes.
class QueryDos : public Dos {
 public:
  // Returned by List whatever the pattern is, so a test sets the matches here directly.
  std::vector<std::string> names;
  int freeKb = 100;
  std::unique_ptr<RecordFile> OpenRecords(std::string_view, int) override { return nullptr; }
  std::unique_ptr<RecordFile> OpenExistingRecords(std::string_view, int) override {
    return nullptr;
  }
  std::unique_ptr<TextReader> OpenInput(std::string_view) override { return nullptr; }
  std::unique_ptr<TextWriter> OpenOutput(std::string_view, bool) override { return nullptr; }
  // Exactly one name exists; FileExists is tested against it and against a name that differs.
  bool Exists(std::string_view name) override { return name == "B:HERE.DEF"; }
  void Delete(std::string_view) override {}
  void Rename(std::string_view, std::string_view) override {}
  void Replace(std::string_view, std::string_view) override {}
  std::vector<std::string> List(std::string_view) override { return names; }
  int FreeSpace(std::string_view) override { return freeKb; }
  std::unique_ptr<FileLock> LockDatabase(std::string_view) override { return nullptr; }
  std::string defaultDrive() const override { return "B:"; }
};

// Records what the display was shown.
class RecordingDisplay : public Display {
 public:
  // Returned by honoursFreeze: true acts as a terminal that is held back while frozen, false as a
  // record that goes on being shown.
  bool freeze = true;
  int shows = 0, keyWaitShows = 0, bells = 0;
  // Whole screen as of the latest Show. It stays unchanged while the kernel skips this display,
  // which is how the tests see that output was held back.
  std::string lastText;
  void Show(const Screen& screen, bool atKeyWait) override {
    ++shows;
    if (atKeyWait) ++keyWaitShows;
    lastText = screen.Text();
  }
  void Bell() override { ++bells; }
  bool honoursFreeze() const override { return freeze; }
};

// Runs one edit on a fresh kernel and returns the text EditField leaves behind. The length of
// `initial` is the width of the field, so blanks in it are room to type in, not content.
std::string Edit(std::string_view script, std::string initial, char mode, int* bells = nullptr) {
  QueryDos dos;
  ScriptKernel k(dos, script);
  k.EditField(initial, mode);
  if (bells) *bells = k.bellCount();
  return initial;
}

struct EditCase {
  std::string_view script;
  std::string initial;
  std::string want;
};
// Shared by several tests, so a case added here must also hold for the screen and for keys taken
// at once. In the first word-jump case CtrlRight goes from 0 to 3, X replaces the c and leaves the
// position at 4, and the next CtrlRight skips "d" and two blanks to 7, where Y replaces the e.
const EditCase kEditCases[] = {
    {"ABC{Enter}", "        ", "ABC\r"},
    {"{Enter}", "        ", "\r"},
    {"{Enter}", "OLD     ", "OLD\r"},         // the initial value stands
    {"X{Enter}", "OLD     ", "XLD\r"},        // overwriting by default
    {"{Ins}X{Enter}", "OLD     ", "XOLD\r"},  // Ins switches to inserting
    {"{End}S{Enter}", "OLD     ", "OLDS\r"},
    {"{Right}{Del}{Enter}", "ABCD", "ACD\r"},
    {"{End}{Backspace}{Backspace}{Enter}", "ABCD", "AB\r"},
    {"AB{Left}{Left}{Ins}X{Home}Y{Enter}", "    ", "YXAB\r"},
    {"ABCDE{Enter}", "    ", "ABCD\r"},  // no typing past the width
    {" A {Enter}", "    ", " A\r"},      // leading blanks kept
    {"AB{Esc}", "    ", "\x1b"},
    {"{CtrlRight}X{CtrlRight}Y{Enter}", "ab cd  ef  ", "ab Xd  Yf\r"},
    {"{End}{CtrlLeft}X{CtrlLeft}{CtrlLeft}{CtrlLeft}Y{Enter}", "ab cd  ef  ", "Yb cd  Xf\r"},
};

TEST(EditField, EditingKeys) {
  for (const EditCase& c : kEditCases)
    EXPECT_EQ(Edit(c.script, c.initial, 'C'), c.want) << c.script;
}

// The editor redraws only what a key changed: what the screen shows at the
// end must still be the whole value.
TEST(EditField, TheScreenShowsTheValueAfterEveryKindOfEdit) {
  for (const EditCase& c : kEditCases) {
    // Esc replaces the text with the escape character alone, so such a case has no value to
    // compare with the row.
    if (c.want.back() != '\r') continue;
    QueryDos dos;
    ScriptKernel k(dos, c.script, 5, 20);
    // From column 2 of 20 there are 18 columns left, more than the widest case needs, so no field
    // scrolls and the redraw of changed characters alone is what gets tested.
    k.SetCursor(1, 2);
    std::string field = c.initial;
    k.EditField(field, 'C');
    std::string shown = "  " + c.want.substr(0, c.want.size() - 1);
    // Row gives its text without trailing blanks. For an empty value nothing but the two leading
    // blanks is left, and erasing from npos + 1, which is 0, empties the string as wanted.
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(k.Row(1), shown) << c.script;
  }
}

// Without a display the characters a script holds are taken at once and
// the field drawn after the last of them; with one, key by key. Both end
// with the same value, screen and bells, scrolling fields and refused keys
// included.
TEST(EditField, CharactersTakenAtOnceEndAsKeyByKey) {
  struct Case {
    std::string_view script;
    std::string initial;
    char mode;
    int column;
  };
  std::vector<Case> cases;
  for (const EditCase& c : kEditCases) cases.push_back({c.script, c.initial, 'C', 2});
  // Starting at column 12 of 20, 8 of the 30 characters are visible. Typing 16 letters scrolls
  // right, Home scrolls back to offset 0, and End goes to position 16, which moves the offset to
  // 9.
  cases.push_back({"ABCDEFGHIJKLMNOP{Home}xy{End}Z{Enter}", std::string(30, ' '), 'C', 12});
  // The a and x are refused and e becomes E, giving 123.4E56; two steps left put the 7 over the 5,
  // so the value ends as 123.4E76 with two bells.
  cases.push_back({"12a3.4e5x6{Left}{Left}7{Enter}", std::string(12, ' '), 'N', 14});
  // The 12 cells fill up and m to p are refused. Q and R cannot be inserted into a full field, and
  // with no blank left CtrlRight runs to the end, where S is refused too: seven bells.
  cases.push_back({"abcdefghijklmnop{Ins}{Home}QR{CtrlRight}S{Enter}", "xx yy zz    ", 'L', 15});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.script));
    std::string values[2];
    std::string screens[2];
    int bells[2] = {0, 0};
    // `shown` is both the index of the result and the switch for the display: run 0 has none,
    // which lets the editor take characters ahead, and run 1 has one, which makes it wait for each
    // key.
    for (int shown = 0; shown < 2; ++shown) {
      QueryDos dos;
      ScriptKeys keys = ScriptKeys::FromText(c.script);
      RecordingDisplay display;
      RecordingPrinter printer;
      std::vector<Display*> displays;
      if (shown) displays.push_back(&display);
      VirtualKernel k(dos, 5, 20, keys, displays, printer);
      k.SetCursor(1, c.column);
      values[shown] = c.initial;
      k.EditField(values[shown], c.mode);
      // The screen text does not tell where the cursor stands, so its column is appended to be
      // compared as well.
      screens[shown] = k.screen().Text() + std::to_string(k.screen().cursorColumn());
      bells[shown] = k.bellCount();
    }
    EXPECT_EQ(values[0], values[1]);
    EXPECT_EQ(screens[0], screens[1]);
    EXPECT_EQ(bells[0], bells[1]);
  }
}

// Inserting drops the last cell to make room, which is allowed only while that cell is blank. Here
// it holds D, so the X rings the bell and nothing moves.
TEST(EditField, InsertIntoFullFieldIsRefused) {
  int bells = 0;
  EXPECT_EQ(Edit("{Ins}X{Enter}", "ABCD", 'C', &bells), "ABCD\r");
  EXPECT_EQ(bells, 1);
}

TEST(EditField, ModesLimitWhatCanBeTyped) {
  struct Case {
    char mode;
    std::string_view script;
    std::string want;
    int bells;
  };
  const Case cases[] = {
      {'F', "AB*?.:/\\ 1{Enter}", "AB1\r", 7},
      {'F', "$%'-@{{}~!#()&_^{Enter}", "$%'-@{}~!#", 5},  // 5 past the width
      {'N', "-1.5e3+ x{Enter}", "-1.5E3+\r", 1},
      {'D', "12-Jan-*7/.{Enter}", "12-Jan-*7\r", 2},
      {'D', "1M\xC3\xA4r{Enter}", "1M\x84r\r", 0},  // Mär
      {'2', "12.5e1x{Enter}", "12.5E1\r", 1},       // a type digit is a number mode
      {'L', "Name 1{Enter}", "NAME 1\r", 0},        // field names are in capitals
      {'C', "\xC3\x84{Enter}", "\x8E\r", 0},
      {'F', "\xC3\x84{Enter}", "\r", 1},
  };
  for (const Case& c : cases) {
    int bells = 0;
    std::string got = Edit(c.script, std::string(10, ' '), c.mode, &bells);
    // A `want` without the closing carriage return is compared as a prefix only.
    if (c.want.back() == '\r') {
      EXPECT_EQ(got, c.want) << c.mode << " " << c.script;
    } else {
      EXPECT_EQ(got.substr(0, c.want.size()), c.want) << c.script;
    }
    EXPECT_EQ(bells, c.bells) << c.mode << " " << c.script;
  }
}

// These keys have no case of their own in the editor and end in its default branch. A refused key
// must not move the position, so A still lands in the first cell.
TEST(EditField, SpecialKeysOutsideTheEditorRingTheBell) {
  int bells = 0;
  EXPECT_EQ(Edit("{Up}{Tab}{PgDn}A{Enter}", "   ", 'C', &bells), "A\r");
  EXPECT_EQ(bells, 3);
}

TEST(EditField, ShowsTheFieldAtTheCursorAndScrollsWideFields) {
  QueryDos dos;
  ScriptKernel k(dos, "AB{Enter}XYZ12345{Enter}", 5, 20);
  k.SetCursor(1, 3);
  std::string field = "init ";
  k.EditField(field, 'C');
  EXPECT_EQ(k.Row(1), "   ABit");
  // A field of 12 in the last 5 columns keeps the cursor in view.
  k.SetCursor(2, 15);
  std::string wide(12, ' ');
  k.EditField(wide, 'C');
  EXPECT_EQ(wide, "XYZ12345\r");
  // Eight characters typed put the position at 8, so the offset is 8 - 5 + 1 = 4 and the five
  // columns show positions 4 to 8: 2345 and the blank under the cursor.
  EXPECT_EQ(k.screen().RowText(2).substr(15), "2345 ");
}

// The editor leaves its loop only on Enter or Esc, so an unfinished script has to end in an
// exception rather than a hang.
TEST(EditField, RunningOutOfKeysThrows) {
  QueryDos dos;
  ScriptKernel k(dos, "AB");
  std::string field = "    ";
  EXPECT_THROW(k.EditField(field, 'C'), KeysExhausted);
}

TEST(ChooseKey, LettersInEitherCaseEnterAndEsc) {
  QueryDos dos;
  ScriptKernel k(dos, "b{Esc}x{Enter}Y");
  EXPECT_EQ(k.ChooseKey("AB"), 1);
  // The literal is split because a hex escape takes every hex digit after it, and A and B are hex
  // digits.
  EXPECT_EQ(k.ChooseKey("\x1b"
                        "AB"),
            0);
  EXPECT_EQ(k.ChooseKey("\r12"), 0);  // x refused first
  EXPECT_EQ(k.bellCount(), 1);
  EXPECT_EQ(k.ChooseKey("jy"), 1);
  // An empty list returns before any key is read; otherwise this call would throw as the next one
  // does.
  EXPECT_EQ(k.ChooseKey(""), -1);
  EXPECT_THROW(k.ChooseKey("A"), KeysExhausted);
}

TEST(ChooseKey, DigitsAndBlankMatchExactly) {
  QueryDos dos;
  ScriptKernel k(dos, " 3");
  EXPECT_EQ(k.ChooseKey("\x1b "), 1);
  EXPECT_EQ(k.ChooseKey("123"), 2);
}

TEST(ShowText, WritesAtCursorHighlightedAndRingsForBell) {
  QueryDos dos;
  RecordingDisplay display;
  ScriptKeys keys({});
  RecordingPrinter printer;
  VirtualKernel k(dos, 25, 80, keys, {&display}, printer);
  k.SetCursor(2, 5);
  k.HighlightOn();
  k.ShowText("Hi\x07!");
  k.HighlightOff();
  k.ShowText("x");
  EXPECT_EQ(k.screen().RowText(2).substr(0, 10), "     Hi!x ");
  EXPECT_TRUE(k.screen().cell(2, 5).highlight);
  EXPECT_TRUE(k.screen().cell(2, 7).highlight);
  EXPECT_FALSE(k.screen().cell(2, 8).highlight);
  EXPECT_EQ(display.bells, 1);
  // The bell byte takes no column: from column 5, the three characters of Hi! and the x end at 9.
  EXPECT_EQ(k.cursorColumn(), 9);
}

TEST(Printer, ShowTextAndNewLineGoToThePrinterWhileOn) {
  QueryDos dos;
  ScriptKernel k(dos, "");
  k.ShowText("screen");
  k.PrinterOn();
  k.ShowText("paper");
  k.NewLine();
  k.ShowText("\x0C");  // a form feed passes unchanged
  k.PrinterOff();
  // Printed text leaves the screen cursor alone, so this continues right after "screen".
  k.ShowText("!");
  EXPECT_EQ(k.Row(0), "screen!");
  EXPECT_EQ(k.printer().current(), "paper\r\n\x0C");
  k.EndPrintJob();
  k.EndPrintJob();  // no empty second job
  ASSERT_EQ(k.printer().jobs().size(), 1u);
  EXPECT_EQ(k.printer().jobs()[0], "paper\r\n\x0C");
}

TEST(Printer, ABellBytePrintedRingsInsteadOfReachingThePaper) {
  QueryDos dos;
  RecordingDisplay display;
  ScriptKeys keys({});
  RecordingPrinter printer;
  VirtualKernel k(dos, 25, 80, keys, {&display}, printer);
  k.PrinterOn();
  k.ShowText("pa\x07per");
  // Text made of a bell alone rings and writes nothing to the printer.
  k.ShowText("\x07");
  k.ShowText(" line");
  EXPECT_EQ(printer.current(), "paper line");
  EXPECT_EQ(display.bells, 2);
}

TEST(Printer, PrintScreenCopiesEveryRow) {
  QueryDos dos;
  ScriptKernel k(dos, "", 3, 10);
  k.ShowText("top");
  k.SetCursor(2, 4);
  k.ShowText("end");
  k.PrintScreen();
  // Trailing blanks are cut from each row but leading ones stay, and the empty middle row still
  // yields its line end.
  EXPECT_EQ(k.printer().current(), "top\r\n\r\n    end\r\n");
}

TEST(ListFiles, NamesInColumnsOfThirteenFromTheCursor) {
  QueryDos dos;
  dos.names = {"A.DEF", "BB.DEF", "CUSTOMER.DEF", "D.DEF", "E.DEF"};
  ScriptKernel k(dos, "", 5, 40);
  k.SetCursor(1, 2);
  EXPECT_EQ(k.ListFiles("B:*.DEF"), 5);
  // (40 - 2) / 13 = 2 names a row.
  EXPECT_EQ(k.Row(1), "  A.DEF        BB.DEF");
  EXPECT_EQ(k.Row(2), "  CUSTOMER.DEF D.DEF");
  EXPECT_EQ(k.Row(3), "  E.DEF");
  EXPECT_EQ(k.cursorRow(), 3);
  // The cursor stays behind the last name, at 2 + 5, with no new line added. An empty list leaves
  // it there too.
  EXPECT_EQ(k.cursorColumn(), 7);

  dos.names.clear();
  EXPECT_EQ(k.ListFiles("B:*.XYZ"), 0);
  EXPECT_EQ(k.cursorColumn(), 7);
}

TEST(Kernel, SimpleServices) {
  QueryDos dos;
  dos.freeKb = 2;
  // {Poll} marks the Q as a key that PollKey can find. A poll that finds nothing leaves the
  // caller's string as it was, hence the second "Q", and z waits for ReadKey.
  ScriptKernel k(dos, "{Poll}Qz");
  EXPECT_TRUE(k.FileExists("B:HERE.DEF"));
  EXPECT_FALSE(k.FileExists("B:GONE.DEF"));
  EXPECT_EQ(k.FreeSpace("B:"), 2);
  EXPECT_EQ(k.TrimmedLength("ab  "), 2);
  EXPECT_EQ(k.TrimmedLength("   "), 0);
  EXPECT_EQ(k.TrimmedLength(" a"), 2);
  std::string key = "none";
  k.PollKey(key);
  EXPECT_EQ(key, "Q");
  k.PollKey(key);  // z is not typed ahead
  EXPECT_EQ(key, "Q");
  EXPECT_EQ(k.ReadKey(), "z");
  std::string text = "abc";
  k.CompareForm(text, 2);
  EXPECT_EQ(text, "ABC");
  k.ToggleInputMode();
  EXPECT_TRUE(k.inputMode());
  k.ToggleInputMode();
  EXPECT_FALSE(k.inputMode());
  EXPECT_EQ(k.sharedArea().bytes[SharedArea::kEditKeys], static_cast<uint8_t>(keys::kLeft));
}

TEST(Display, FreezeHoldsBackTheTerminalButNotTheRecord) {
  QueryDos dos;
  RecordingDisplay terminal, record;
  record.freeze = false;
  ScriptKeys keys = ScriptKeys::FromText("x");
  RecordingPrinter printer;
  VirtualKernel k(dos, 25, 80, keys, {&terminal, &record}, printer);
  k.ShowText("before");
  k.FreezeScreen();
  k.ClearScreen();
  // Output goes on changing the kernel's own screen while frozen; only the showing on the terminal
  // is skipped.
  k.ShowText("during");
  EXPECT_EQ(terminal.lastText.substr(0, 6), "before");
  EXPECT_EQ(k.ReadKey(), "x");
  EXPECT_EQ(terminal.keyWaitShows, 0);
  EXPECT_EQ(record.keyWaitShows, 1);
  EXPECT_EQ(record.lastText.substr(0, 6), "during");
  k.UnfreezeScreen();
  // Unfreezing shows the current screen at once, without waiting for further output or a key.
  EXPECT_EQ(terminal.lastText.substr(0, 6), "during");
  k.UnfreezeScreen();  // harmless when not frozen
}

TEST(Help, F1ShowsTheHelpAndAnyKeyGivesTheScreenBackAsItWas) {
  QueryDos dos;
  RecordingDisplay display;
  // At a choice, in the field editor and at a read key: F1, a key that only
  // ends the help (Esc too), then the key the wait takes.
  ScriptKeys keys = ScriptKeys::FromText(
      "{F1}{Esc}b"
      "{F1}xAB{Enter}"
      "{F1}{F1}q"
      "{F1}");
  RecordingPrinter printer;
  VirtualKernel k(dos, 6, 20, keys, {&display}, printer);
  k.SetHelp("Keys here", {"A  one", "B  two"});
  k.HighlightOn();
  k.ShowText("menu");
  k.HighlightOff();
  k.SetCursor(3, 2);
  k.ShowText("ask>");
  const std::string before = k.screen().Text();
  EXPECT_EQ(k.ChooseKey("ab"), 1);
  EXPECT_EQ(k.screen().Text(), before);
  // The help writes its heading highlighted over this same cell, so the attributes are checked
  // apart from the text: row 0 was highlighted before and row 3 was not.
  EXPECT_TRUE(k.screen().cell(0, 0).highlight);
  EXPECT_FALSE(k.screen().cell(3, 2).highlight);
  std::string field = "    ";
  k.EditField(field, 'C');
  EXPECT_EQ(field, "AB\r");
  // A second F1 while the help is up only ends it.
  EXPECT_EQ(k.ReadKey(), "q");
  // The Esc and x that ended the help were swallowed by it; had they reached ChooseKey, it would
  // have rung.
  EXPECT_EQ(k.bellCount(), 0);
  // The help as it stood: heading and lines.
  k.SetHelp({}, {});
  EXPECT_EQ(k.ReadKey(), std::string(1, keys::kF1));  // no help: F1 is an ordinary key
  ScriptKeys shown = ScriptKeys::FromText("{F1}");
  VirtualKernel k2(dos, 6, 20, shown, {&display}, printer);
  k2.SetHelp("Keys here", {"A  one", "B  two"});
  // F1 opens the help and the script ends there, so the wait inside the help throws before the
  // screen is put back. The display therefore keeps the help as its last text.
  EXPECT_THROW(k2.ReadKey(), KeysExhausted);
  EXPECT_EQ(display.lastText, "Keys here\n\nA  one\nB  two\n\n\n");
}

TEST(ScriptKernel, ScreenAsUtf8) {
  QueryDos dos;
  ScriptKernel k(dos, "", 2, 10);
  k.ShowText("\x8E\x99\x9A \xB0\xB1\xB2");
  // The PC bytes come out as UTF-8, trailing blanks are dropped, and the unused second row still
  // gives its line end.
  EXPECT_EQ(k.ScreenUtf8(), "ÄÖÜ ░▒▓\n\n");
}

}  // namespace
}  // namespace vko
