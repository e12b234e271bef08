// The file a command writes where the user named it with --output:
//   "-"                 standard output
//   a FIFO, a character device or a socket (the name's links followed): written
//                       straight, as a stream, never replaced
//   a regular file, or a name not there yet: written under a work name beside
//                       it and renamed over it when complete, keeping its mode;
//                       a symbolic link is followed to the file it names (the
//                       link stays a link)
//   anything else (a directory): refused
#pragma once

#include <string>

#include "platform/result.h"

namespace vko {

struct OutputTarget {
  enum class Kind { kStandardOutput, kStream, kFile };
  Kind kind = Kind::kFile;
  std::string path;       // as given (stream) or with its links followed (file)
  std::string directory;  // for a file: the directory its work file goes to
  bool stream() const { return kind != Kind::kFile; }
};

Result<OutputTarget> ResolveOutput(const std::string& output);

}  // namespace vko
