#include "platform/printer_sinks.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "platform/pc_charset.h"
#include "platform/run_time_error.h"
#include "platform/error_places.h"

namespace vko {
namespace {

constexpr int kPlaceFilePrinter = place::kFilePrinter;
constexpr int kPlacePipePrinter = place::kPipePrinter;

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

FilePrinter::~FilePrinter() {
  if (file_) std::fclose(file_);
}

void FilePrinter::Write(std::string_view pcBytes) {
  if (!file_) {
    file_ = std::fopen(path_.c_str(), "ae");  // not inherited by the next program
    if (!file_) Raise(kDeviceIo, kPlaceFilePrinter, Reason("printer file " + path_));
  }
  std::string out = PcToUtf8(pcBytes);
  // Flushed at once: a program that chains away must not leave printed
  // lines in a buffer.
  if (std::fwrite(out.data(), 1, out.size(), file_) != out.size() || std::fflush(file_) != 0) {
    Raise(kDeviceIo, kPlaceFilePrinter, Reason("printer file " + path_));
  }
}

void FilePrinter::EndJob() {
  if (!file_) return;
  std::FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0) Raise(kDeviceIo, kPlaceFilePrinter, Reason("printer file " + path_));
}

PipePrinter::~PipePrinter() {
  if (pipe_) pclose(pipe_);
}

void PipePrinter::Write(std::string_view pcBytes) {
  if (!pipe_) {
    // A print command that ends early must give an I/O error, not kill the
    // program with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    std::fflush(nullptr);
    pipe_ = popen(command_.c_str(), "we");  // not inherited by the next program
    if (!pipe_) Raise(kDeviceIo, kPlacePipePrinter, Reason("print command " + command_));
  }
  std::string out = PcToUtf8(pcBytes);
  if (std::fwrite(out.data(), 1, out.size(), pipe_) != out.size() || std::fflush(pipe_) != 0) {
    std::FILE* p = pipe_;
    pipe_ = nullptr;
    pclose(p);
    Raise(kDeviceIo, kPlacePipePrinter, Reason("print command " + command_));
  }
}

void PipePrinter::EndJob() {
  if (!pipe_) return;
  std::FILE* p = pipe_;
  pipe_ = nullptr;
  int status = pclose(p);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Raise(kDeviceIo, kPlacePipePrinter, "print command " + command_ + " failed");
  }
}

std::unique_ptr<PrinterSink> MakePrinterSink(std::string_view destination) {
  if (destination.empty()) return nullptr;
  if (destination.front() == '|') {
    std::string command(destination.substr(1));
    if (command.find_first_not_of(' ') == std::string::npos) return nullptr;
    return std::make_unique<PipePrinter>(command);
  }
  return std::make_unique<FilePrinter>(std::string(destination));
}

}  // namespace vko
