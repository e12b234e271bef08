#include "frame/paged_printer.h"

#include <algorithm>

#include "platform/message_numbers.h"

namespace vko {
namespace {

// The line counter before the first page: past the end of any page.
constexpr int kBeforeFirstPage = 9999;
// Lines at the foot of a page that what is kept together leaves free.
constexpr int kFreeAtFoot = 3;

}  // namespace

PagedPrinter::PagedPrinter(ModuleFrame& frame, int pageLength,
                           std::function<std::vector<std::string>(int page)> heading)
    : frame_(frame),
      kernel_(frame.kernel()),
      pageLength_(pageLength),
      heading_(std::move(heading)) {}

void PagedPrinter::Start() {
  const MessageParts working = frame_.GetMessage(msg::kWorking);
  statusText_ = working.first;
  interruptKey_ = working.second;
  // The bytes that are the interruption key, in either case, looked up by
  // each poll instead of upper-casing what it found.
  for (int b = 0; b < 256; ++b) {
    std::string key(1, static_cast<char>(b));
    UpperCaseInPlace(key);
    interruptByte_[static_cast<size_t>(b)] = key == interruptKey_;
  }
  lineCounter_ = kBeforeFirstPage;
  pageNumber_ = 0;
  state_ = State::kGoOn;
  statusShown_ = false;
}

void PagedPrinter::BeginMeasure() {
  measuring_ = true;
  measured_ = 0;
}

int PagedPrinter::EndMeasure() {
  measuring_ = false;
  return measured_;
}

bool PagedPrinter::KeepTogether(int lines) {
  const int lastLine = lineCounter_ + lines - 1;
  if (measuring_ || lastLine <= pageLength_ - kFreeAtFoot) return false;
  NewPage();
  return true;
}

void PagedPrinter::NewPage() {
  FillPage();
  lineCounter_ = 1;
  ++pageNumber_;
  for (const std::string& line : heading_(pageNumber_)) PrintLine(line);
}

void PagedPrinter::PrintLine(std::string_view line) {
  if (measuring_) {
    ++measured_;
    return;
  }
  out_.assign(line);
  PrintAndClear(out_);
}

void PagedPrinter::PrintAndClear(std::string& line) {
  if (measuring_) {
    ++measured_;
    line.clear();
    return;
  }
  ++lineCounter_;
  // Only a line that ends in a blank has anything to trim.
  if (!line.empty() && line.back() == ' ') {
    const int length = std::clamp(kernel_.TrimmedLength(line), 0, static_cast<int>(line.size()));
    line.resize(static_cast<size_t>(length));
  }
  // The line and its CR LF go to the printer as one piece: the bytes of
  // ShowText and NewLine, in one call down to the printer file.
  line += "\r\n";
  kernel_.PrinterOn();
  kernel_.ShowText(line);
  kernel_.PrinterOff();
  line.clear();
  Poll();
}

void PagedPrinter::Poll() {
  if (measuring_) return;
  // Printing leaves the screen alone, so the status screen drawn by an
  // earlier poll of this pass still stands; drawing it again for every line
  // would cost more than the line.
  if (!statusShown_) ShowStatus();
  // Kept between polls rather than made anew by each; after a poll that
  // found nothing it still holds the marker.
  std::string& key = key_;
  const std::string& marker = frame_.common().noKeyMarker;
  if (key.size() != 1 || marker.size() != 1 || key[0] != marker[0]) key = marker;
  kernel_.ToggleInputMode();
  kernel_.PollKey(key);
  bool interrupted = false;
  if (key.size() == 1 && interruptKey_.size() == 1) {
    interrupted = interruptByte_[static_cast<unsigned char>(key[0])];
  } else if (!interruptKey_.empty()) {
    UpperCaseInPlace(key);
    interrupted = key == interruptKey_;
  }
  if (interrupted) {
    AskWhetherToGoOn();
  } else {
    kernel_.ToggleInputMode();
  }
}

void PagedPrinter::ShowStatus() {
  kernel_.ClearScreen();
  kernel_.NewLine();
  kernel_.HighlightOn();
  kernel_.ShowText(statusText_);
  kernel_.HighlightOff();
  kernel_.NewLine();
  statusShown_ = true;
}

void PagedPrinter::AskWhetherToGoOn() {
  kernel_.NewLine();
  kernel_.NewLine();
  kernel_.ShowText(frame_.GetMessage(msg::kInterrupted).second);
  const int answer = frame_.WaitEscOrLetters(frame_.GetMessage(msg::kReadyToPrint).second);
  kernel_.ToggleInputMode();
  statusShown_ = false;  // the question is on the screen now
  state_ = answer == 1 ? State::kGoOn : answer == 3 ? State::kStartAgain : State::kStop;
}

void PagedPrinter::FillPage() {
  if (measuring_) return;
  while (lineCounter_ <= pageLength_) PrintLine("");
}

void PagedPrinter::Finish() {
  FillPage();
  kernel_.EndPrintJob();
}

void PagedPrinter::Abandon() { kernel_.EndPrintJob(); }

}  // namespace vko
