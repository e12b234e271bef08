// Paths of the host file system as the command line names them, before any
// of them is a drive: whether a directory is there, a path made absolute,
// the names in a directory, the parts of a path, and the work-file steps of
// writing a file whole (remove, rename). Everything above platform/ asks here rather than
// calling the file system itself.
//
// Paths are plain strings in the host's form ("/" between parts). The part
// functions only look at the text and never touch the disk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace vko {

// Whether `path` names a directory (following symbolic links).
bool IsHostDirectory(const std::string& path);

// Whether anything exists at `path`.
bool HostPathExists(const std::string& path);

// `path` made absolute against the working directory, without "." and ".."
// parts; an empty path is the working directory.
std::string AbsoluteHostPath(const std::string& path);

// The size and the time of the last change (in seconds) of the regular file
// at `path`, which tell one input from another; nullopt for anything else
// (missing, a pipe, a device).
struct HostFileStamp {
  int64_t size = 0;
  int64_t modified = 0;
};
std::optional<HostFileStamp> HostFileStampOf(const std::string& path);

// Makes `path` and the missing directories above it.
Status MakeHostDirectories(const std::string& path);

// The names of the entries of directory `dir`, in no set order; none when
// it cannot be read.
std::vector<std::string> HostDirectoryNames(const std::string& dir);

// Removes the file at `path` when it is there; a failure is ignored, as this
// only clears away work files.
void RemoveHostFile(const std::string& path);

// Gives the file `from` the name `to`, replacing a file of that name.
Status RenameHostFile(const std::string& from, const std::string& to);

// The parts of a path: "dir/NAME.EXT" has the parent "dir", the stem
// "NAME" and the extension ".EXT" (dot included, "" when there is none).
std::string HostParent(const std::string& path);
std::string HostStem(const std::string& path);
std::string HostExtension(const std::string& path);

// `name` inside the directory `dir`.
std::string JoinHostPath(const std::string& dir, const std::string& name);

}  // namespace vko
