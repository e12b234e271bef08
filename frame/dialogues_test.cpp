// The shared dialogues run against the scripted kernel.
#include <gtest/gtest.h>

#include <deque>

#include "frame/date_entry.h"
#include "frame/field_select.h"
#include "frame/file_picker.h"
#include "frame/test_prompter.h"
#include "platform/memory_dos.h"

namespace vko {
namespace {

bool Shows(const std::string& screen, std::string_view text) {
  return screen.find(text) != std::string::npos;
}

// The fields are chosen for the lookups below: NAME is also the beginning of NAMEDAY, so one entry
// can match two fields, and "street" is in small letters to test matching without regard to case.
// Files 0, 1 and 3 own fields; file 2 owns none.
CommonBlock WithFields() {
  CommonBlock c;
  DatabaseDefinition& d = c.definition;
  const struct {
    int file;
    const char* name;
  } fields[] = {{0, "NAME............"},
                {0, "NUMBER.........."},
                {1, "AMOUNT.........."},
                {3, "NAMEDAY........."},
                {0, "street.........."}};
  for (const auto& f : fields) {
    // Counted up before use, because fields are numbered from 1 and slot 0 stays unused.
    ++d.fieldCount;
    d.fields[static_cast<size_t>(d.fieldCount)].fileNumber = f.file;
    d.fields[static_cast<size_t>(d.fieldCount)].name = f.name;
  }
  d.detailFileCount = 3;
  return c;
}

// Entries handed out as typed, for names the kernel's editor would not let through.
class TypedEntries : public TestPrompter {
 public:
  TypedEntries(Dos& dos, std::deque<std::string> entries, std::string_view script = "")
      : TestPrompter(dos, script), entries_(std::move(entries)) {}
  // Ignores `width` and `mode`, so an entry may be longer than the field or hold characters the
  // editor would stop. Once the queue is empty, input comes from the scripted keys again.
  std::string InputLine(int width, char mode) override {
    if (entries_.empty()) return TestPrompter::InputLine(width, mode);
    std::string e = entries_.front();
    entries_.pop_front();
    return e;
  }

 private:
  std::deque<std::string> entries_;
};

TEST(SelectFieldDialogue, NumbersNamesAndRefusals) {
  struct Case {
    const char* script;
    int filter;
    int field;
    const char* entry;
    const char* shown;  // a text the screen must show ("" for none)
  };
  // A filter lets through the fields of that file and also the master fields of file 0: with
  // filter 1, fields 1, 2, 3 and 5 are offered and NAMEDAY in file 3 is not. Scripts of refused
  // entries end in a space bar for the wait after the message. Entries that start with the
  // wildcard or the second lead character come back as typed with field 0 and no message, for the
  // caller to interpret.
  const Case cases[] = {
      {"2{Enter}", kEveryField, 2, "2", ""},
      {"4{Enter}", 3, 4, "4", ""},
      {"4{Enter}{Space}", 5, 0, "4", "That field is not in this file."},
      {"0{Enter}{Space}", kEveryField, 0, "0", "No such field."},
      {"9{Enter}{Space}", kEveryField, 0, "9", "No such field."},
      {"ZIP{Enter}{Space}", kEveryField, 0, "ZIP", "No such field."},
      {"NAME{Enter}NY", kEveryField, 4, "NAME", "Is the field NAMEDAY"},
      {"NAME{Enter}Y", kEveryField, 1, "NAME", "Is the field NAME............ Yes or no?"},
      {"NAME{Enter}N{Space}", 1, 0, "NAME", "No such field."},  // NAMEDAY is filtered out
      // Every name begins with the empty entry: each field is offered in turn.
      {"{Enter}NNY", kEveryField, 3, "", "Is the field AMOUNT"},
      {"{Enter}NNNN{Space}", 1, 0, "", "No such field."},             // four pass the filter
      {"str{Enter}Y", kEveryField, 5, "STR", "Is the field street"},  // typed in capitals
      {"{Esc}", kEveryField, 0, "\x1b", ""},
      {"*X{Enter}", kEveryField, 0, "*X", ""},
      {"#{Enter}", kEveryField, 0, "#", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    MemoryDos dos;
    TestPrompter p(dos, c.script, WithFields());
    const FieldChoice choice = SelectField(p, c.filter);
    EXPECT_EQ(choice.field, c.field);
    EXPECT_EQ(choice.entry, c.entry);
    // A key left over means that a question or a wait the case expects did not take place.
    EXPECT_EQ(p.script().keysLeft(), 0u);
    if (*c.shown) {
      EXPECT_TRUE(p.EverShowed(c.shown)) << p.script().ScreenText();
    } else {
      // The word "field" occurs in every refusal and in the yes-or-no question, so this one check
      // rules them all out.
      EXPECT_FALSE(p.EverShowed("field")) << p.script().ScreenText();
    }
  }
}

TEST(SelectFieldDialogue, NoSuchFieldIsHighlightedAndThePromptAreaCleared) {
  // Notes whether the prompt area's first character is highlighted at the space bar.
  class Watch : public TestPrompter {
   public:
    using TestPrompter::TestPrompter;
    bool highlighted = false;
    void WaitSpace() override {
      // Read before the base call takes the space bar, since the message is cleared right
      // afterwards and the highlight could no longer be seen.
      highlighted = script().screen().cell(23, 0).highlight;
      TestPrompter::WaitSpace();
    }
  };
  MemoryDos dos;
  Watch p(dos, "ZIP{Enter}{Space}", WithFields());
  SelectField(p, kEveryField);
  EXPECT_TRUE(p.highlighted);
  EXPECT_FALSE(p.script().highlight());
  // Cleared again after the space bar, cursor at the start of the prompt area.
  EXPECT_EQ(p.script().Row(23), "");
  EXPECT_EQ(p.script().cursorRow(), 23);
  EXPECT_EQ(p.script().cursorColumn(), 0);
}

TEST(ChooseDetailFileDialogue, EscDigitsAndEnter) {
  struct Case {
    const char* script;
    int detailFiles;
    int result;
  };
  // Enter gives the same answer as 0, the master record. A digit above the number of detail files
  // is passed over without ending the question, so in "4{Esc}" it is the Esc that gives -1.
  const Case cases[] = {
      {"{Esc}", 3, -1},  {"0", 3, 0},       {"3", 3, 3},
      {"{Enter}", 3, 0}, {"4{Esc}", 3, -1},  // 4 is not offered
      {"", 0, 0},                            // no detail files: no question
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    MemoryDos dos;
    CommonBlock common = WithFields();
    common.definition.detailFileCount = c.detailFiles;
    TestPrompter p(dos, c.script, common);
    EXPECT_EQ(ChooseDetailFile(p), c.result);
    EXPECT_EQ(p.script().keysLeft(), 0u);
    if (c.detailFiles > 0) {
      EXPECT_TRUE(p.EverShowed("Master record or detail file? 0 - 3")) << p.script().ScreenText();
    }
  }
}

TEST(AskDateDialogue, TypedAndShownFormsEscAndBlank) {
  struct Case {
    int format;
    const char* script;
    int result;
    std::string stored;
  };
  // Years are stored from 1900 on, so 2000 is 100 and 126 is 2026. 29 February exists in 1988 but
  // not in 1987, hence the invalid case with the empty date. Esc drops the digits already typed.
  const Case cases[] = {
      {0, "290288{Enter}", kDateValid, PackDate(88, 2, 29)},
      {0, "29-02-88{Enter}", kDateValid, PackDate(88, 2, 29)},
      {0, "290287{Enter}", kDateInvalid, EmptyDate()},
      {2, "2000-01-01{Enter}", kDateValid, PackDate(100, 1, 1)},
      {0, "{Enter}", kDateBlank, EmptyDate()},
      {0, "*{Enter}", kDateToday, PackDate(126, 12, 22)},
      {0, "12{Esc}", kDateEscape, EmptyDate()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    MemoryDos dos;
    CommonBlock common;
    common.dateFormat = c.format;
    common.todayDate = PackDate(126, 12, 22);
    TestPrompter p(dos, c.script, common);
    const DateEntry e = AskDate(p);
    EXPECT_EQ(e.result, c.result);
    EXPECT_EQ(e.stored, c.stored);
  }
}

TEST(FilePickerDialogue, HeadingNamesTheKind) {
  struct Case {
    const char* pattern;
    const char* heading;
  };
  // The extension in the pattern picks the name of the kind, which fills eight columns; an
  // extension without a name, such as EXE, leaves the plain heading.
  const Case cases[] = {
      {"B:*.LNK", "Links   : files on the data drive:"},
      {"B:*.TBL", "Tables  : files on the data drive:"},
      {"B:*.PRC", "Procedur: files on the data drive:"},
      {"B:*.EXT", "Extracts: files on the data drive:"},
      {"B:*.EXE", "files on the data drive:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    MemoryDos dos;
    // The drive is empty, so each listing ends in the wait for the space bar.
    TestPrompter p(dos, "{Space}");
    const PickResult r = ListFilesOnly(p, c.pattern);
    const std::string screen = p.script().ScreenText();
    // The line break in front pins the heading to the start of its row, so in the EXE case nothing
    // may stand before "files".
    EXPECT_TRUE(Shows(screen, std::string("\n") + c.heading)) << screen;
    EXPECT_EQ(r.listed, 0);
    EXPECT_EQ(r.entry, p.common().noKeyMarker);
  }
}

TEST(FilePickerDialogue, NoFilesShowsMessage7AndWaitsForTheSpaceBar) {
  MemoryDos dos;
  // A file that does not match the pattern, so the drive has contents but the list is still empty.
  dos.SetFile("B:OTHER.MSK", "x");
  TestPrompter p(dos, "{Space}");
  const PickResult r = PickFile(p, "B:*.LNK");
  EXPECT_EQ(r.entry, p.common().noKeyMarker);
  EXPECT_EQ(r.listed, 0);
  EXPECT_EQ(p.script().keysLeft(), 0u);
  EXPECT_TRUE(p.EverShowed("There are no such files.")) << p.script().ScreenText();
  EXPECT_FALSE(p.EverShowed("Name of the file")) << p.script().ScreenText();
}

TEST(FilePickerDialogue, ListsThenAsksUntilAnExistingFileIsNamed) {
  MemoryDos dos;
  dos.SetFile("B:SALES.LNK", "x");
  dos.SetFile("B:STOCK.LNK", "x");
  // Has the same base as a listed file, so only the extension can keep it out of the list and the
  // count.
  dos.SetFile("B:SALES.CPY", "x");
  // Empty entry and a missing file ask again, without a message or a bell.
  TestPrompter p(dos, "{Enter}NOPE{Enter}sales{Enter}");
  const PickResult r = PickFile(p, "B:*.LNK");
  // The entry comes back as typed, in small letters, although it was matched with SALES.LNK.
  EXPECT_EQ(r.entry, "sales");
  EXPECT_EQ(r.listed, 2);
  EXPECT_EQ(p.script().keysLeft(), 0u);
  EXPECT_EQ(p.script().bellCount(), 0);
  const std::string screen = p.script().ScreenText();
  EXPECT_TRUE(Shows(screen, "SALES.LNK")) << screen;
  EXPECT_TRUE(Shows(screen, "STOCK.LNK")) << screen;
  EXPECT_FALSE(Shows(screen, "SALES.CPY")) << screen;
  EXPECT_TRUE(Shows(screen, "Name of the file: (Esc to stop) >")) << screen;
}

TEST(FilePickerDialogue, EscCancelsAndListOnlyAsksNothing) {
  MemoryDos dos;
  dos.SetFile("B:SALES.LNK", "x");
  TestPrompter p(dos, "{Esc}");
  EXPECT_EQ(PickFile(p, "B:*.LNK").entry, "\x1b");
  // An empty script is enough: when files were listed, ListFilesOnly returns without waiting for a
  // key. The marker as entry tells the caller that no name was asked for.
  TestPrompter q(dos, "");
  const PickResult r = ListFilesOnly(q, "B:*.LNK");
  EXPECT_EQ(r.entry, q.common().noKeyMarker);
  EXPECT_EQ(r.listed, 1);
}

TEST(FilePickerDialogue, NamesThePlatformRefusesRingTheBellAndAskAgain) {
  // Covers wildcards, paths with either slash, a drive letter and an extension. Each is refused
  // with one bell, unlike a well-formed name that merely does not exist, which is asked again in
  // silence.
  for (const char* bad : {"A*", "S?LES", "../SALES", "..\\SALES", "X/Y", "C:SALES", "A.B"}) {
    SCOPED_TRACE(bad);
    MemoryDos dos;
    dos.SetFile("B:SALES.LNK", "x");
    TypedEntries p(dos, {bad, "SALES"});
    const PickResult r = PickFile(p, "B:*.LNK");
    EXPECT_EQ(r.entry, "SALES");
    EXPECT_EQ(p.script().bellCount(), 1);
  }
}

TEST(FilePickerDialogue, LongEntriesAreCheckedAsTyped) {
  MemoryDos dos;
  dos.SetFile("B:LONGNAME.LNK", "x");
  // Cut to 8 characters the entry would name LONGNAME.LNK; it must not.
  TypedEntries p(dos, {"LONGNAME12", "LONGNAME"});
  EXPECT_EQ(PickFile(p, "B:*.LNK").entry, "LONGNAME");
  // The bell belongs to the ten-character entry, so it was refused and not shortened to a name
  // that exists.
  EXPECT_EQ(p.script().bellCount(), 1);
}

}  // namespace
}  // namespace vko
