// A printed listing in pages of a fixed length, which the user may
// interrupt.
//
// Lines are counted from 1 on each page; the line counter is the number of
// the next line. A page holds pageLength lines; what is kept together
// (KeepTogether) ends on line pageLength - 3 at the latest, else it begins
// the next page. Each page begins with its heading lines, asked for anew
// for every page. Before the first
// page the counter stands past any page, so that the first thing kept
// together starts page 1. Finish fills the last page with empty lines up to
// and including its last line, so that every page keeps the page length,
// and ends the print job; nothing printed gives an empty job.
//
// Each printed line goes to the printer trimmed of its trailing blanks (the
// kernel's TrimmedLength, asked of a line that ends in one) and ended by CR
// LF, in one piece, then the keyboard is polled. A poll shows the status text
// (message kWorking) highlighted on a cleared screen (the first poll of a
// pass and the first after the question below draw it; the screen is the
// printer's own during a pass, so it stays drawn) and looks for the
// interruption key (kWorking's second part, either case) typed ahead. That
// key asks kInterrupted's second part, answered with the letters of
// kReadyToPrint's second part: the first goes on, the second stops, the third
// starts the listing again (the job so far is ended as it stands, without
// filling); Esc stops as well. Every poll that finds the key sets the state
// anew.
//
// While measuring, printed lines are only counted: nothing is printed,
// polled or kept together.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/module_frame.h"

namespace vko {

class PagedPrinter {
 public:
  enum class State { kGoOn, kStop, kStartAgain };

  // `heading(page)` gives the lines that begin page `page` (1, 2, ...).
  PagedPrinter(ModuleFrame& frame, int pageLength,
               std::function<std::vector<std::string>(int page)> heading);

  // Begins a pass over the listing: before the first page, going on, with
  // the texts of the poll fetched.
  void Start();

  // Counts the lines printed from here on instead of printing them, until
  // EndMeasure, which gives their number.
  void BeginMeasure();
  int EndMeasure();
  bool measuring() const { return measuring_; }

  // Starts a new page unless `lines` more lines fit on this one; true when
  // a new page began.
  bool KeepTogether(int lines);
  // Fills the page, then begins the next one with its heading.
  void NewPage();
  void PrintLine(std::string_view line);
  // The same for a line the caller lays out in `line`, which is left empty
  // (its storage is used for the CR LF and kept for the next line).
  void PrintAndClear(std::string& line);
  // Looks at the keyboard for the interruption key (see above).
  void Poll();

  // Stops the listing: there is nothing more to list.
  void Stop() { state_ = State::kStop; }
  State state() const { return state_; }
  bool goingOn() const { return state_ == State::kGoOn; }
  // Pages begun in this pass.
  int pageNumber() const { return pageNumber_; }

  // Fills the last page and ends the print job.
  void Finish();
  // Ends the print job as it stands (the listing starts again).
  void Abandon();

 private:
  void FillPage();
  // Out of the way of the poll made after every line: they run once a pass
  // and when the interruption key is found.
  [[gnu::cold]] void ShowStatus();
  [[gnu::cold]] void AskWhetherToGoOn();

  ModuleFrame& frame_;
  Kernel& kernel_;
  const int pageLength_;
  std::function<std::vector<std::string>(int)> heading_;
  std::string statusText_;
  std::string interruptKey_;
  std::string out_;                        // the line being printed, with its CR LF
  std::string key_;                        // what the last poll found
  std::array<bool, 256> interruptByte_{};  // a one-byte key that interrupts
  int lineCounter_ = 0;
  int pageNumber_ = 0;
  int measured_ = 0;
  bool measuring_ = false;
  bool statusShown_ = false;  // the status screen stands since the last poll
  State state_ = State::kGoOn;
};

}  // namespace vko
