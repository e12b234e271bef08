// A new database made from the menu: its name and title, then the fields of
// its master record asked one by one with the questions of the definition
// module (frame/field_entry), the first field being the key. Confirmed, the
// empty database is written on the data drive as the tool writes one and
// becomes the current database. Detail files are added afterwards with the
// definition module.
#pragma once

#include "frame/module_frame.h"

namespace vko {

// True when a database was created and chosen; false when the user went
// back (Esc, or No at the last question) with nothing written.
bool CreateNewDatabase(ModuleFrame& frame);

}  // namespace vko
