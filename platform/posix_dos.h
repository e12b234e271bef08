// The real Dos: drive letters map to host directories (DriveConfig).
//
// A DOS name is looked up in its drive's directory ignoring case (the
// upper-case spelling wins when several entries differ only in case); new
// files are created in upper case. Only regular files are files: a
// directory, device or pipe of that name is a path/file access error (75).
// Host entries that are no valid DOS names are invisible.
//
// On the program drive an executable without extension ("vkoquick") is the
// program file "VKOQUICK.EXE": listed and found under that name only, and
// protected: opening, replacing, deleting or renaming it raises 70.
//
// Host failures become run-time errors: ENOENT 53, ENOSPC/EDQUOT/EFBIG 61
// (with the drive), EACCES/EPERM/EROFS 70, EISDIR/ENOTDIR and impossible
// renames 75, EMFILE/ENFILE 67, EIO and anything else 72 (with the drive).
// A drive letter without a directory is a device error (72) on that drive;
// a directory that is missing is "disk not ready" (71), or "path not found"
// (76) once it has vanished during the run. A record write that extends
// the file is all or nothing: on a full disk no part of the record stays.
// Flush is fdatasync: what the handle wrote before it is on the disk after
// it; a handle that wrote nothing since its last Flush has nothing to push.
// Replace syncs the new file, gives it the permission bits of the file it
// replaces, renames it and syncs the directory; a failure of any of these,
// the directory sync included, is raised (EIO: 72 on the drive).
//
// The database lock is an advisory flock on the database's ".DEF" file, not
// inherited by programs chained to. Without a ".DEF" there is nothing to
// guard yet and the lock holds nothing; on a file system without flock the
// lock holds nothing either.
#pragma once

#include <memory>

#include "platform/config.h"
#include "platform/dos.h"

namespace vko {

std::unique_ptr<Dos> MakePosixDos(const DriveConfig& config);

}  // namespace vko
