/*
 * Edits a working copy of a database's structure in memory, and at the end merges it into a
 * definition ready to be saved. The fields of all files lie in one run numbered from 1, the master
 * file's first, then those of each detail file in turn, so a change in one file can move the
 * numbers of the files after it. StartWorking makes the copy, SelectFile or AddDetailFile sets the
 * file that the field edits act on (0 is the master file), and the flags raised on the way record
 * what sort of change was made.
 */
#include "jobs/restructure/working_definition.h"

namespace vko::restructure {
namespace {

DetailFileDef& Detail(DatabaseDefinition& def, int k) { return def.detail[static_cast<size_t>(k)]; }
FieldDef& Field(DatabaseDefinition& def, int f) { return def.fields[static_cast<size_t>(f)]; }

}  // namespace

FieldMap IdentityFieldMap() {
  FieldMap map{};
  for (int f = 0; f <= kMaxFields; ++f) map[static_cast<size_t>(f)] = f;
  return map;
}

int WorkingDefinition::first() const {
  return currentFile == 0 ? 1 : def.detail[static_cast<size_t>(currentFile)].firstField;
}

int WorkingDefinition::last() const {
  if (currentFile == 0) return def.masterFieldCount;
  const DetailFileDef& d = def.detail[static_cast<size_t>(currentFile)];
  // For a detail file without fields yet this is one less than first(), so RemoveField refuses
  // every number there.
  return d.firstField + d.detailFieldCount - 1;
}

WorkingDefinition StartWorking(const DatabaseDefinition& def) {
  WorkingDefinition w;
  w.def = def;
  // Stays at the starting count while AddDetailFile raises the one in def, so InsertField sets
  // numbersShifted only when a file present from the start follows.
  w.startDetailFiles = def.detailFileCount;
  return w;
}

void SelectFile(WorkingDefinition& w, int k) { w.currentFile = k; }

bool InsertField(WorkingDefinition& w, const std::string& name, char type, int width) {
  DatabaseDefinition& def = w.def;
  if (def.fieldCount >= kMaxFields) return false;
  const int c = w.currentFile;
  FieldDef field{c, width, type, name};
  const int storage = StorageWidth(field);
  w.convertNeeded = true;
  // A field added to a file before the last one moves the later files' numbers.
  if (c < w.startDetailFiles) w.numbersShifted = true;
  int at = 0;
  if (c == 0) {
    def.masterRecordLength = static_cast<int16_t>(def.masterRecordLength + storage);
    def.masterFieldCount += 1;
    at = def.masterFieldCount;
  } else {
    DetailFileDef& d = Detail(def, c);
    at = d.firstField + d.detailFieldCount;
    d.detailFieldCount += 1;
    d.detailRecordLength = static_cast<int16_t>(d.detailRecordLength + storage);
  }
  for (int k = c + 1; k <= def.detailFileCount; ++k) Detail(def, k).firstField += 1;
  // Runs from the top down so that no field is overwritten before it is copied. With master fields
  // 1 to 3 and detail fields 4 to 6, a new master field takes 4 and the others become 5 to 7.
  for (int f = def.fieldCount; f >= at; --f) Field(def, f + 1) = Field(def, f);
  Field(def, at) = field;
  def.fieldCount += 1;
  w.fieldMap[static_cast<size_t>(at)] = 0;
  return true;
}

bool RemoveField(WorkingDefinition& w, int f) {
  // A file's first field cannot be removed, nor can a field outside the selected file.
  if (f <= w.first() || f > w.last()) return false;
  DatabaseDefinition& def = w.def;
  const int c = w.currentFile;
  const int storage = StorageWidth(Field(def, f));
  w.convertNeeded = true;
  w.numbersShifted = true;
  if (c == 0) {
    def.masterRecordLength = static_cast<int16_t>(def.masterRecordLength - storage);
    def.masterFieldCount -= 1;
  } else {
    DetailFileDef& d = Detail(def, c);
    d.detailFieldCount -= 1;
    d.detailRecordLength = static_cast<int16_t>(d.detailRecordLength - storage);
  }
  for (int k = c + 1; k <= def.detailFileCount; ++k) Detail(def, k).firstField -= 1;
  for (int g = f; g < def.fieldCount; ++g) Field(def, g) = Field(def, g + 1);
  Field(def, def.fieldCount) = FieldDef{};
  def.fieldCount -= 1;
  // The map is indexed by the present number and closes up as the fields do: from an identity map,
  // removing field 3 leaves 4 in entry 3.
  for (int g = f; g < kMaxFields; ++g) {
    w.fieldMap[static_cast<size_t>(g)] = w.fieldMap[static_cast<size_t>(g + 1)];
  }
  return true;
}

// Field f must belong to the selected file, since a text field's change of width is added to that
// file's record length.
void ChangeField(WorkingDefinition& w, int f, const std::string& name, char type, int width) {
  FieldDef& field = Field(w.def, f);
  field.name = name;
  // A field of type D takes only the new name; a text field below keeps its type but can change
  // width.
  if (field.type == 'D') return;
  if (field.type != 'C') field.type = type;
  if (field.width == width) return;
  const int difference = width - field.width;
  field.width = width;
  w.widthChanged = true;
  if (field.type != 'C') return;  // a number is stored in 8 bytes whatever its width
  if (w.currentFile == 0) {
    w.def.masterRecordLength = static_cast<int16_t>(w.def.masterRecordLength + difference);
  } else {
    DetailFileDef& d = Detail(w.def, w.currentFile);
    d.detailRecordLength = static_cast<int16_t>(d.detailRecordLength + difference);
  }
  w.convertNeeded = true;
}

bool AddDetailFile(WorkingDefinition& w) {
  DatabaseDefinition& def = w.def;
  if (def.detailFileCount >= kMaxDetailFiles) return false;
  w.newDetailFile = true;
  def.masterRecordLength = static_cast<int16_t>(def.masterRecordLength + 6);
  def.detailFileCount += 1;
  DetailFileDef& d = Detail(def, def.detailFileCount);
  // The file starts empty just past the last field, so the first InsertField lands on this number.
  d.firstField = def.fieldCount + 1;
  d.detailFieldCount = 0;
  d.detailRecordLength = 7;
  d.detailCount = 0;
  d.highestRecord = 0;
  d.freeHead = -1;
  w.currentFile = def.detailFileCount;
  return true;
}

DatabaseDefinition SavedDefinition(const DatabaseDefinition& inForce, const WorkingDefinition& w,
                                   const std::string& today) {
  // Whatever is not copied below stays as in force, including field entries past the new
  // fieldCount, so readers must go by the counts.
  DatabaseDefinition saved = inForce;
  const DatabaseDefinition& def = w.def;
  saved.createdDate = today;
  saved.changedDate = today;
  saved.changeCounter = 0;
  saved.masterCount = def.masterCount;
  saved.fieldCount = def.fieldCount;
  saved.detailFileCount = def.detailFileCount;
  saved.masterRecordLength = def.masterRecordLength;
  saved.masterFieldCount = def.masterFieldCount;
  for (int k = 1; k <= def.detailFileCount; ++k) {
    saved.detail[static_cast<size_t>(k)] = def.detail[static_cast<size_t>(k)];
  }
  for (int f = 1; f <= def.fieldCount; ++f) {
    saved.fields[static_cast<size_t>(f)] = def.fields[static_cast<size_t>(f)];
  }
  return saved;
}

}  // namespace vko::restructure
