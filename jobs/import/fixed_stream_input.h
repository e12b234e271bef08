// Fixed-width copy input read as a stream, one record at a time: for an
// input that cannot be read at a position (a pipe, standard input), and so
// that memory follows the record length whatever the size of the input.
// The records are those of the fixed-width reader (input_reader.h): record
// length the sum of the column widths, column i the i-th slice; the input
// ends before a record whose first byte is below 32 and at the end of the
// bytes, a last record cut short being filled with zero bytes.
#pragma once

#include <memory>

#include "jobs/import/input_reader.h"
#include "platform/text_file.h"

namespace vko::importing {

std::unique_ptr<CopyInput> MakeFixedStreamInput(ByteSource source, const CopySpec& spec);

}  // namespace vko::importing
