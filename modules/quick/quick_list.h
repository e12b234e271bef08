// The quick list: a printed column listing of chosen fields of the master
// records in key order, optionally limited to a range of one master or
// list-file field, optionally with the records of one detail file (the list
// file) under each master record as a table with a column header.
//
// Page layout, pageLength lines a page (frame/paged_printer.h): a header
// line (date, page number), the title line, then master blocks (an empty
// line and the master columns, wrapped at the print width) and detail lines.
// A page break never splits a master block or a detail line, and a new page
// before a detail line repeats the detail column header. The last page is
// filled with empty lines to the page length. Line counts of a block and a
// detail line are measured once before printing; they do not depend on the
// values.
//
// After every printed line, and before every block and detail line, the
// keyboard is polled; the interruption key offers go on, stop, and start
// the list again (a new print job).
#pragma once

#include "engine/engine.h"
#include "frame/module_frame.h"

namespace vko::quick {

void RunQuickList(ModuleFrame& frame, Engine& engine);

}  // namespace vko::quick
