/*
 * Lays out a mask for a database by walking its definition, first the master fields, then one
 * window per detail file. A single row counter runs down both pages as mask rows 1 to 2 * p, p
 * being the page height, and the text of row r is m.lines[r - 1]. The place helper records a
 * field's position and appends its code to the input order, so the order of the calls is the order
 * of input. Fields too wide for the screen go to leftOut, while running out of rows fails the
 * whole mask.
 */
#include "jobs/mask/default_mask.h"

#include <algorithm>

namespace vko::mask {

namespace {

// A field name as shown: without the "." padding of the definition.
std::string ShownName(const FieldDef& f) {
  const std::string name = BareFieldName(f);
  return name.empty() ? "?" : name;
}

void PutText(std::string& line, int column, const std::string& text) {
  // Text past the right edge is cut, so the line keeps its length; this test also keeps the
  // subtractions below from wrapping.
  if (column >= static_cast<int>(line.size())) return;
  line.replace(static_cast<size_t>(column),
               std::min(text.size(), line.size() - static_cast<size_t>(column)),
               text.substr(0, line.size() - static_cast<size_t>(column)));
}

}  // namespace

Status CheckMaskPassword(const std::string& password) {
  if (password.size() > static_cast<size_t>(kPasswordLength)) {
    return Problem{"a password has at most 8 characters"};
  }
  for (const char c : password) {
    if (!PasswordKey(static_cast<unsigned char>(c))) {
      return Problem{
          "a password may hold letters, digits, blanks and the signs from \" to z, "
          "but not \"" +
          std::string(1, c) + "\""};
    }
  }
  return Status::Done();
}

Result<DefaultMask> MakeDefaultMask(const DatabaseDefinition& def, const std::string& databaseName,
                                    int columns, int rows, const std::string& password) {
  if (const Status s = CheckMaskPassword(password); !s) return Problem{s.problem()};
  DefaultMask out;
  Mask& m = out.mask;
  m.columns = columns;
  m.rows = rows;
  m.databaseName = databaseName;
  m.makerNote = "default mask";
  if (!password.empty()) {
    std::string typed = password;
    // Padded before scrambling, since the mask reader accepts a password item of exactly
    // kPasswordLength characters or an empty one.
    typed.resize(kPasswordLength, ' ');
    m.password = ScramblePassword(typed);
  }
  m.permissions[kEditMasterItem] = 1;
  m.permissions[kEditDetailItem] = 1;
  const int p = m.pageHeight();
  if (p < 2) return Problem{"the screen has too few rows for a mask"};
  m.lines.assign(static_cast<size_t>(2 * p), std::string(static_cast<size_t>(columns), ' '));

  const auto place = [&](int code, int row, int column, char type, int flags) {
    m.placements[code] = {row, column, flags, std::string(1, type)};
    m.inputOrder.push_back(code);
  };
  const auto protectedFlag = [&](int f) {
    if (f == 1) return kFlagProtected;
    for (int k = 1; k <= def.detailFileCount; ++k) {
      if (def.detail[k].firstField == f) return kFlagProtected;
    }
    return 0;
  };

  // Master fields, one a row, the values in one column after the names.
  int labelWidth = 0;
  for (int f = 1; f <= def.fieldCount; ++f) {
    if (def.fields[f].fileNumber == 0) {
      // Two more than the name, for the colon and a blank: PRICE gives 7.
      labelWidth = std::max(labelWidth, static_cast<int>(ShownName(def.fields[f]).size()) + 2);
    }
  }
  int row = 1;  // the next free mask row
  for (int f = 1; f <= def.fieldCount; ++f) {
    const FieldDef& fd = def.fields[f];
    if (fd.fileNumber != 0) continue;
    if (fd.width > columns) {
      out.leftOut.push_back(f);
      continue;
    }
    if (row > 2 * p) return Problem{"the master fields do not fit on two pages"};
    // A wide field moves left to end at the edge. With 80 columns, width 76 and labelWidth 7 the
    // value starts at column 4 and "PRICE:" is cut to "PRI".
    const int column = std::min(labelWidth, columns - fd.width);
    std::string label = ShownName(fd) + ":";
    if (static_cast<int>(label.size()) > column)
      label.resize(static_cast<size_t>(std::max(column - 1, 0)));
    PutText(m.lines[static_cast<size_t>(row - 1)], 0, label);
    place(f, row, column, fd.type, protectedFlag(f));
    ++row;
  }

  // One window per detail file: a title row, then its rows on one page.
  for (int k = 1; k <= def.detailFileCount; ++k) {
    const DetailFileDef& d = def.detail[k];
    if (d.detailFieldCount < 1) continue;
    ++row;  // a blank row before the block
    // The last row of the page that holds row r: with p = 20, row 20 gives 20 and row 21 gives 40.
    const auto pageEnd = [&](int r) { return ((r - 1) / p + 1) * p; };
    // The title and at least two rows of the window on one page (or the
    // rest of page 1 when that is all there is).
    if (row <= p && row + 2 > p) row = p + 1;
    if (row + 1 > 2 * p) return Problem{"the windows of the detail files do not fit on two pages"};
    const int title = row;
    const int first = row + 1;
    const int last = std::min(first + kDefaultWindowRows - 1, pageEnd(first));
    m.windows[k].firstRow = first;
    m.windows[k].lastRow = last;
    std::string& titleLine = m.lines[static_cast<size_t>(title - 1)];
    int column = 0;
    for (int f = d.firstField; f < d.firstField + d.detailFieldCount; ++f) {
      const FieldDef& fd = def.fields[f];
      const std::string name = ShownName(fd);
      const int width = std::max(fd.width, static_cast<int>(name.size()));
      // `column` stays put for a field left out, so a later, narrower one may still take the
      // space.
      if (column + width > columns) {
        out.leftOut.push_back(f);
        continue;
      }
      PutText(titleLine, column, name);
      place(f, first, column, fd.type, protectedFlag(f));
      column += width + 1;
    }
    const std::string records = "Records:";
    const int countColumn = columns - kCountWidth;
    // With 80 columns and the count at column 74 the caption starts at 65, so the fields and the
    // blank after them must end by then. Without that room both caption and count are dropped.
    if (column + static_cast<int>(records.size()) + 1 <= countColumn) {
      PutText(titleLine, countColumn - static_cast<int>(records.size()) - 1, records);
      place(kFirstCountCode + k - 1, title, countColumn, '0', 0);
    }
    row = last + 1;
  }
  return out;
}

}  // namespace vko::mask
