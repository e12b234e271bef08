// Where printed output goes.
//
// The kernel hands the printer PC character bytes; a print job runs from the
// first byte after the previous job's end up to EndJob. Sinks that write
// somewhere real convert to UTF-8 and keep every other byte (CR LF, form
// feed) as it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/run_time_error.h"

namespace vko {

class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  // Appends bytes to the current job (starting one if none is open).
  // Raises run-time error 57 when the destination fails.
  virtual void Write(std::string_view pcBytes) = 0;
  // Ends the current job; harmless when none is open.
  virtual void EndJob() = 0;
  // Raises 57 when a job is certain to fail before it starts (a printer
  // file whose directory does not exist), so that a program can find it
  // before the user has made every choice of a list.
  virtual void CheckReady() {}
};

// Test double: keeps every job in memory, in PC bytes.
class RecordingPrinter : public PrinterSink {
 public:
  // When set, CheckReady raises 57 naming this destination.
  std::string notReady;
  void CheckReady() override {
    if (!notReady.empty()) {
      throw RunTimeError{kDeviceIo, 0, -1, "printer not ready", {}, notReady};
    }
  }
  void Write(std::string_view pcBytes) override {
    current_ += pcBytes;
    open_ = true;
  }
  void EndJob() override {
    if (!open_) return;
    jobs_.push_back(std::move(current_));
    current_.clear();
    open_ = false;
  }
  // Finished jobs.
  const std::vector<std::string>& jobs() const { return jobs_; }
  // The job still open (empty when none).
  const std::string& current() const { return current_; }
  // Everything printed, finished jobs and the open one.
  std::string all() const {
    std::string out;
    for (const auto& job : jobs_) out += job;
    return out + current_;
  }

 private:
  std::vector<std::string> jobs_;
  std::string current_;
  bool open_ = false;
};

// Prints nowhere: for runs without a printer destination.
class NullPrinter : public PrinterSink {
 public:
  void Write(std::string_view) override {}
  void EndJob() override {}
};

}  // namespace vko
