// The readers of copy input: each splits its file into input records, one
// text per column of the copy specification (columns read and ignored, and
// columns a record does not reach, get the empty text).
//
//   format 0  fixed-width records: record length the sum of the column
//             widths, record k at (k - 1) x length, column i its i-th slice.
//             The input ends before a record whose first byte is below 32
//             and at the end of the file.
//   1 to 3    delimited items (commas and line ends separate, texts bare or
//             in double quotes): each input record is the next n items.
//   4         SYLK (sylk_reader.h).
//   5         DIF (dif_reader.h).
//
// A reader never raises at the end of its file, however the file ends; a
// run-time error of the file itself (a device error) passes on.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/import/copy_spec.h"
#include "platform/dos.h"

namespace vko::importing {

class CopyInput {
 public:
  virtual ~CopyInput() = default;
  // The next input record, `texts` resized to the column count; false when
  // the input has ended (texts unspecified).
  virtual bool Next(std::vector<std::string>& texts) = 0;
};

// Opens the input file `name` (a DOS name) in the specification's format;
// raises 53 when it is missing.
std::unique_ptr<CopyInput> OpenCopyInput(Dos& dos, std::string_view name, const CopySpec& spec);

// The character set a text input file `name` is written in, judged from its
// bytes: "UTF-8" when they are valid UTF-8 holding a character beyond ASCII
// (as the exports write texts by default; the PC set's accented letters are
// lone bytes that are no UTF-8 sequence), "WINDOWS-1252" when every byte
// beyond ASCII is a letter of that set's upper half (0xC0 to 0xFF) and none
// is one of the PC set's accented letters or box-drawing characters (0x80
// to 0xBF), as the DIF export writes them; else "PC", the set the database
// keeps. A fixed-width input (format 0) is always read in the PC set.
std::string InputCharsetOf(Dos& dos, std::string_view name);

// OpenCopyInput reading a text input written in `charset` (as
// InputCharsetOf names it) in the PC set; each character with no place in
// it is read as "?" and adds one to `*replaced`.
std::unique_ptr<CopyInput> OpenCopyInput(Dos& dos, std::string_view name, const CopySpec& spec,
                                         std::string_view charset, std::shared_ptr<int> replaced);

// The readers over an open file: format 0 over its records, formats 1 to 5
// over the item reader of a text file.
std::unique_ptr<CopyInput> MakeFixedInput(std::unique_ptr<RecordFile> file, const CopySpec& spec);
// Format 0 over the bytes of a whole file held in memory.
std::unique_ptr<CopyInput> MakeFixedInput(std::string bytes, const CopySpec& spec);
std::unique_ptr<CopyInput> MakeTextInput(std::unique_ptr<TextReader> in, const CopySpec& spec);

// The number of items on the first line of a delimited file: the commas
// outside double quotes up to the first line end, plus one. An empty file
// holds `expected` items.
int CountFirstLineItems(TextReader& in, int expected);

// The texts of a fixed-width record, one a column of `columns` at its width
// (empty for a column `read` leaves out); `texts` is resized to the columns.
void SliceRecord(const std::string& record, const std::vector<CopyColumn>& columns,
                 const std::vector<bool>& read, std::vector<std::string>& texts);

// Which columns keep their text: those with a target field.
std::vector<bool> ColumnsRead(const CopySpec& spec);

}  // namespace vko::importing
