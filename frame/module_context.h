// What a module program's entry point is given: the kernel, the file
// system, the common block it found on arrival, and the way to the next
// program. Module logic lives in a library taking this context; each
// program's main.cpp only builds the real one.
#pragma once

#include "frame/common_block.h"
#include "platform/chainer.h"
#include "platform/dos.h"
#include "platform/kernel.h"

namespace vko {

struct ModuleContext {
  Kernel& kernel;
  Dos& dos;
  CommonBlock& common;
  Chainer& chainer;
  // The directory the programs and the message file are in, as the user
  // knows it (empty when not known, as in tests).
  std::string programDirectory = {};
  // The character set exported files are written in (the export_charset
  // setting); empty for the PC character set.
  std::string exportCharset = {};
};

}  // namespace vko
