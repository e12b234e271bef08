// The real printer destinations: a file that every job is appended to, or a
// print command that each job is piped into.
//
// Jobs arrive in PC character bytes and leave in UTF-8; control bytes (CR LF,
// form feed) pass unchanged. A file is opened at the first byte of a job and
// closed at its end; what is printed to it is held in memory (HeldOutput)
// and written when the buffer fills, at the end of the job, before a chain
// and on every way out, signals included. A command is started at the first
// byte of a job and waited for at its end. Failures are run-time error 57
// (device I/O error). A write that fails breaks the job: the file or the
// command is let go, every later write of the job raises 57 again and
// reaches nobody, so that no output goes on behind a gap, and the job's end
// starts afresh.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/held_output.h"
#include "platform/printer.h"

namespace vko {

class FilePrinter : public PrinterSink {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  ~FilePrinter() override;
  FilePrinter(const FilePrinter&) = delete;
  FilePrinter& operator=(const FilePrinter&) = delete;
  void Write(std::string_view pcBytes) override;
  void EndJob() override;
  void CheckReady() override;

 private:
  [[noreturn]] void Failed();
  // A write failed: lets the file go and breaks the job.
  [[noreturn]] void WriteFailed();
  // The first byte of a job, bytes that are not their own UTF-8 and pieces
  // that do not fit in the held buffer: kept out of the way of the short
  // ASCII pieces nearly every write is.
  [[gnu::cold]] void Open();
  [[gnu::cold]] void WriteSlowly(std::string_view pcBytes);
  [[gnu::cold]] void AppendConverted(std::string_view pcBytes);
  std::string path_;
  int fd_ = -1;
  bool asciiAsIs_ = false;  // ASCII bytes are their own UTF-8 (known once open)
  bool broken_ = false;     // a write of this job failed
  HeldOutput held_;
};

// What a print command says (lp's "request id is ...") would land on the
// full screen: its standard output and error are appended to `logPath`
// instead.
class PipePrinter : public PrinterSink {
 public:
  PipePrinter(std::string command, std::string logPath)
      : command_(std::move(command)), logPath_(std::move(logPath)) {}
  ~PipePrinter() override;
  PipePrinter(const PipePrinter&) = delete;
  PipePrinter& operator=(const PipePrinter&) = delete;
  void Write(std::string_view pcBytes) override;
  void EndJob() override;

 private:
  std::string command_;
  std::string logPath_;
  std::FILE* pipe_ = nullptr;
  bool broken_ = false;  // a write of this job failed
};

// A destination written as a file path, or as "|command" for a print
// command. Null for an empty destination.
std::unique_ptr<PrinterSink> MakePrinterSink(std::string_view destination);

// Where a print command's own output goes: "vko/print.log" in
// $XDG_STATE_HOME, else in ~/.local/state (the directory made when
// missing); /dev/null when neither can be used.
std::string PrintCommandLog();

}  // namespace vko
