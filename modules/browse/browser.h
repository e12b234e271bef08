// The browse module's dialogue: the extract and the mask chosen, the
// password asked for, then the master level and the detail level, each with
// its command line, until the user leaves.
//
// The master level moves through a master extract entry by entry, searches
// it by the sort field, edits the master record, prints the screen, turns
// the page and goes down to a window. The detail level of window w moves
// the window over its chain (first, last, up, down, a record chosen with
// the cursor), edits the record at its top and, for the sort field's file
// of a detail extract, moves through and searches the extract. Saved
// changes go to the printer when the change log was asked for. A typed
// password is shown only as "X" and kept nowhere but for the comparison.
//
// The extract, the mask and the database stay open from their choice to
// the end; the closing dialogue ends in the full transfer step, or, after a
// mask with its own password over a database with a password, in the menu
// program with no database chosen.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "engine/browse_index.h"
#include "engine/engine.h"
#include "engine/extract.h"
#include "frame/module_frame.h"
#include "jobs/mask/mask.h"
#include "modules/browse/engine_records.h"
#include "modules/browse/extract_search.h"
#include "modules/browse/field_editor.h"
#include "modules/browse/mask_screen.h"

namespace vko::browse {
using namespace mask;

class Browser {
 public:
  Browser(ModuleFrame& frame, Engine& engine);

  // From the choice of the extract to the transfer step; the exit status.
  int Run();
  // The closing dialogue; `toggle` is false after a run-time error.
  int Closing(bool toggle);

 private:
  enum class Level { kMaster, kDetail, kEnd };

  bool ChooseExtract();  // false: the user left
  bool LoadMask();       // false: the module ends (the database is closed)
  bool OfferRemake(const std::string& name, const ExtractHeader& header);  // true: made again
  bool AskPassword();
  // "25 of 320": the place of the entry shown in the extract, or nothing.
  std::string Place();
  // The same at the right end of the prompt area's bottom row.
  void ShowPlace();
  void Refuse(const std::string& file, int message, const std::string& detail = {});
  void CloseDatabase();

  void GoToEntry(int e);
  void ShowEverything();
  void ReadTop(int w);
  // Step to the previous (-1) or next (+1) entry; false at the end.
  bool StepEntry(int direction);
  // False when the search was cancelled.
  bool Search(bool masterLevel);

  Level MasterLevel();
  Level DetailLevel();
  void EnterDetail(int w, bool atStart);
  void AfterPageChange(int w);
  void EditRecord(int file);
  void ChangeLog(int file);
  void PrintScreen();
  void ChooseWithCursor(int w);

  bool WindowOffered(int w) const;
  int SortFile() const;
  std::string KeysOf(int message);

  ModuleFrame& frame_;
  Kernel& kernel_;
  Engine& engine_;
  const DatabaseDefinition& def_;
  EngineRecords records_;
  std::unique_ptr<FieldEditor> editor_;
  std::unique_ptr<MaskScreen> screen_;

  Extract extract_;
  SampleTable samples_;
  Mask mask_;
  std::string maskName_;
  std::string databasePassword_;  // as stored in the definition

  int entry_ = 0;
  int page_ = 0;
  bool recordShown_ = false;
  bool detailShown_ = false;
  int window_ = 0;
  std::array<int16_t, kWindows + 1> tops_{};
  bool logChanges_ = false;
};

}  // namespace vko::browse
