// Putting a mask on the screen: a page's background text with its windows,
// the master fields, and the records of a detail chain repeated slot by slot
// in its window.
//
// A page is screen rows 0..P-1. A window's rows repeat its template (its
// first h rows) once per slot; rows below its last whole slot stay blank.
// Detail fields are placed in the first slot and moved down h rows for each
// further slot, so the mask reader's checks keep every value on the page.
// The field list of a page and a file holds, in input order, the codes of
// that file placed on that page: for file 0 the master fields, the scratch
// number (codes 128-159, all one number) and the detail counts (160-167,
// never edited).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/mask/mask.h"
#include "modules/browse/field_editor.h"

namespace vko::browse {
using namespace mask;

// Where the screen finds the values it shows.
class MaskRecords {
 public:
  virtual ~MaskRecords() = default;
  // Whether the buffer of file k (0 the master record) holds a record read
  // for this screen; a page shows only the fields of those.
  virtual bool HasValues(int k) = 0;
  // The stored bytes of field f as its file's buffer holds them.
  virtual std::string FieldValue(int f) = 0;
  virtual void SetFieldValue(int f, std::string_view value) = 0;
  // Detail records of detail file k under the current master record.
  virtual int DetailCount(int k) = 0;
  // Puts record `record` of detail file k into the detail buffer.
  virtual void ReadDetail(int k, int16_t record) = 0;
  // Moves to the next record of the chain; false (buffer unchanged) at its end.
  virtual bool NextDetail() = 0;
};

class MaskScreen {
 public:
  MaskScreen(Prompter& prompter, FieldEditor& editor, const Mask& mask,
             const DatabaseDefinition& def, MaskRecords& records);

  double scratch = 0;  // the number codes 128-159 show

  void DrawPage(int page);
  std::vector<EditItem> BuildFieldList(int page, int file);
  void StoreFieldList(const std::vector<EditItem>& items, int page, int file);
  void ShowMasterFields(int page);
  // Shows the chain from record `top` (-1: the template without values).
  void ShowWindow(int w, int page, int16_t top);

  // The screen row of mask row `row` on `page`.
  int ScreenRow(int row, int page) const { return row - 1 - page * mask_.pageHeight(); }

 private:
  // Writes the background of mask row `row` (a window's template repeated).
  void WriteRow(int row, int page);

  Prompter& prompter_;
  FieldEditor& editor_;
  const Mask& mask_;
  const DatabaseDefinition& def_;
  MaskRecords& records_;
};

// Adds the protection that keeps the key index and the chain order sound
// (field 1 and every detail file's first field) and that of the sort field.
void ProtectOrderFields(Mask& mask, const DatabaseDefinition& def, int sortField);

}  // namespace vko::browse
