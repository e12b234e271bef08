// The DIF reader of copy input. The header is skipped up to the first "BOT"
// (the start of the first tuple); an "EOD" there means the file holds no
// data. Each tuple is one input record: for each column a value, written as
// a line "type,number" and a string line. Type 1 gives the string (without
// its quotes), type 0 the number as text: the whole rest of its line, so
// that a number with a decimal comma ("0,2612,13") stays one value; type -1 ends the tuple early, its
// string "BOT" starting the next tuple and "EOD" ending the input. After the
// last column the next tuple's start is read; values beyond the column count
// are passed over. Columns an early end does not reach get the empty text
// (never a value of an earlier record). A tuple holding no value is no
// record.
#pragma once

#include <memory>

#include "jobs/import/input_reader.h"

namespace vko::importing {

std::unique_ptr<CopyInput> MakeDifInput(std::unique_ptr<TextReader> in, const CopySpec& spec);

}  // namespace vko::importing
