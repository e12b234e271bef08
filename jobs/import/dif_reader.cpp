#include "jobs/import/dif_reader.h"

#include "platform/run_time_error.h"
#include "values/number_text.h"
#include "values/text.h"

namespace vko::importing {
namespace {

struct Value {
  int type = 0;
  std::string number;
  std::string string;
};

// A string line without its quotes; a doubled quote inside stands for one.
std::string Unquote(std::string_view line) {
  line = TrimRight(line);
  if (line.empty() || line[0] != '"') return std::string(line);
  std::string out;
  for (size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '"') {
      if (i + 1 < line.size() && line[i + 1] == '"') {
        out += '"';
        ++i;
        continue;
      }
      break;
    }
    out += line[i];
  }
  return out;
}

class DifInput final : public CopyInput {
 public:
  DifInput(std::unique_ptr<TextReader> in, const CopySpec& spec)
      : in_(std::move(in)), read_(ColumnsRead(spec)) {
    SkipHeader();
  }

  bool Next(std::vector<std::string>& texts) override {
    try {
      for (;;) {
        if (ended_) return false;
        texts.assign(read_.size(), std::string());
        size_t i = 0;
        for (; i < read_.size(); ++i) {
          Value v;
          if (!Read(v)) return i > 0;
          if (v.type == -1) {
            ended_ = v.string == "EOD";
            break;
          }
          if (read_[i]) texts[i] = v.type == 1 ? std::move(v.string) : std::move(v.number);
        }
        if (i == read_.size()) FindTupleStart();
        if (i > 0) return true;
      }
    } catch (const RunTimeError& e) {
      if (e.number != kInputPastEnd) throw;
      ended_ = true;
      return false;
    }
  }

 private:
  void SkipHeader() {
    try {
      while (!in_->AtEnd()) {
        const std::string item = in_->ReadItem();
        if (item == "BOT") return;
        if (item == "EOD") break;
      }
    } catch (const RunTimeError& e) {
      if (e.number != kInputPastEnd) throw;
    }
    ended_ = true;
  }

  // One value: its "type,number" line and its string line. False at the end
  // of the file.
  bool Read(Value& v) {
    if (in_->AtEnd()) {
      ended_ = true;
      return false;
    }
    const double type = TextToNumber(in_->ReadItem());
    v.type = type == -1 ? -1 : type == 1 ? 1 : 0;
    // The number is the rest of the type line, commas and all: a sheet
    // saved with a decimal comma writes "0,2612,13".
    v.number = in_->AtEnd() ? std::string() : std::string(Trim(RestOfLine()));
    v.string = in_->AtEnd() ? std::string() : Unquote(RestOfLine());
    return true;
  }

  // The rest of the current line; empty when the file ends after a comma.
  std::string RestOfLine() {
    try {
      return in_->ReadLine();
    } catch (const RunTimeError& e) {
      if (e.number != kInputPastEnd) throw;
      return {};
    }
  }

  // Passes over values beyond the column count up to the next tuple's start.
  void FindTupleStart() {
    Value v;
    while (Read(v)) {
      if (v.type == -1) {
        ended_ = v.string == "EOD";
        return;
      }
    }
  }

  std::unique_ptr<TextReader> in_;
  std::vector<bool> read_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<CopyInput> MakeDifInput(std::unique_ptr<TextReader> in, const CopySpec& spec) {
  return std::make_unique<DifInput>(std::move(in), spec);
}

}  // namespace vko::importing
