/*
 * Clears away one database by asking repeatedly for a file of it that still exists and deleting
 * that file, until no name comes back.
 */
#include "tools/vkotool/replace_database.h"

#include <memory>
#include <string>

#include "engine/create_database.h"

namespace vko {

Status RemoveDatabaseFiles(Dos& dos, std::string_view drive, std::string_view base) {
  // Held until the return, so it covers the whole loop.
  const std::unique_ptr<FileLock> lock = dos.LockDatabase(std::string(drive) + std::string(base));
  if (!lock) return Problem{"it is in use by another program"};
  for (std::string file = ExistingDatabaseFile(dos, drive, base); !file.empty();
       file = ExistingDatabaseFile(dos, drive, base)) {
    dos.Delete(std::string(drive) + file);
  }
  return Status::Done();
}

}  // namespace vko
