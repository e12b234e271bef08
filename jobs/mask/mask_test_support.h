// Test support of the screen masks: a small definition, a two-page mask
// with two windows over it, and the mask turned into file text and back.
//
// The definition: master 1 KEY C 8, 2 NAME C 12, 3 PRICE 2 9, 4 BORN D 10;
// detail 1: 5 ITEM C 10, 6 QTY 0 4; detail 2: 7 NOTE C 20.
//
// The mask (25 x 80, page height 23): page 0 holds the master fields on
// rows 1-3 and window 1 on rows 5-11, a 3-row template (rows 5-7, its third
// row the text "---") and so 2 slots, row 11 below them; page 1 holds
// window 2 on rows 25-28 with a blank template (1 row, 4 slots) and the
// scratch number (codes 128, 129) and the count of detail file 1 (160).
#pragma once

#include <memory>
#include <string>

#include "jobs/mask/mask.h"
#include "platform/memory_dos.h"
#include "platform/text_file.h"
#include "values/database_definition.h"

namespace vko::mask::testing {

inline DatabaseDefinition SampleDefinition() {
  DatabaseDefinition def;
  def.defName = "SHOP    ";
  struct F {
    int file, width;
    char type;
    const char* name;
  };
  const F fields[] = {{0, 8, 'C', "KEY"},   {0, 12, 'C', "NAME"}, {0, 9, '2', "PRICE"},
                      {0, 10, 'D', "BORN"}, {1, 10, 'C', "ITEM"}, {1, 4, '0', "QTY"},
                      {2, 20, 'C', "NOTE"}};
  int f = 0;
  for (const F& x : fields) {
    FieldDef& d = def.fields[++f];
    d.fileNumber = x.file;
    d.width = x.width;
    d.type = x.type;
    d.name = x.name;
  }
  def.fieldCount = f;
  def.masterFieldCount = 4;
  def.detailFileCount = 2;
  def.detail[1].firstField = 5;
  def.detail[1].detailFieldCount = 2;
  def.detail[2].firstField = 7;
  def.detail[2].detailFieldCount = 1;
  return def;
}

inline void Place(Mask& m, int code, int row, int column, const char* text, int flags = 0) {
  m.placements[code] = {row, column, flags, text};
  m.inputOrder.push_back(code);
}

inline Mask SampleMask() {
  Mask m;
  m.columns = 80;
  m.rows = 25;
  m.databaseName = "SHOP";
  m.makerNote = "sample";
  m.permissions = {0, 0, 1, 1, 0, 0};
  m.lines.assign(46, std::string());
  m.lines[0] = "Key:";
  m.lines[1] = "Name:";
  m.lines[2] = "Price:";
  m.lines[3] = "Born:";
  m.lines[4] = "Item:";
  m.lines[5] = "Qty:";
  m.lines[6] = "---";
  m.lines[23] = "Notes";
  m.lines[29] = "Scratch:" + std::string(25, ' ') + "again:";
  m.lines[30] = "Items:";
  m.windows[1].firstRow = 5;
  m.windows[1].lastRow = 11;
  m.windows[2].firstRow = 25;
  m.windows[2].lastRow = 28;
  Place(m, 1, 1, 10, "C");
  Place(m, 2, 2, 10, "C");
  Place(m, 3, 3, 10, "2");
  Place(m, 4, 4, 10, "D");
  Place(m, 5, 5, 10, "C");
  Place(m, 6, 6, 10, "0");
  Place(m, 7, 25, 2, "C");
  Place(m, 128, 30, 9, "2");
  Place(m, 129, 30, 40, "2");
  Place(m, 160, 31, 9, "0");
  return m;
}

inline std::string MaskText(const Mask& mask) {
  std::string out;
  auto writer = MakeLineWriter([&](std::string_view b) { out += b; }, nullptr, 0);
  WriteMask(*writer, mask);
  writer->Close();
  return out;
}

inline std::unique_ptr<TextReader> ReaderOf(const std::string& text) {
  auto pos = std::make_shared<size_t>(0);
  auto data = std::make_shared<std::string>(text);
  return MakeItemReader([pos, data](char* buffer, size_t size) {
    const size_t n = std::min(size, data->size() - *pos);
    data->copy(buffer, n, *pos);
    *pos += n;
    return n;
  });
}

// What reading a mask came to: read whole, made for another screen size or
// another database, or damaged (`text` saying how).
struct MaskOutcome {
  enum Kind { kNone, kScreenSize, kDatabase, kDamaged } kind = kNone;
  std::string text;
};

// Reads the head of a mask for a screen of `columns` x `rows` and the
// database `name` into `head`.
inline MaskOutcome ReadHead(TextReader& in, int rows, int columns, const std::string& name,
                            MaskHead& head) {
  const Result<MaskHead> read = ReadMaskHead(in, rows, columns, name);
  if (!read) return {MaskOutcome::kDamaged, read.problem()};
  head = read.value();
  if (head.fit == MaskHead::kOtherScreen) return {MaskOutcome::kScreenSize, {}};
  if (head.fit == MaskHead::kOtherDatabase) return {MaskOutcome::kDatabase, {}};
  return {};
}

// Reads the rest of a mask after its head.
inline MaskOutcome ReadBody(TextReader& in, const MaskHead& head, const DatabaseDefinition& def,
                            Mask& mask) {
  const Status read = ReadMaskBody(in, head, def, mask);
  if (!read) return {MaskOutcome::kDamaged, read.problem()};
  return {};
}

// Reads a whole mask for a 25 x 80 screen and the database SHOP.
inline MaskOutcome ReadText(const std::string& text, Mask& mask,
                            const DatabaseDefinition& def = SampleDefinition()) {
  auto in = ReaderOf(text);
  MaskHead head;
  MaskOutcome r = ReadHead(*in, 25, 80, "SHOP", head);
  if (r.kind != MaskOutcome::kNone) return r;
  return ReadBody(*in, head, def, mask);
}

}  // namespace vko::mask::testing
