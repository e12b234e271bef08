/*
 * Lets a user walk the entries of a sorted extract and see, search, edit and print the records
 * behind them through a screen mask. Run takes the steps in order: choose an extract, open the
 * database, load a mask, then switch between MasterLevel and DetailLevel until one of them returns
 * kEnd. GoToEntry makes an entry current: it sets entry_, reads the records into the engine and
 * fills tops_, the record number at the top of each window. Drawing works from page_ and tops_,
 * while recordShown_ and detailShown_ decide which commands are offered. The engine has one
 * current detail record, so ReadTop must bring it back to a window's top before links are followed
 * or fields are edited.
 */
#include "modules/browse/browser.h"

#include "values/left_behind.h"

#include <functional>

#include "engine/definition.h"
#include "engine/extract_builder.h"
#include "engine/extract_currency.h"
#include "engine/extract_selection.h"
#include "frame/date_entry.h"
#include "frame/file_picker.h"
#include "frame/transfer.h"
#include "modules/browse/browse_messages.h"
#include "platform/message_numbers.h"
#include "platform/run_time_error.h"
#include "values/format_number.h"
#include "values/mbf.h"
#include "values/text.h"

namespace vko::browse {

using namespace browse_messages;

namespace {

// The database as a vkotool command names it: its directory and name.
std::string DatabaseShown(Dos& dos, const CommonBlock& common) {
  // An empty directory gives the bare database name, without a leading slash.
  const std::string directory = dos.DirectoryOf(common.dataDrive);
  return directory.empty() ? common.databaseName : directory + "/" + common.databaseName;
}

// The master level's commands, in the order of their keys in the second
// part of message kMasterKeys; the keys of windows 1, 2, ... follow from
// kWindow1 on.
enum class MasterCommand {
  // The values start at 1 because PlaceOf subtracts 1 to get the index into the key string.
  // kWindow1 is 7, so window 1 has its key at index 6 and window 3 at index 8; a new command must
  // go before kWindow1 and in the same place in the message.
  kSearch = 1,
  kEdit,
  kPreviousEntry,
  kNextEntry,
  kPrint,
  kPage,
  kWindow1
};
// A detail window's commands, in the order of their keys in the second part
// of message kDetailKeys.
enum class DetailCommand {
  // DetailLevel offers kFirst to kChoose, and kPreviousEntry to kNextEntry, as ranges cut from the
  // key string, so the members of each range must stay next to each other.
  kSearch = 1,
  kEdit,
  kFirst,
  kLast,
  kPrevious,
  kNext,
  kChoose,
  kPreviousEntry,
  kNextEntry,
  kBack,
};

// The place of `command` among `keys`, from 0.
template <typename Command>
size_t PlaceOf(Command command) {
  return static_cast<size_t>(command) - 1;
}
// The key of `command`, and of the commands `first` to `last`.
template <typename Command>
char CommandKey(std::string_view keys, Command command) {
  return keys[PlaceOf(command)];
}
// Works for neighbouring commands only, since it cuts one piece out of the key string: kFirst (3)
// to kChoose (7) gives substr(2, 5), five keys.
template <typename Command>
std::string_view CommandKeys(std::string_view keys, Command first, Command last) {
  return keys.substr(PlaceOf(first), PlaceOf(last) - PlaceOf(first) + 1);
}
// The command whose key is `key` (the first place that has it).
template <typename Command>
Command CommandOf(std::string_view keys, char key) {
  // The key must be in `keys`; both callers pass one they took from that same string. For the
  // master level a key at index 7 gives the value 8, which has no enumerator of its own and stands
  // for window 2.
  return static_cast<Command>(static_cast<int>(keys.find(key)) + 1);
}

// What the extract search reads: an entry gone to, its sort field's value.
class ProbeKeys : public EntryKeys {
 public:
  // Keeps a reference to the header, so the header must outlive the object.
  ProbeKeys(std::function<std::string(int)> valueOf, const ExtractHeader& header, char type)
      : valueOf_(std::move(valueOf)), header_(header), type_(type) {}
  // Brings the entry's value into the form in which the sort keys are held and cuts it to
  // `length`, so that it can be compared with a typed key of that length.
  std::string KeyOf(int e, int length) override {
    const std::string characters = KeyCharacters(valueOf_(e), header_);
    return SortKeyForm(type_, characters, header_).substr(0, static_cast<size_t>(length));
  }
  // Takes the field's bytes as a number in Microsoft Binary Format, for keys that are compared by
  // value and not as text.
  double NumberOf(int e) override { return DecodeMbf(valueOf_(e)); }

 private:
  std::function<std::string(int)> valueOf_;
  const ExtractHeader& header_;
  char type_;
};

}  // namespace

Browser::Browser(ModuleFrame& frame, Engine& engine)
    : frame_(frame),
      kernel_(frame.kernel()),
      engine_(engine),
      def_(frame.block().definition),
      records_(engine) {
  // -1 marks a window that has no record to show; record numbers count from 1.
  tops_.fill(-1);
}

std::string Browser::KeysOf(int message) { return frame_.GetMessage(message).second; }

// 0 means that the extract is sorted by a master field; otherwise the number of the detail file
// that holds the sort field.
int Browser::SortFile() const { return def_.fields[extract_.header.sortField].fileNumber; }

// A mask may have a window for a detail file that the definition lacks; such a window gets no key.
bool Browser::WindowOffered(int w) const {
  return mask_.windows[w].used() && w <= def_.detailFileCount;
}

// Does nothing when the database is not open, so an exit path need not know how far the opening
// came.
void Browser::CloseDatabase() {
  if (engine_.isOpen()) engine_.CloseDatabase();
}

// Shows `file`, then the message and a detail line, and waits for the space bar.
void Browser::Refuse(const std::string& file, int message, const std::string& detail) {
  kernel_.ShowText(file + " ");
  frame_.ShowMessage(message);
  if (!detail.empty()) {
    kernel_.NewLine();
    kernel_.ShowText(detail);
  }
  kernel_.NewLine();
  frame_.WaitSpace();
}

// Each refusal returns to the file list, so the loop ends only when the user leaves the list
// (false) or an extract is ready in extract_ (true).
bool Browser::ChooseExtract() {
  CommonBlock& common = frame_.block();
  for (;;) {
    frame_.NewScreen();
    const std::string pattern = common.dataDrive + "*." + std::string(kBrowseIndexExtension);
    const PickResult picked = PickFile(frame_, pattern);
    frame_.NewLines(2);
    if (picked.entry == common.noKeyMarker || frame_.IsEscape(picked.entry)) return false;
    const std::string shown = picked.entry + "." + std::string(kExtractExtension);
    const std::string file = common.dataDrive + shown;
    // The list shows the index files, so the extract of the same name may be absent and is looked
    // for here.
    if (!kernel_.FileExists(file)) {
      Refuse(shown, msg::kNotFound);
      continue;
    }
    frame_.NewScreen();
    kernel_.HighlightOn();
    frame_.ShowMessage(msg::kOneMoment);
    kernel_.HighlightOff();
    kernel_.NewLine();
    // The header is read ahead of the whole file so that an extract of another database gets its
    // own message. A header that cannot be read is passed over here; the full read below then
    // decides and gives the problem.
    const Result<ExtractHeader> header = ReadExtractHeader(frame_.dos(), file);
    if (header && !header.value().BelongsTo(common.databaseName)) {
      Refuse(shown, msg::kOtherDatabase);
      continue;
    }
    Result<CheckedExtract> read =
        ReadCheckedExtract(frame_.dos(), file, DatabaseRef(common), DateStyleOf(common));
    if (!read) {
      if (IsOtherLayout(read.problem())) {
        // Left for another layout by a change of the structure: not damaged,
        // and the problem names the file and what to do.
        kernel_.ShowText(read.problem());
        kernel_.NewLine();
        frame_.WaitSpace();
      } else {
        Refuse(shown, kDamaged, read.problem());
      }
      continue;
    }
    if (read.value().outOfDate) {
      if (OfferRemake(picked.entry, read.value().extract.header)) {
        // The remake wrote a new file, so the copy read before it no longer holds. A declined or
        // failed remake, or a file that is still out of date, leads back to the list.
        read = ReadCheckedExtract(frame_.dos(), file, DatabaseRef(common), DateStyleOf(common));
      }
      if (!read || read.value().outOfDate) continue;
    }
    extract_ = std::move(read).value().extract;
    // An empty extract is accepted without reading its index, so samples_ is not built for it. Run
    // closes before any search could need the table.
    if (extract_.size() < 1) return true;
    const std::string indexFile =
        common.dataDrive + picked.entry + "." + std::string(kBrowseIndexExtension);
    // The index is read against the header of the extract just accepted, so extract_ must be set
    // first.
    const Result<BrowseIndex> index = ReadBrowseIndex(frame_.dos(), indexFile, extract_.header);
    if (!index) {
      Refuse(picked.entry + "." + std::string(kBrowseIndexExtension), kDamaged, index.problem());
      continue;
    }
    // Search hands this table to SearchExtract as its starting point.
    samples_ = BuildSampleTable(index.value(), extract_.size(), extract_.header.keyLength);
    return true;
  }
}

// The extract `name` is out of date: says so and offers to make it again
// from its kept selection, or names the command that makes it. True when
// it was made again.
bool Browser::OfferRemake(const std::string& name, const ExtractHeader& header) {
  CommonBlock& common = frame_.block();
  const MessageParts outOfDate = frame_.GetMessage(kExtractOutOfDate);
  kernel_.ShowText(outOfDate.first + name + " " + outOfDate.second);
  kernel_.NewLine();
  // Without a kept selection nothing can be made again here. The command for it is shown and the
  // caller gets false, which takes the user back to the list.
  if (!HasSelection(frame_.dos(), DatabaseRef(common), name)) {
    frame_.ShowMessage(kNoKeptSelection);
    kernel_.NewLine();
    kernel_.ShowText(ExtractCommandFor(header, def_, DatabaseShown(frame_.dos(), common), name));
    kernel_.NewLine();
    frame_.WaitSpace();
    return false;
  }
  frame_.ShowMessage(kMakeAgain);
  kernel_.NewLine();
  // Only the answer 1 goes on to the remake; any other leaves the extract as it is.
  if (frame_.WaitSpaceOrEsc() != 1) return false;
  kernel_.NewLine();
  kernel_.HighlightOn();
  frame_.ShowMessage(msg::kOneMoment);
  kernel_.HighlightOff();
  kernel_.NewLine();
  const Result<ExtractMade> made =
      RemakeExtract(frame_.dos(), DatabaseRef(common), name, DateStyleOf(common));
  if (!made) {
    Refuse(name + "." + std::string(kExtractExtension), kDamaged, made.problem());
    return false;
  }
  return true;
}

// The mask's own password takes precedence, and the database's is asked for only when the mask has
// none. With neither, the answer is true without a prompt.
bool Browser::AskPassword() {
  std::string required = mask_.password;
  if (required.empty() && databasePassword_ != kNoPassword) {
    // The typed keys are collected in scrambled form, so the database password is scrambled too
    // before the two are compared.
    required = ScramblePassword(databasePassword_);
  }
  if (required.empty()) return true;
  frame_.NewScreen();
  frame_.ShowMessage(mask_.password.empty() ? kDatabasePasswordPrompt : kPasswordPrompt);
  kernel_.ShowText(frame_.escapeHint());
  std::string typed;
  // The entry ends by itself after kPasswordLength accepted keys; no closing key is needed. A key
  // that PasswordKey rejects sounds the bell and does not count.
  while (static_cast<int>(typed.size()) < kPasswordLength) {
    // The two toggles around ReadKey must stay a pair, or each key would leave the input mode
    // reversed for the next.
    kernel_.ToggleInputMode();
    const std::string key = kernel_.ReadKey();
    kernel_.ToggleInputMode();
    if (frame_.IsEscape(key)) return false;
    if (key.size() != 1 || !PasswordKey(static_cast<unsigned char>(key[0]))) {
      kernel_.ShowText("\a");
      continue;
    }
    typed += ScramblePassword(key);
    kernel_.ShowText("X");
  }
  if (typed == required) return true;
  frame_.NewLines(2);
  frame_.ShowMessage(kWrongPassword);
  kernel_.NewLine();
  frame_.WaitSpace();
  return false;
}

// Reads the mask in two steps, head and then body, with the password asked between them. Every way
// out after the file is opened closes it through in.reset(), and mask_ may be partly filled when
// the result is false.
bool Browser::LoadMask() {
  CommonBlock& common = frame_.block();
  frame_.NewScreen();
  const PickResult picked = PickFile(frame_, common.dataDrive + "*.MSK");
  frame_.NewLines(2);
  if (picked.entry == common.noKeyMarker || frame_.IsEscape(picked.entry)) {
    kernel_.DiscardPendingInput();
    return false;
  }
  maskName_ = picked.entry;
  const std::string shown = picked.entry + ".MSK";
  kernel_.HighlightOn();
  frame_.ShowMessage(msg::kOneMoment);
  kernel_.HighlightOff();
  frame_.NewLines(2);
  kernel_.PrinterOff();
  std::unique_ptr<TextReader> in = frame_.dos().OpenInput(common.dataDrive + shown);
  // Another screen size or database (`fit`), or damage described by `problem`.
  const auto refused = [&](MaskHead::Fit fit, const std::string& problem) {
    if (fit == MaskHead::kOtherScreen) {
      frame_.ShowMessage(kScreenSize);
      kernel_.ShowText(std::to_string(mask_.columns) + " x " + std::to_string(mask_.rows));
      kernel_.ShowText(frame_.GetMessage(kScreenSize).second + " ");
      kernel_.ShowText(std::to_string(kernel_.screenColumns()) + " x " +
                       std::to_string(kernel_.screenRows()) + ".");
      kernel_.NewLine();
      frame_.ShowMessage(kScreenSizeHelp);
      kernel_.NewLine();
      frame_.WaitSpace();
    } else if (fit == MaskHead::kOtherDatabase) {
      Refuse(shown, msg::kOtherDatabase);
    } else {
      Refuse(shown, kDamaged, problem);
    }
    // Closes the mask file before the user goes on; the lambda returns false so that a caller can
    // pass its result straight on.
    in.reset();
    kernel_.DiscardPendingInput();
    return false;
  };
  const Result<MaskHead> read =
      ReadMaskHead(*in, kernel_.screenRows(), kernel_.screenColumns(), common.databaseName);
  if (!read) return refused(MaskHead::kFits, read.problem());
  const MaskHead& head = read.value();
  // The size is stored before the fit is looked at, because the message about another screen size
  // shows mask_.columns and mask_.rows.
  mask_.columns = head.columns;
  mask_.rows = head.rows;
  if (head.fit != MaskHead::kFits) return refused(head.fit, {});
  mask_.password = head.password;
  // Must come after mask_.password is set, since AskPassword reads it there, and before the body,
  // which is not read at all when the password fails.
  if (!AskPassword()) {
    in.reset();
    kernel_.DiscardPendingInput();
    return false;
  }
  const Status body = ReadMaskBody(*in, head, def_, mask_);
  if (!body && !mask_.otherLayout.empty()) {
    // Made before a change of the database's structure: the way out is named.
    kernel_.ShowText(shown + " was made for another layout of the database (" + mask_.otherLayout +
                     ").");
    kernel_.NewLine();
    const std::string directory = frame_.dos().DirectoryOf(common.dataDrive);
    kernel_.ShowText("Make it again with: vkotool mask " +
                     (directory.empty() ? std::string() : directory + "/") + common.databaseName +
                     " " + maskName_ + " --replace");
    kernel_.NewLine();
    frame_.WaitSpace();
    in.reset();
    kernel_.DiscardPendingInput();
    return false;
  }
  if (!body) return refused(MaskHead::kFits, body.problem());
  // The sort field must have a place in the mask: Search puts its input on that spot, and
  // EnterDetail picks the page of the sort window by it.
  const int sort = extract_.header.sortField;
  if (!mask_.placements[sort].placed()) {
    const MessageParts m = frame_.GetMessage(kSortFieldNotPlaced);
    kernel_.NewLine();
    kernel_.ShowText(m.first + BareFieldName(def_.fields[sort]) + " " + m.second);
    kernel_.NewLine();
    frame_.WaitSpace();
    in.reset();
    kernel_.DiscardPendingInput();
    return false;
  }
  // Needs the placements that ReadMaskBody filled and the sort field of the chosen extract, so it
  // runs after both are known.
  ProtectOrderFields(mask_, def_, sort);
  in.reset();
  kernel_.ToggleInputMode();
  return true;
}

// The order matters: LoadMask looks up the sort field of the extract that ChooseExtract read, and
// each exit after OpenDatabase has succeeded must close the database first.
int Browser::Run() {
  CommonBlock& common = frame_.block();
  frame_.SetTitle(frame_.GetMessage(kTitle).first);
  editor_ = std::make_unique<FieldEditor>(frame_, EditKeysOf(kernel_.sharedArea()),
                                          frame_.message4Second());
  screen_ = std::make_unique<MaskScreen>(frame_, *editor_, mask_, def_, records_);
  databasePassword_ = def_.password;
  // The definition in the common block may carry a marker in place of the password. In that case
  // the password is taken from the definition file, before AskPassword and Closing use it.
  if (databasePassword_ == kPasswordWithheld) {
    databasePassword_ =
        LoadDefinition(frame_.dos(), DatabaseRef(common).File(kDefinitionExtension)).password;
  }

  if (!ChooseExtract()) {
    kernel_.DiscardPendingInput();
    return Closing(true);
  }
  frame_.NewScreen();
  frame_.ShowMessage(kLogChanges);
  logChanges_ = frame_.AskYesNo();
  // The engine did not open, so there is nothing to close, and the user goes to the menu without
  // passing through Closing.
  if (engine_.OpenDatabase() != OpenStatus::Opened) {
    kernel_.ClearScreen();
    frame_.ShowMessage(msg::kMarkedInUse);
    kernel_.NewLine();
    frame_.WaitSpace();
    return EndToMenu(frame_);
  }
  if (!LoadMask()) {
    CloseDatabase();
    return Closing(true);
  }
  // A mask that edits records: a file that may only be read is said now,
  // before a record is edited.
  if (mask_.editMaster() || mask_.editDetail()) engine_.RequireWritableFiles();
  // The case of the empty extract that ChooseExtract let through: there is no entry to go to, so
  // neither level is started.
  if (extract_.size() < 1) {
    CloseDatabase();
    return Closing(true);
  }

  recordShown_ = detailShown_ = false;
  page_ = 0;
  Level level = Level::kMaster;
  // Both ways start with a bare page and no entry. An extract sorted by a master field begins at
  // the master level; one sorted by a detail field begins in that file's window, where its search
  // is offered.
  if (SortFile() == 0) {
    screen_->DrawPage(page_);
    tops_.fill(-1);
  } else {
    EnterDetail(SortFile(), true);
    level = Level::kDetail;
  }
  while (level != Level::kEnd) level = level == Level::kMaster ? MasterLevel() : DetailLevel();
  frame_.ClearPromptArea();
  frame_.ShowMessage(kClosing);
  CloseDatabase();
  return Closing(true);
}

int Browser::Closing(bool toggle) {
  if (toggle) kernel_.ToggleInputMode();
  if (frame_.unattendedRun()) frame_.ShowUnattendedBanner();
  // The database stays chosen when the mask has no password or the database has none. Only a mask
  // password on a database that has its own leads past this return.
  if (mask_.password.empty() || databasePassword_ == kNoPassword) {
    return TransferStep(frame_, TransferVariant::kFull);
  }
  // The mask's own password let the user in, not the database's: the
  // database is not left chosen for the programs that follow.
  frame_.block().databaseName.clear();
  kernel_.ClearScreen();
  kernel_.EndPrintJob();
  return EndToMenu(frame_);
}

// Expects `e` from 1 to the size of the extract. The windows first get the heads of their chains,
// then the sort window gets the entry's own detail record: with sort file 2 and detail record 15,
// tops_[2] is 15 even if that chain starts at 9. That record is read last, so the sort field's
// value can be taken from it straight away.
void Browser::GoToEntry(int e) {
  entry_ = e;
  const ExtractEntry& x = extract_.entry(e);
  tops_.fill(-1);
  engine_.ReadMaster(x.master);
  records_.masterRead = true;
  for (int w = 1; w <= def_.detailFileCount; ++w) {
    const int16_t head = engine_.ChainHead(w);
    // A head below 1 means that the master record has no records in this file.
    tops_[w] = head >= 1 ? head : -1;
  }
  const int k = SortFile();
  if (k != 0) {
    tops_[k] = x.detail >= 1 ? x.detail : -1;
    if (x.detail >= 1) {
      engine_.SelectDetailFile(k);
      engine_.ReadDetailAt(x.detail);
    }
  }
}

// Goes over every window number up to kWindows, so windows without a record are passed on too,
// with -1 as their top.
void Browser::ShowEverything() {
  screen_->ShowMasterFields(page_);
  for (int w = 1; w <= kWindows; ++w) screen_->ShowWindow(w, page_, tops_[w]);
}

// Selects the file even when the window has no top record; the engine then holds no record read
// for it here, so callers check for an empty chain before they use one.
void Browser::ReadTop(int w) {
  if (w > def_.detailFileCount) return;
  engine_.SelectDetailFile(w);
  if (tops_[w] >= 1) engine_.ReadDetailAt(tops_[w]);
}

// Only moves the data; the caller redraws when the result is true. At either end the entry stays,
// a message is shown and the result is false: with 40 entries, a step of 1 from entry 40 changes
// nothing.
bool Browser::StepEntry(int direction) {
  const bool atEnd = direction < 0 ? entry_ <= 1 : entry_ >= extract_.size();
  if (atEnd) {
    frame_.ClearPromptArea();
    frame_.ShowMessage(direction < 0 ? kAtFirstEntry : kAtLastEntry);
    frame_.WaitSpace();
    return false;
  }
  GoToEntry(entry_ + direction);
  return true;
}

// Empty until an entry has been gone to, which ShowPlace takes as nothing to show.
std::string Browser::Place() {
  if (entry_ < 1) return {};
  return std::to_string(entry_) + " " + frame_.GetMessage(kPlaceOf).first +
         std::to_string(extract_.size());
}

void Browser::ShowPlace() {
  const std::string place = Place();
  if (place.empty()) return;
  const int row = kernel_.cursorRow();
  const int column = kernel_.cursorColumn();
  const int last = kernel_.screenRows() - 1;
  // Right-aligned on the bottom row, short of its last column, when the
  // commands leave room for it there.
  const int at = kernel_.screenColumns() - 1 - static_cast<int>(place.size());
  // With 80 columns and a text of 8 characters, `at` is 71 and the text fills columns 71 to 78. On
  // the bottom row a cursor at column 70 or beyond leaves no room, and the text is left out.
  if (at < 0 || (row >= last && column >= at - 1)) return;
  kernel_.SetCursor(last, at);
  kernel_.ShowText(place);
  // The cursor goes back to the end of the command line, where it stood before.
  kernel_.SetCursor(row, column);
}

bool Browser::Search(bool masterLevel) {
  const int sort = extract_.header.sortField;
  const Placement& p = mask_.placements[sort];
  const FieldDef& fd = def_.fields[sort];
  // The master level may stand on either page, so the page of the sort field is drawn bare first.
  // The detail level needs no change: EnterDetail has already chosen the sort field's page for its
  // window.
  if (masterLevel) {
    page_ = mask_.PageOf(p.row);
    screen_->DrawPage(page_);
    recordShown_ = false;
  }
  std::vector<EditItem> items = {{screen_->ScreenRow(p.row, page_), p.column,
                                  p.flags & kFlagHighlight, fd.type, fd.width, EmptyValue(fd)}};
  frame_.SetHelp(kHelpEditor);
  const EditEnd end = editor_->Edit(items, EditMode::kEdit);
  frame_.SetHelp(0);
  if (end == EditEnd::kEscape) {
    // The page was drawn bare for the input, so it is left without values and tops. As
    // recordShown_ is false by now, the master level then offers no command that needs a record.
    if (masterLevel) {
      screen_->DrawPage(page_);
      tops_.fill(-1);
    }
    return false;
  }
  const SearchKey key = MakeSearchKey(items[0].value, fd.type, extract_.header);
  // Each probe really goes to the entry: it changes entry_, tops_ and the records in the engine.
  // After a search the browser therefore stands on the last entry probed until GoToEntry is called
  // for the one found.
  ProbeKeys probe(
      [&](int e) {
        GoToEntry(e);
        return records_.FieldValue(sort);
      },
      extract_.header, fd.type);
  const int found = SearchExtract(samples_, extract_.size(), key, probe);
  // Whether the entry gone to holds what was typed (its beginning, for a text).
  const bool exact =
      key.numeric ? probe.NumberOf(found) == key.value : probe.KeyOf(found, key.length) == key.key;
  GoToEntry(found);
  recordShown_ = true;
  ShowEverything();
  // The entry found is shown even when it does not match; the message and its place tell the user
  // where the search ended.
  if (!exact) {
    frame_.ClearPromptArea();
    kernel_.HighlightOn();
    frame_.ShowMessage(kNoExactMatch);
    kernel_.HighlightOff();
    kernel_.ShowText(Place());
    kernel_.NewLine();
    frame_.WaitSpace();
  }
  return true;
}

// `text` and `keys` grow side by side, so a key is accepted only while its command is on the line.
// Before a record is shown, at most the search is offered.
Browser::Level Browser::MasterLevel() {
  const std::string keys408 = KeysOf(kMasterKeys);
  for (;;) {
    frame_.ClearPromptArea();
    const MessageParts line = frame_.GetMessage(kMaskLine);
    std::string text = line.first + maskName_ + line.second + " ";
    std::string keys;
    const auto offer = [&](MasterCommand command, int message) {
      text += frame_.GetMessage(message).first;
      keys += CommandKey(keys408, command);
    };
    const bool masterExtract = SortFile() == 0;
    if (masterExtract) offer(MasterCommand::kSearch, kSearchCommand);
    if (recordShown_) {
      if (mask_.editMaster()) offer(MasterCommand::kEdit, kEditCommand);
      if (masterExtract) {
        text += "< > ";
        keys += CommandKeys(keys408, MasterCommand::kPreviousEntry, MasterCommand::kNextEntry);
      }
      offer(MasterCommand::kPrint, kPrintCommand);
      if (mask_.secondPage) offer(MasterCommand::kPage, kPageCommand);
      bool first = true;
      for (int w = 1; w <= kWindows; ++w) {
        if (!WindowOffered(w)) continue;
        if (first) text += frame_.GetMessage(kWindowsLead).first;
        first = false;
        text += std::to_string(w) + ", ";  // the lead ends in a blank
        // Window 2 takes index 6 + 1 = 7 of the key string, whether or not window 1 is offered.
        keys += keys408[PlaceOf(MasterCommand::kWindow1) + static_cast<size_t>(w - 1)];
      }
    }
    text += frame_.GetMessage(msg::kSpaceBar).second;
    kernel_.ShowText(text);
    if (recordShown_) ShowPlace();
    frame_.SetHelp(kHelpMaster);
    const int chosen = frame_.WaitEscOrLetters(keys);
    frame_.SetHelp(0);
    if (chosen == 0) return Level::kEnd;
    // The answer counts within the offered keys, not within the whole set, so it is turned into a
    // key first and then looked up in the full string. If edit and print are the first two
    // offered, answer 2 is print's key, found at index 4, which gives kPrint (5).
    const auto command = CommandOf<MasterCommand>(keys408, keys[static_cast<size_t>(chosen - 1)]);
    switch (command) {
      case MasterCommand::kSearch: Search(true); break;
      case MasterCommand::kEdit: EditRecord(0); break;
      case MasterCommand::kPreviousEntry:
      case MasterCommand::kNextEntry:
        if (StepEntry(command == MasterCommand::kPreviousEntry ? -1 : 1)) {
          ShowEverything();
          recordShown_ = true;
        }
        break;
      case MasterCommand::kPrint: PrintScreen(); break;
      case MasterCommand::kPage:
        // Switches between pages 0 and 1; the command is offered only when the mask has a second
        // page.
        page_ = 1 - page_;
        screen_->DrawPage(page_);
        ShowEverything();
        break;
      default:  // a window's key
        // The value 8 gives 8 - 7 + 1 = window 2.
        EnterDetail(static_cast<int>(command) - static_cast<int>(MasterCommand::kWindow1) + 1,
                    false);
        return Level::kDetail;
    }
  }
}

// Chooses the page by a guide field: the sort field if it belongs to this file, else the file's
// first field, else the window's first row when that field has no place. At the start the page is
// drawn without values, as no entry is current. Later a change of page shows the whole record
// again, and without a change the screen is left alone.
void Browser::EnterDetail(int w, bool atStart) {
  window_ = w;
  engine_.SelectDetailFile(w);
  const int sort = extract_.header.sortField;
  const int guide = def_.fields[sort].fileNumber == w ? sort : def_.detail[w].firstField;
  const Placement& p = mask_.placements[guide];
  const int guidePage = p.placed() ? mask_.PageOf(p.row) : mask_.PageOf(mask_.windows[w].firstRow);
  const bool change = guidePage != page_;
  if (change || atStart) {
    page_ = guidePage;
    screen_->DrawPage(page_);
  }
  if (change && !atStart) {
    AfterPageChange(w);
    return;
  }
  ReadTop(w);
}

// Also used after a search or a step to another entry, where the page stays the same. ReadTop
// comes last, because the detail commands expect the engine to be on window w.
void Browser::AfterPageChange(int w) {
  detailShown_ = recordShown_ = true;
  ShowEverything();
  ReadTop(w);
}

Browser::Level Browser::DetailLevel() {
  const int w = window_;
  const std::string keys409 = KeysOf(kDetailKeys);
  const bool sortWindow = SortFile() == w;
  for (;;) {
    frame_.ClearPromptArea();
    const MessageParts line = frame_.GetMessage(kMaskLine);
    std::string text = line.first + maskName_ + line.second + " " +
                       frame_.GetMessage(kWindowWord).first + std::to_string(w) + "  ";
    std::string keys;
    const auto offer = [&](DetailCommand command, int message) {
      text += frame_.GetMessage(message).first;
      keys += CommandKey(keys409, command);
    };
    if (sortWindow) offer(DetailCommand::kSearch, kSearchCommand);
    // With an extract sorted by a detail field there is no record until the first search, so at
    // most the search is offered. With a master extract the window can only be entered once a
    // record is shown, so its commands are offered at once.
    if (!detailShown_ && SortFile() != 0) {
      text += frame_.GetMessage(msg::kSpaceBar).second;
      kernel_.ShowText(text);
    } else {
      if (mask_.editDetail()) offer(DetailCommand::kEdit, kEditCommand);
      text += frame_.GetMessage(kWindowCommands).first;
      keys += CommandKeys(keys409, DetailCommand::kFirst, DetailCommand::kChoose);
      kernel_.ShowText(text);
      kernel_.NewLine();
      text.clear();
      if (sortWindow) {
        text += "< > ";
        keys += CommandKeys(keys409, DetailCommand::kPreviousEntry, DetailCommand::kNextEntry);
      }
      offer(DetailCommand::kBack, kBackCommand);
      text += frame_.GetMessage(msg::kSpaceBar).second;
      kernel_.ShowText(text);
      ShowPlace();
    }
    frame_.SetHelp(kHelpDetail);
    const int chosen = frame_.WaitEscOrLetters(keys);
    frame_.SetHelp(0);
    if (chosen == 0) return Level::kEnd;
    const auto command = CommandOf<DetailCommand>(keys409, keys[static_cast<size_t>(chosen - 1)]);
    // Worked out anew for each command, since a search or a step may have led to a master record
    // with other chains.
    const bool chainEmpty = engine_.ChainHead(w) < 1 || tops_[w] < 1;
    switch (command) {
      case DetailCommand::kSearch:
        if (Search(false)) AfterPageChange(w);
        break;
      case DetailCommand::kEdit:
        if (!chainEmpty) EditRecord(w);
        break;
      case DetailCommand::kFirst:
      case DetailCommand::kLast:
        if (chainEmpty) break;
        engine_.SelectDetailFile(w);
        if (command == DetailCommand::kFirst) {
          engine_.FirstDetail();
        } else {
          engine_.LastDetail();
        }
        tops_[w] = engine_.detail().record;
        detailShown_ = recordShown_ = true;
        screen_->ShowWindow(w, page_, tops_[w]);
        ReadTop(w);
        break;
      case DetailCommand::kPrevious:
      case DetailCommand::kNext: {
        if (chainEmpty) break;
        // The links are taken from the top record, so the engine must be on it and not on a record
        // that some other window or step left current.
        ReadTop(w);
        const int16_t link =
            command == DetailCommand::kPrevious ? engine_.detail().previous : engine_.detail().next;
        // A link below 1 is the end of the chain; the window stays as it is.
        if (link < 1) break;
        tops_[w] = link;
        detailShown_ = recordShown_ = true;
        screen_->ShowWindow(w, page_, tops_[w]);
        ReadTop(w);
        break;
      }
      case DetailCommand::kChoose:
        if (chainEmpty) break;
        frame_.ClearPromptArea();
        frame_.ShowMessage(kChooseHelp);
        ChooseWithCursor(w);
        screen_->ShowWindow(w, page_, tops_[w]);
        ReadTop(w);
        break;
      case DetailCommand::kPreviousEntry:
      case DetailCommand::kNextEntry:
        if (StepEntry(command == DetailCommand::kPreviousEntry ? -1 : 1)) AfterPageChange(w);
        break;
      default:  // kBack
        return Level::kMaster;
    }
  }
}

// Moves a cursor over the window's slots and makes the record under it the new top when space is
// pressed. Expects a chain that is not empty, which DetailLevel checks. `slot` counts from 0, and
// each slot takes win.height screen rows: with a height of 3, slot 1 lies 3 rows below slot 0.
void Browser::ChooseWithCursor(int w) {
  const MaskWindow& win = mask_.windows[w];
  const Placement& p = mask_.placements[def_.detail[w].firstField];
  const int row = screen_->ScreenRow(p.placed() ? p.row : win.firstRow, page_);
  const int column = p.placed() ? p.column : 0;
  const std::string keys = EditKeysOf(kernel_.sharedArea());
  // The key constants count from 1, the string from 0.
  const char down = keys[kKeyNext - 1];
  const char up = keys[kKeyPrevious - 1];
  const CommonBlock& common = frame_.block();
  ReadTop(w);
  int slot = 0;
  for (;;) {
    kernel_.SetCursor(row + slot * win.height, column);
    const std::string key = kernel_.ReadKey();
    if (key == " ") {
      tops_[w] = engine_.detail().record;
      return;
    }
    // Leaves without choosing; tops_ keeps whatever scrolling has been done.
    if (key == common.escapeMarker) return;
    if (key.size() != 1) continue;
    if (key[0] == down) {
      if (engine_.detail().next < 1) continue;
      if (slot == win.slots - 1) {
        // The window scrolls by one record; the cursor stays on the last slot.
        const int16_t cursor = engine_.detail().record;
        engine_.ReadDetailAt(tops_[w]);
        tops_[w] = engine_.detail().next;
        screen_->ShowWindow(w, page_, tops_[w]);
        // Finding the new top moved the engine off the cursor's record, so it returns there before
        // the step. With 2 slots showing records 7 and 8 and the cursor on 8, down makes 8 the
        // top, goes back to 8 and steps to 9, which is now in the last slot.
        engine_.ReadDetailAt(cursor);
        engine_.NextDetail();
      } else {
        engine_.NextDetail();
        ++slot;
      }
    } else if (key[0] == up) {
      if (engine_.detail().previous < 1) continue;
      engine_.PreviousDetail();
      if (slot == 0) {
        tops_[w] = engine_.detail().record;
        screen_->ShowWindow(w, page_, tops_[w]);
      } else {
        --slot;
      }
    }
  }
}

// `file` is 0 for the master record, else the detail file whose top record is edited. ReadTop
// comes before the field list is built so that the list is made from that record.
void Browser::EditRecord(int file) {
  if (file != 0) ReadTop(file);
  std::vector<EditItem> items = screen_->BuildFieldList(page_, file);
  for (;;) {
    frame_.SetHelp(kHelpEditor);
    editor_->Edit(items, EditMode::kEdit);
    frame_.SetHelp(0);
    // The typed values go into the record in memory before the question is asked; nothing is
    // written to the database until the answer is 1.
    screen_->StoreFieldList(items, page_, file);
    frame_.ClearPromptArea();
    frame_.ShowMessage(kSaveOrDrop);
    const int answer = frame_.WaitEscOrLetters(KeysOf(kSaveOrDrop));
    // Escape returns to the editor with the values as typed, since `items` is not built again.
    if (answer == 0) continue;
    if (answer == 1) {
      ChangeLog(file);
      if (file == 0) {
        recordShown_ = true;
        engine_.WriteMaster();
        ShowEverything();
      } else {
        engine_.WriteDetail();
      }
    } else if (file == 0) {
      // Dropping the changes means reading the record again, because the one in memory already
      // holds the typed values. This also puts the windows back to the tops that belong to the
      // entry.
      GoToEntry(entry_);
      ShowEverything();
    } else {
      screen_->ShowWindow(file, page_, tops_[file]);
      ReadTop(file);
    }
    return;
  }
}

// Prints which record was saved, not what was changed in it: for a detail record the file number
// and its first field, then in both cases field 1 of the master record. It does nothing when the
// user declined the log at the start.
void Browser::ChangeLog(int file) {
  if (!logChanges_) return;
  const CommonBlock& common = frame_.block();
  const std::string heading =
      frame_.GetMessage(file == 0 ? msg::kMasterRecord : msg::kDetailRecord).first +
      frame_.GetMessage(kDetailKeys).first;
  const auto value = [&](int f) {
    const FieldDef& fd = def_.fields[f];
    return std::string(
        TrimRight(FormatForDisplay(engine_.FieldBytes(f), fd.type, fd.width, common)));
  };
  // What is shown from here to PrinterOff also goes to the printer, so no prompt may come in
  // between.
  kernel_.PrinterOn();
  kernel_.ShowText(TrimRight(heading));
  kernel_.NewLine();
  if (file != 0) {
    const MessageParts of = frame_.GetMessage(kLogDetailFile);
    kernel_.ShowText(frame_.GetMessage(kLogKey).first + of.first + NumberText(file, 0) + of.second);
    kernel_.NewLine();
    kernel_.ShowText(value(def_.detail[file].firstField));
    kernel_.NewLine();
  }
  kernel_.ShowText(TrimRight(frame_.GetMessage(kLogKey).first));
  kernel_.NewLine();
  kernel_.ShowText(value(1));
  kernel_.NewLine();
  kernel_.NewLine();
  kernel_.PrinterOff();
}

void Browser::PrintScreen() {
  frame_.ClearPromptArea();
  frame_.ShowMessage(msg::kReadyToPrint);
  kernel_.NewLine();
  const int answer = frame_.WaitSpaceOrEsc();
  frame_.ClearPromptArea();
  if (answer != 1) return;
  kernel_.PrintScreen();
  kernel_.PrinterOn();
  for (int line = kernel_.screenRows() + 1; line <= frame_.block().pageLength; ++line) {
    kernel_.NewLine();
  }
  kernel_.PrinterOff();
}

}  // namespace vko::browse
