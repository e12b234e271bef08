/*
 * Places report text on numbered pages by tracking the current line and the width left on it.
 * Begin must come first; Show uses up width, NewLine restores it and turns a full page, and
 * FieldItem builds on both. Esc only sets a flag, which stays set until the next Begin, so callers
 * have to test aborted() and stop by themselves.
 */
#include "modules/statistics/report_page.h"

#include <algorithm>

#include "frame/date_entry.h"
#include "platform/message_numbers.h"
#include "modules/statistics/statistics_messages.h"
#include "values/format_number.h"
#include "values/mbf.h"

namespace vko::statistics {

std::string FieldText(const FieldDef& field, std::string_view bytes, const CommonBlock& common) {
  if (field.type == 'C') return std::string(bytes);
  if (field.type == 'D') {
    std::string date = FormatDate(bytes, common);
    // Pads a short date and cuts a long one, so date items always take 10 characters.
    date.resize(10, ' ');
    return date;
  }
  std::string out(static_cast<size_t>(std::max(field.width, 1)), ' ');
  // The type of a number field is its count of decimals as a digit: '2' gives 2.
  FormatNumber(DecodeMbf(bytes), field.type - '0', out);
  return out;
}

ReportPage::ReportPage(ModuleFrame& frame, bool printing)
    : frame_(frame), kernel_(frame.kernel()), printing_(printing) {
  const CommonBlock& common = frame.common();
  linesPerPage_ = printing ? common.pageLength - 6 : common.screenRows - 2;
  width_ = printing ? common.printWidth : common.screenColumns - 1;
  free_ = width_;
  interruptKey_ = frame.GetMessage(msg::kWorking).second;
  UpperCaseInPlace(interruptKey_);
}

void ReportPage::Heading() {
  const CommonBlock& common = frame_.common();
  kernel_.ShowText(std::string(10, ' ') + common.databaseName + std::string(20, ' ') +
                   FormatDate(common.todayDate, common) + std::string(20, ' ') +
                   frame_.GetMessage(statistics_messages::kPage).first + std::to_string(page_));
  kernel_.NewLine();
  kernel_.NewLine();
  lineCount_ = 3;
  free_ = width_;
}

void ReportPage::Begin() {
  page_ = 1;
  aborted_ = false;
  if (printing_) {
    Heading();
  } else {
    kernel_.ClearScreen();
    lineCount_ = 1;
    free_ = width_;
  }
}

void ReportPage::Show(std::string_view text) {
  kernel_.ShowText(text);
  free_ -= static_cast<int>(text.size());
}

void ReportPage::NewLine() {
  if (lineCount_ < linesPerPage_) {
    kernel_.NewLine();
    ++lineCount_;
  } else if (printing_) {
    kernel_.ShowText(frame_.common().listingLead);
    // Counted up first, because Heading prints the number.
    ++page_;
    Heading();
  } else {
    kernel_.NewLine();
    if (frame_.WaitSpaceOrEsc() == 0) aborted_ = true;
    kernel_.ClearScreen();
    lineCount_ = 1;
  }
  free_ = width_;
}

void ReportPage::Interruption() {
  if (!printing_) return;
  std::string key = frame_.common().noKeyMarker;
  kernel_.PollKey(key);
  if (key == frame_.common().noKeyMarker) return;
  UpperCaseInPlace(key);
  // Only the first character of the message part counts, and an empty part turns the interruption
  // off. Other keys read by the poll are dropped.
  if (interruptKey_.empty() || key != interruptKey_.substr(0, 1)) return;
  // Off during the pause, so that its output stays off the paper; after Esc it remains off.
  kernel_.PrinterOff();
  kernel_.NewLine();
  if (frame_.WaitSpaceOrEsc() == 0) {
    aborted_ = true;
    return;
  }
  frame_.NewLines(2);
  frame_.ShowMessage(msg::kWorking);
  kernel_.NewLine();
  kernel_.PrinterOn();
}

void ReportPage::FieldItem(int f, std::string_view bytes) {
  Interruption();
  if (aborted_) return;
  const FieldDef& field = frame_.common().definition.fields[static_cast<size_t>(f)];
  const std::string item = " (" + std::to_string(f) + ")";
  std::string text = FieldText(field, bytes, frame_.common());
  // With width 79 and field 12, " (12)" takes 5 characters and leaves 79 - 7 - 5 = 67 for the
  // text.
  const int room = std::max(0, width_ - kLabelWidth - static_cast<int>(item.size()));
  if (static_cast<int>(text.size()) > room) text.resize(static_cast<size_t>(room));
  const int length = static_cast<int>(item.size() + text.size());
  if (length > free_) {
    NewLine();
    // The new line may have turned a screen page, where Esc aborts.
    if (aborted_) return;
    kernel_.ShowText(std::string(kLabelWidth, ' '));
    free_ = width_ - kLabelWidth;
  }
  Show(item + text);
}

}  // namespace vko::statistics
