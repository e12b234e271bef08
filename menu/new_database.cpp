/*
 * Asks for a name, a title and the fields, and gathers the answers in a local definition, so that
 * going back before the final Yes leaves the disk untouched. AskName repeats its question until
 * the name is usable and free, or Esc is pressed. CreateNewDatabase then grows the definition
 * field by field, has it written and makes the result current.
 */
#include "menu/new_database.h"

#include <optional>
#include <string>

#include "engine/chains.h"
#include "engine/create_database.h"
#include "frame/field_entry.h"
#include "menu/menu.h"
#include "menu/menu_messages.h"
#include "platform/dos_name.h"
#include "values/text.h"
#include "values/value_codec.h"

namespace vko {
namespace {

using namespace menu_messages;

constexpr FieldEntryMessages kEntryMessages{kNewFieldName, kInvalidFieldName, kDuplicateFieldName,
                                            kFieldType,    kFieldWidth,       kFieldDecimals,
                                            kBadDecimals};

void Say(ModuleFrame& frame, int message) {
  frame.kernel().NewLine();
  frame.ShowMessage(message);
}

// What the prompt asks for: 1 to 8 ASCII letters and digits. The entry
// mode takes every character of a DOS name; the others are refused here.
bool IsLettersAndDigits(std::string_view name) {
  if (name.empty() || name.size() > 8) return false;
  for (const char c : name) {
    // The explicit ranges do not depend on the locale, and they refuse bytes above 7Fh whether
    // char is signed or not.
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

// The name of the new database, upper case; nullopt on Esc.
std::optional<std::string> AskName(ModuleFrame& frame) {
  const std::string drive = frame.common().dataDrive;
  for (;;) {
    frame.kernel().NewLine();
    frame.ShowMessage(kNewDatabaseName);
    const std::string entry = frame.InputLine(8, 'F');
    if (frame.IsEscape(entry)) return std::nullopt;
    std::string name(Trim(entry));
    DosName parsed;
    // The order matters: CheckDosName sees a name that has passed the first test, and fills
    // `parsed`, whose base replaces the typed text below, so "shop" goes on as "SHOP".
    if (!IsLettersAndDigits(name) ||
        CheckDosName(name, drive.empty() ? 'B' : drive[0], parsed) != 0) {
      Say(frame, kNotADatabaseName);
      continue;
    }
    name = parsed.base;
    if (!ExistingDatabaseFile(frame.dos(), drive, name).empty()) {
      Say(frame, kDatabaseExists);
      continue;
    }
    return name;
  }
}

}  // namespace

bool CreateNewDatabase(ModuleFrame& frame) {
  Kernel& k = frame.kernel();
  CommonBlock& common = frame.block();
  k.ClearScreen();
  frame.ShowTitle(Trim(frame.GetMessage(kNewDatabaseTitle).first));
  k.NewLine();
  const std::optional<std::string> name = AskName(frame);
  if (!name) return false;
  k.NewLine();
  frame.ShowMessage(kNewDatabaseHeading);
  const std::string title = frame.InputLine(30, 'C');
  if (frame.IsEscape(title)) return false;

  DatabaseDefinition def;
  def.defName = PadText(*name, 8);
  def.databaseTitle = PadText(Trim(title), 30);
  def.createdDate = common.todayDate;
  def.changedDate = common.todayDate;
  def.password = std::string(kNoPassword);
  def.masterRecordLength = static_cast<int16_t>(MasterFieldsAt(0));
  k.NewLine();
  Say(frame, kMasterFieldsFollow);
  while (def.fieldCount < kMaxFields) {
    const std::optional<FieldDef> field = EnterNewField(frame, def, kEntryMessages);
    // Esc here ends the list of fields, not the dialogue; with no field entered yet, the check
    // after the loop goes back to the menu.
    if (!field) break;
    if (def.fieldCount == 0 && field->type != 'C') {
      // The key index is built on the first field's characters.
      Say(frame, kKeyIsCharacters);
      // The count has not been raised, so the next answer is again tried as field 1: after a
      // refused number AMOUNT, CODE with type C6 becomes the key.
      continue;
    }
    // Fields are numbered from 1, so the count is raised first and then serves as the new field's
    // index. The record length grows in step: 1 byte before the fields, then 6 for CODE and 8 for
    // PRICE, makes 15.
    def.fieldCount += 1;
    def.masterFieldCount = def.fieldCount;
    def.fields[static_cast<size_t>(def.fieldCount)] = *field;
    def.masterRecordLength = static_cast<int16_t>(def.masterRecordLength + StorageWidth(*field));
  }
  if (def.fieldCount == 0) return false;
  k.NewLine();
  Say(frame, kCreateNow);
  if (!frame.AskYesNo()) return false;
  CreateDatabase(frame.dos(), common.dataDrive, *name, def);
  return ChooseDatabaseNamed(frame, *name);
}

}  // namespace vko
