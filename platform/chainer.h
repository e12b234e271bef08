// Handing control to the next program, as DOS chaining did.
//
// The real chainer writes the session (shared area and common block) and
// replaces the running process by the named program; it returns only when
// the program cannot be started. Tests substitute a chainer that records the
// request and returns true.
#pragma once

#include <string>
#include <string_view>

namespace vko {

class Chainer {
 public:
  virtual ~Chainer() = default;
  // `program` is a DOS program file name such as "VKOQUICK.EXE".
  // Returns false when it could not be started.
  virtual bool Start(std::string_view program) = 0;
  // Whether `program` is there to be started at all (a module not built or
  // not installed is not).
  virtual bool Installed(std::string_view program) const = 0;
};

}  // namespace vko
