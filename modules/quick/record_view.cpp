#include "modules/quick/record_view.h"

#include <algorithm>
#include <optional>

#include "frame/date_entry.h"
#include "modules/quick/quick_messages.h"
#include "platform/message_numbers.h"
#include "values/format_number.h"
#include "values/mbf.h"
#include "values/number_text.h"
#include "values/value_codec.h"

namespace vko::quick {

using namespace quick_messages;

namespace {

constexpr int kShownDateWidth = 10;
constexpr int kNameWidth = 16;
constexpr size_t kTitleKeyLength = 30;

int Decimals(const FieldDef& field) { return field.type - '0'; }

// The number in the field's width, or nothing when its digits do not fit.
// Only a positive number may give up its sign position.
std::optional<std::string> FitNumber(double value, const FieldDef& field) {
  std::string out(static_cast<size_t>(field.width > 0 ? field.width : 1), ' ');
  if (!FormatNumber(value, Decimals(field), out)) return out;
  const std::string text = NumberText(value, Decimals(field));
  if (!text.empty() && text[0] == ' ' && text.size() - 1 == out.size()) return text.substr(1);
  return std::nullopt;
}

}  // namespace

std::string ValueText(const FieldDef& field, std::string_view stored, const CommonBlock& common) {
  if (field.type == 'C') return std::string(stored);
  if (field.type == 'D') {
    std::string text = FormatDate(stored, common);
    if (text.size() < kShownDateWidth) text.resize(kShownDateWidth, ' ');
    return text;
  }
  if (auto text = FitNumber(DecodeMbf(stored), field)) return *text;
  return std::string(static_cast<size_t>(field.width > 0 ? field.width : 1), '*');
}

void AppendValueText(std::string& out, const FieldDef& field, std::string_view stored,
                     const CommonBlock& common) {
  if (field.type == 'C') {
    out += stored;  // no copy of its own for the commonest field
  } else {
    out += ValueText(field, stored, common);
  }
}

void ClearFields(Engine& engine, int first, int last) {
  const DatabaseDefinition& def = engine.definition();
  for (int f = first; f <= last; ++f) {
    engine.SetFieldBytes(f, EmptyValue(def.fields[static_cast<size_t>(f)]));
  }
}

std::string ShownName(const FieldDef& field) { return std::string(ShownNameCells(field).name()); }

ShownNameCells::ShownNameCells(const FieldDef& field) {
  static_assert(kNameWidth + 1 == std::tuple_size_v<decltype(cells_)>);
  const size_t n = std::min(field.name.size(), static_cast<size_t>(kNameWidth));
  std::copy_n(field.name.data(), n, cells_.data());
  std::fill(cells_.begin() + static_cast<long>(n), cells_.begin() + kNameWidth, '.');
  cells_[kNameWidth] = ':';
}

// "Quick entry: Master records: 12": the blank that ends a message text is
// dropped before the colon, and the count's sign position after it.
std::string MasterTitle(ModuleFrame& frame, Engine& engine) {
  return std::string(TrimRight(frame.GetMessage(kQuickEntry).first)) + ": " +
         frame.GetMessage(msg::kMasterRecords).first +
         std::to_string(engine.definition().masterCount);
}

std::string DetailTitle(ModuleFrame& frame, Engine& engine) {
  return frame.GetMessage(kDetailRecordOf).first +
         std::string(engine.FieldBytes(1).substr(0, kTitleKeyLength));
}

void ShowRecord(ModuleFrame& frame, Engine& engine, const std::string& title, int first, int last) {
  Kernel& k = frame.kernel();
  const DatabaseDefinition& def = engine.definition();
  const int width = frame.common().screenColumns;
  const int height = frame.common().screenRows;
  k.ClearScreen();
  frame.ShowTitle(title);
  int line = 2;
  int column = 0;
  auto newLine = [&] {
    k.NewLine();
    ++line;
    column = 0;
  };
  for (int f = first; f <= last; ++f) {
    const FieldDef& field = def.fields[static_cast<size_t>(f)];
    if (field.width + column + 18 > width - 1) {
      if (line >= height - 4) {
        frame.ClearPromptArea();
        frame.WaitSpace();
        k.ClearScreen();
        k.NewLine();
        line = 2;
      }
      newLine();
    }
    k.ShowText(ShownNameCells(field).label());
    column += 17;
    if (width - 18 < field.width + 1) newLine();
    const std::string value = ValueText(field, engine.FieldBytes(f), frame.common());
    k.HighlightOn();
    k.ShowText(value);
    k.HighlightOff();
    column += static_cast<int>(value.size());
    if (column < width - 3) {
      k.ShowText("  ");
      column += 2;
    }
  }
}

void SayFieldIsFixed(ModuleFrame& frame) {
  frame.ClearPromptArea();
  frame.ShowMessage(kFieldFixed);
  frame.WaitSpace();
}

// " (DDMMYY, * = today)": how a date is typed in the user's format, from
// message 327 (the six typed forms, 8 characters each, then the hint for
// today's date).
std::string DateFormHint(ModuleFrame& frame) {
  const MessageParts forms = frame.GetMessage(kDateForms);
  const size_t at = static_cast<size_t>(std::clamp(frame.common().dateFormat, 0, 5)) * 8;
  const std::string_view form = at < forms.first.size()
                                    ? TrimRight(std::string_view(forms.first).substr(at, 8))
                                    : std::string_view();
  if (form.empty()) return {};
  return " (" + std::string(form) + ", " + forms.second + ")";
}

FieldInput InputFieldValue(ModuleFrame& frame, int f, int refusal, const std::string* current) {
  const DatabaseDefinition& def = frame.common().definition;
  const FieldDef& field = def.fields[static_cast<size_t>(f)];
  Kernel& k = frame.kernel();
  const int rows = frame.common().screenRows;
  for (;;) {
    frame.ClearPromptArea();
    k.NewLine();
    if (refusal != 0) {
      k.HighlightOn();
      frame.ShowMessage(refusal);
      k.HighlightOff();
    }
    frame.ShowMessage(kEnterField);
    k.ShowText(ShownNameCells(field).name());
    if (field.type == 'D') k.ShowText(DateFormHint(frame));
    if (current != nullptr && rows > 3) {
      k.SetCursor(rows - 3, 0);
      k.ClearToEndOfLine();
      frame.ShowMessage(kValueNow);
      k.ShowText(TrimRight(ValueText(field, *current, frame.common())));
    }
    k.SetCursor(rows - 2, 0);
    // The entry area as wide as the field.
    if (current != nullptr) k.HighlightOn();
    FieldInput in;
    if (field.type == 'D') {
      const DateEntry date = AskDate(frame);
      k.HighlightOff();
      if (date.result == kDateEscape) {
        in.escape = true;
        return in;
      }
      if (date.result > kDateEscape) {
        // Said with the question, so that the cleared entry line does not
        // look like a lost key; no key wait, so typed keys go to the entry.
        refusal = kNotADate;
        continue;
      }
      in.value = date.result == kDateToday ? frame.common().todayDate : date.stored;
      return in;
    }
    const bool number = field.type != 'C';
    const std::string entry = frame.InputLine(field.width, field.type);
    k.HighlightOff();
    if (frame.IsEscape(entry)) {
      in.escape = true;
      return in;
    }
    if (!number) {
      in.value = entry;
      return in;
    }
    // The whole entry must be the number: "12-3" or "1.2.5" is asked
    // again rather than stored as its leading part. Nothing typed is 0.
    const std::optional<double> value = NumberOfEntry(entry);
    const auto stored = value ? EncodeMbf(*value) : std::nullopt;
    if (stored && FitNumber(*value, field)) {
      in.value = *stored;
      return in;
    }
    refusal = value ? kNumberDoesNotFit : kNotANumber;
  }
}

}  // namespace vko::quick
