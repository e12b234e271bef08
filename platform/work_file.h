// Work files on host paths: the file an output is written to under a name
// of its own before it takes the name the user gave.
//
// A work file is always a new file: it is created with O_CREAT | O_EXCL |
// O_NOFOLLOW, so an entry already there (a file left by a killed run, or a
// symbolic link planted under the work name) is never written to or
// through; that is a problem for the caller to report, not a failure of
// the disk. Writes go through the line writer: the first that fails raises
// its run-time error (61 for a full disk, 70 for a refused one, 72 for any
// other) and every later one raises it again.
//
// PutWorkFileInPlace gives the work file the permission bits of the file
// it replaces (when there is one), syncs it, renames it over the target and
// syncs the directory; a failure of any step raises as above.
#pragma once

#include <memory>
#include <string>

#include "platform/dos.h"
#include "platform/result.h"

namespace vko {

Result<std::unique_ptr<TextWriter>> CreateWorkFile(const std::string& path);

void PutWorkFileInPlace(const std::string& work, const std::string& target);

}  // namespace vko
