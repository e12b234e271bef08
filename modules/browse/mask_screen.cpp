/*
 * Draws a mask page by page and moves values between the records and the editor's item lists.
 * DrawPage writes the mask text first and the field values over it; ShowWindow fills the repeated
 * slots of a window from successive detail records. BuildFieldList and StoreFieldList are a pair:
 * the second matches items to fields only by walking the mask in the same order with the same
 * filters, so it needs the page and file the list was built with.
 */
#include "modules/browse/mask_screen.h"

#include "platform/kernel.h"
#include "values/mbf.h"

namespace vko::browse {

MaskScreen::MaskScreen(Prompter& prompter, FieldEditor& editor, const Mask& mask,
                       const DatabaseDefinition& def, MaskRecords& records)
    : prompter_(prompter), editor_(editor), mask_(mask), def_(def), records_(records) {}

void MaskScreen::WriteRow(int row, int page) {
  Kernel& k = prompter_.kernel();
  k.SetCursor(ScreenRow(row, page), 0);
  int source = row;
  if (const int w = mask_.WindowAt(row)) {
    const MaskWindow& win = mask_.windows[w];
    // The slots repeat the text of the first one. With firstRow 5 and height 2, row 8 lies in slot
    // 2 and takes its text from row 6.
    const int slot = (row - win.firstRow) / win.height + 1;
    if (slot > win.slots) {
      k.ClearToEndOfLine();
      return;
    }
    source = win.firstRow + (row - win.firstRow) % win.height;
  }
  const std::string& line = mask_.lines[static_cast<size_t>(source - 1)];
  const int length = k.TrimmedLength(line);
  k.ShowText(std::string_view(line).substr(0, static_cast<size_t>(length)));
  if (length < mask_.columns) k.ClearToEndOfLine();
}

void MaskScreen::DrawPage(int page) {
  prompter_.kernel().ClearScreen();
  const int p = mask_.pageHeight();
  for (int r = page * p + 1; r <= page * p + p; ++r) WriteRow(r, page);
  std::vector<EditItem> fields;
  for (const int code : mask_.inputOrder) {
    const Placement& pl = mask_.placements[code];
    if (code > kLastDatabaseCode || !pl.placed() || mask_.PageOf(pl.row) != page) continue;
    if (!records_.HasValues(def_.fields[code].fileNumber)) continue;
    fields.push_back({ScreenRow(pl.row, page), pl.column, pl.flags, pl.displayType(),
                      CodeWidth(code, def_), records_.FieldValue(code)});
  }
  editor_.Edit(fields, EditMode::kDisplayOnly);
}

std::vector<EditItem> MaskScreen::BuildFieldList(int page, int file) {
  std::vector<EditItem> items;
  for (const int code : mask_.inputOrder) {
    const Placement& pl = mask_.placements[code];
    if (!pl.placed() || mask_.PageOf(pl.row) != page) continue;
    EditItem item{ScreenRow(pl.row, page), pl.column, pl.flags, pl.displayType(),
                  CodeWidth(code, def_),   {}};
    if (code <= kLastDatabaseCode) {
      if (def_.fields[code].fileNumber != file) continue;
      item.value = records_.FieldValue(code);
    } else if (file != 0) {
      continue;
    } else if (code <= kLastScratchCode) {
      item.value = EncodeMbf(scratch).value_or(std::string(8, '\0'));
    } else {
      // A count is worked out from the records, so its item is protected, and StoreFieldList
      // writes nothing back for it.
      item.value = *EncodeMbf(records_.DetailCount(code - kFirstCountCode + 1));
      item.flags |= kFlagProtected;
    }
    items.push_back(std::move(item));
  }
  return items;
}

void MaskScreen::StoreFieldList(const std::vector<EditItem>& items, int page, int file) {
  size_t i = 0;
  for (const int code : mask_.inputOrder) {
    const Placement& pl = mask_.placements[code];
    if (!pl.placed() || mask_.PageOf(pl.row) != page) continue;
    if (code <= kLastDatabaseCode ? def_.fields[code].fileNumber != file : file != 0) continue;
    if (i >= items.size()) return;
    // i moves on for a count item too, although it is not stored; otherwise the items after it
    // would go to the wrong fields.
    const EditItem& item = items[i++];
    if (code <= kLastDatabaseCode) {
      records_.SetFieldValue(code, item.value);
    } else if (code <= kLastScratchCode) {
      // The scratch codes share this one number, so the last of them in input order decides.
      scratch = DecodeMbf(item.value);
    }
  }
}

void MaskScreen::ShowMasterFields(int page) {
  std::vector<EditItem> items = BuildFieldList(page, 0);
  editor_.Edit(items, EditMode::kDisplayOnly);
}

void MaskScreen::ShowWindow(int w, int page, int16_t top) {
  const MaskWindow& win = mask_.windows[w];
  if (!win.used() || mask_.PageOf(win.firstRow) != page) return;
  int filled = 0;
  if (top >= 1) {
    records_.ReadDetail(w, top);
    const std::vector<EditItem> list = BuildFieldList(page, w);
    for (int q = 1; q <= win.slots; ++q) {
      // The list is built anew for later slots because its values come from the detail record that
      // NextDetail has just moved to.
      std::vector<EditItem> items = q == 1 ? list : BuildFieldList(page, w);
      for (EditItem& item : items) item.row += (q - 1) * win.height;
      editor_.Edit(items, EditMode::kDisplayOnly);
      filled = q;
      if (q == win.slots || !records_.NextDetail()) break;
    }
    // The loop has moved on through the records, so the top one is read again and is current on
    // return.
    records_.ReadDetail(w, top);
  }
  // Slots without a record get their bare mask text back, which removes values drawn there
  // earlier. With firstRow 5, height 2 and two slots filled, this starts at row 9.
  for (int r = win.firstRow + filled * win.height; r <= win.lastRow; ++r) WriteRow(r, page);
}

void ProtectOrderFields(Mask& mask, const DatabaseDefinition& def, int sortField) {
  // Only a field the mask shows: flags on an unplaced one would make it
  // count as placed (at row 0, with a display type nobody checked).
  const auto protect = [&](int code) {
    // A code outside the database fields, such as a sort field of 0, is ignored, and never reaches
    // the index below.
    if (code < 1 || code > kLastDatabaseCode) return;
    Placement& p = mask.placements[code];
    if (p.placed()) p.flags |= kFlagProtected;
  };
  protect(1);
  for (int k = 1; k <= def.detailFileCount; ++k) protect(def.detail[k].firstField);
  protect(sortField);
}

}  // namespace vko::browse
