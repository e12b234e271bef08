// The SYLK reader of copy input. The file is read line by line; only cell
// lines (beginning with "C") count. A cell's fields follow ";" and a letter:
// ";Y" its row (when above 0; otherwise the row of the cell line before
// goes on), ";X" its column (missing: 0), ";K" its value, either in double
// quotes (up to the next quote) or bare (up to the next ";" or the line end).
//
// Rows 1 to 3 are headings and skipped. An input record is a run of
// consecutive cells of one row; it ends at a cell of another row, which
// starts the next record, or at the end of the file. A cell whose column is
// 0, beyond the column count or a column without target is ignored.
#pragma once

#include <memory>

#include "jobs/import/input_reader.h"

namespace vko::importing {

std::unique_ptr<CopyInput> MakeSylkInput(std::unique_ptr<TextReader> in, const CopySpec& spec);

}  // namespace vko::importing
