/*
 * Each text starts as the built-in default and is replaced only if the message still has
 * characters once trailing blanks are cut, so an all-blank message changes nothing.
 */
#include "jobs/export/export_texts.h"

#include "platform/message_numbers.h"

namespace vko::exporting {
namespace {

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

ExportTexts ExportTextsFrom(MessageFile& messages) {
  ExportTexts texts;
  if (std::string t = Trimmed(messages.Get(kDateHeadingMessage).first); !t.empty()) {
    texts.dateHeading = t;
  }
  if (std::string t = Trimmed(messages.Get(msg::kMonthNames).first); !t.empty()) {
    texts.monthNames = t;
  }
  return texts;
}

}  // namespace vko::exporting
