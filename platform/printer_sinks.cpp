#include "platform/printer_sinks.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/error_places.h"
#include "platform/pc_charset.h"
#include "platform/run_time_error.h"

namespace vko {
namespace {

constexpr int kPlaceFilePrinter = place::kFilePrinter;
constexpr int kPlacePipePrinter = place::kPipePrinter;

// Which PC bytes are their own UTF-8 form, as the character tables say:
// ASCII, controls included, with every table iconv gives.
struct AsIsBytes {
  std::array<bool, 256> byte{};
  bool allAscii = true;
  AsIsBytes() {
    for (int b = 0; b < 256; ++b) {
      const std::string& utf8 = PcByteToUtf8(static_cast<unsigned char>(b));
      byte[static_cast<size_t>(b)] = utf8.size() == 1 && utf8[0] == static_cast<char>(b);
      if (b < 0x80 && !byte[static_cast<size_t>(b)]) allAscii = false;
    }
  }
};

const AsIsBytes& AsIs() {
  static const AsIsBytes asIs;
  return asIs;
}

template <typename Word>
Word Load(const char* from) {
  Word word;
  std::memcpy(&word, from, sizeof word);
  return word;
}

template <typename Word>
uint64_t Move(const char* from, char* to) {
  const Word word = Load<Word>(from);
  std::memcpy(to, &word, sizeof word);
  return word;
}

// Copies `text` to `to` a word at a time (the last word overlapping the one
// before it rather than ending in a byte loop) and tells whether every byte
// was below 0x80. The common piece, ASCII only, is copied and tested in one
// pass.
bool CopiedAscii(std::string_view text, char* to) {
  const char* const from = text.data();
  const size_t n = text.size();
  uint64_t high = 0;
  if (n >= 8) {
    for (size_t at = 0; at + 8 <= n; at += 8) high |= Move<uint64_t>(from + at, to + at);
    high |= Move<uint64_t>(from + n - 8, to + n - 8);
  } else if (n >= 4) {
    high = Move<uint32_t>(from, to) | Move<uint32_t>(from + n - 4, to + n - 4);
  } else {
    for (size_t at = 0; at < n; ++at) {
      to[at] = from[at];
      high |= static_cast<unsigned char>(from[at]);
    }
  }
  return (high & 0x8080808080808080u) == 0;
}

// Whether `pc` can be written as it is, without a conversion.
bool KeptAsIs(std::string_view pc) {
  for (const char c : pc) {
    if (!AsIs().byte[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

// Error 57 that says where the output was to go.
[[noreturn]] void RaiseFailed(int place, const std::string& where, std::string detail) {
  throw RunTimeError{kDeviceIo, place, -1, std::move(detail), {}, where};
}

}  // namespace

FilePrinter::~FilePrinter() {
  if (fd_ < 0) return;
  held_.Flush();
  ::close(fd_);
}

void FilePrinter::Failed() {
  RaiseFailed(kPlaceFilePrinter, path_, Reason("printer file " + path_));
}

void FilePrinter::WriteFailed() {
  const int error = errno;
  held_.Attach(-1, {}, 0);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  broken_ = true;
  errno = error;
  Failed();
}

void FilePrinter::Open() {
  // Not inherited by the next program, which opens the file itself.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd_ < 0) Failed();
  held_.Attach(fd_, "printer file " + path_, kPlaceFilePrinter);
  asciiAsIs_ = AsIs().allAscii;
}

void FilePrinter::AppendConverted(std::string_view pcBytes) {
  if (!held_.Append(PcToUtf8(pcBytes))) WriteFailed();
}

void FilePrinter::Write(std::string_view pcBytes) {
  if (broken_) {
    RaiseFailed(kPlaceFilePrinter, path_,
                "printer file " + path_ + ": an earlier write of this job failed");
  }
  if (fd_ < 0) Open();
  // ASCII that fits goes straight into the held buffer, tested on the way;
  // what it copied counts only when every byte was ASCII.
  char* const room = held_.Room(pcBytes.size());
  if (room != nullptr && asciiAsIs_ && CopiedAscii(pcBytes, room)) {
    held_.Commit(pcBytes.size());
    return;
  }
  WriteSlowly(pcBytes);
}

void FilePrinter::WriteSlowly(std::string_view pcBytes) {
  if (!KeptAsIs(pcBytes)) {
    AppendConverted(pcBytes);
  } else if (!held_.Append(pcBytes)) {
    WriteFailed();
  }
}

// A broken job was reported at the write that failed; its end only clears it.
void FilePrinter::EndJob() {
  broken_ = false;
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  const bool written = held_.Flush();
  const int error = errno;
  held_.Attach(-1, {}, 0);
  if (::close(fd) != 0 || !written) {
    if (!written) errno = error;
    Failed();
  }
}

void FilePrinter::CheckReady() {
  const size_t slash = path_.rfind('/');
  if (slash == std::string::npos) return;  // the working directory is there
  const std::string dir = slash == 0 ? "/" : path_.substr(0, slash);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    RaiseFailed(kPlaceFilePrinter, path_,
                "the directory " + dir + " of the printer file does not exist");
  }
}

PipePrinter::~PipePrinter() {
  if (pipe_) pclose(pipe_);
}

void PipePrinter::Write(std::string_view pcBytes) {
  if (broken_) {
    RaiseFailed(kPlacePipePrinter, "|" + command_,
                "print command " + command_ + ": an earlier write of this job failed");
  }
  if (!pipe_) {
    // A print command that ends early must give an I/O error, not kill the
    // program with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    std::fflush(nullptr);
    // The command's own words go to the log, not over the screen.
    std::string quoted = "'";
    for (const char c : logPath_) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    const std::string line = "{ " + command_ + "\n} >>" + quoted + " 2>&1";
    pipe_ = popen(line.c_str(), "we");  // not inherited by the next program
    if (!pipe_) RaiseFailed(kPlacePipePrinter, "|" + command_, Reason("print command " + command_));
  }
  std::string out = PcToUtf8(pcBytes);
  if (std::fwrite(out.data(), 1, out.size(), pipe_) != out.size() || std::fflush(pipe_) != 0) {
    const std::string reason = Reason("print command " + command_);
    std::FILE* p = pipe_;
    pipe_ = nullptr;
    broken_ = true;
    pclose(p);
    RaiseFailed(kPlacePipePrinter, "|" + command_, reason);
  }
}

void PipePrinter::EndJob() {
  broken_ = false;
  if (!pipe_) return;
  std::FILE* p = pipe_;
  pipe_ = nullptr;
  int status = pclose(p);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    RaiseFailed(kPlacePipePrinter, "|" + command_,
                "print command " + command_ + " failed (what it said is in " + logPath_ + ")");
  }
}

std::string PrintCommandLog() {
  std::string dir;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/') {
    dir = state;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    dir = std::string(home) + "/.local/state";
  } else {
    return "/dev/null";
  }
  dir += "/vko";
  // Each level, as mkdir -p would; one that cannot be made sends the words away.
  for (size_t at = 1; at != std::string::npos;) {
    at = dir.find('/', at + 1);
    const std::string part = dir.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return "/dev/null";
  }
  return dir + "/print.log";
}

std::unique_ptr<PrinterSink> MakePrinterSink(std::string_view destination) {
  if (destination.empty()) return nullptr;
  if (destination.front() == '|') {
    std::string command(destination.substr(1));
    if (command.find_first_not_of(' ') == std::string::npos) return nullptr;
    return std::make_unique<PipePrinter>(command, PrintCommandLog());
  }
  return std::make_unique<FilePrinter>(std::string(destination));
}

}  // namespace vko
