// Fuzz target: a lookup table (.TBL) in either layout. The input is the
// table file. A table whose header the reader accepts must fit in the file
// (every row it counts lies within it, the column widths within the record
// length), and lookups of a text, a number and a date in it, by bisection
// or row by row, must end with a value column no wider than its width.
#include <cstdlib>

#include "fuzz/fuzz_files.h"
#include "jobs/export/lookup_table.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"
#include "values/dates.h"
#include "values/mbf.h"

using namespace vko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryDos dos;
  dos.SetFile("B:T.TBL", std::string(fuzz::InputView(data, size)));
  try {
    const Result<exporting::TableShape> shape = exporting::ReadTableShape(dos, "B:T.TBL");
    if (!shape) return 0;
    const exporting::TableShape& s = shape.value();
    fuzz::Require(s.recordLength > 0 && s.rows >= 0);
    fuzz::Require(int64_t{s.rows + 1} * s.recordLength <= static_cast<int64_t>(size));
    int total = 0;
    for (int w : s.widths) total += w;
    fuzz::Require(!s.newLayout || total <= s.recordLength);

    DateStyle dates;
    dates.format = 5;
    exporting::LookupTables tables(dos, dates);
    const std::string number = *EncodeMbf(20);
    const struct {
      std::string stored;
      char type;
    } lookups[] = {{"ANNA  ", 'C'}, {number, '2'}, {PackDate(120, 3, 1), 'D'}, {"", 'C'}};
    for (const auto& l : lookups) {
      if (!tables.Lookup(l.stored, l.type, "B:T.TBL")) continue;
      for (int c = 1; c <= s.valueColumns(); ++c) {
        fuzz::Require(tables.ValueColumn(c).size() <=
                      static_cast<size_t>(s.widths[static_cast<size_t>(c + 1)]));
      }
    }
  } catch (const RunTimeError&) {
  }
  return 0;
}
