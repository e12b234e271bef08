// The file a command writes where the user named it on its command line:
//   "-"                 standard output
//   a FIFO, a character device or a socket (the name's links followed):
//                       a stream, written straight and never replaced
//   a regular file, or a name not there yet: a file, written under a work
//                       name beside it and renamed over it when complete
//                       (keeping its mode, platform/work_file.h); a symbolic
//                       link is followed to the file it names, so the link
//                       stays a link
//   anything else (a directory): refused
// An export to a stream is made whole first, in a directory of its own
// under the temporary directory, and then copied to the stream.
#pragma once

#include <ostream>
#include <string>

#include "platform/result.h"

namespace vko {

struct OutputTarget {
  enum class Kind { kStandardOutput, kStream, kFile };
  Kind kind = Kind::kFile;
  std::string path;       // as given (a stream) or with its links followed (a file)
  std::string directory;  // for a file: the absolute directory it lies in
  bool stream() const { return kind != Kind::kFile; }
};

Result<OutputTarget> ResolveOutput(const std::string& output);

// A new directory under the temporary directory, removed with what it
// holds at the end; path() is empty when none could be made.
class HostTempDirectory {
 public:
  HostTempDirectory();
  HostTempDirectory(const HostTempDirectory&) = delete;
  HostTempDirectory& operator=(const HostTempDirectory&) = delete;
  ~HostTempDirectory();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Copies the file `from` to the stream `target` (`out` for standard
// output); false when it could not be written in full.
bool CopyToOutput(const std::string& from, const OutputTarget& target, std::ostream& out);

}  // namespace vko
