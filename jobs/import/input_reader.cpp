#include "jobs/import/input_reader.h"

#include "platform/input_charset.h"

#include <algorithm>

#include "jobs/import/dif_reader.h"
#include "jobs/import/sylk_reader.h"
#include "platform/error_places.h"
#include "platform/run_time_error.h"

namespace vko::importing {
namespace {

class FixedInput final : public CopyInput {
 public:
  FixedInput(std::unique_ptr<RecordFile> file, const CopySpec& spec)
      : file_(std::move(file)), columns_(spec.columns), read_(ColumnsRead(spec)) {
    const int64_t length = file_->recordLength();
    records_ = length > 0 ? (file_->Size() + length - 1) / length : 0;
  }

  bool Next(std::vector<std::string>& texts) override {
    if (next_ > records_) return false;
    file_->Read(static_cast<int32_t>(next_), record_);
    if (record_.empty() || static_cast<unsigned char>(record_[0]) < 32) {
      records_ = 0;
      return false;
    }
    ++next_;
    SliceRecord(record_, columns_, read_, texts);
    return true;
  }

 private:
  std::unique_ptr<RecordFile> file_;
  std::vector<CopyColumn> columns_;
  std::vector<bool> read_;
  int64_t records_ = 0;
  int64_t next_ = 1;
  std::string record_;
};

// The items of a delimited input, read line by line as the text reader
// reads items (blanks before an item skipped, a bare item's trailing blanks
// dropped, what follows a closing quote up to the separator dropped, blank
// lines skipped, a line end right after a comma an empty item), except that
// a doubled quote inside a quoted text is one quote, as CSV files write it.
// A line end inside quotes is part of the text, as CR LF; a quote never
// closed takes the rest of the file, without its closing blanks and line
// ends.
class DelimitedItems {
 public:
  explicit DelimitedItems(TextReader& in) : in_(in) {}

  bool AtEnd() {
    if (afterComma_) return false;
    for (;;) {
      if (haveLine_) {
        SkipBlanks();
        if (pos_ < line_.size()) return false;
        haveLine_ = false;
      }
      if (in_.AtEnd()) return true;
      NextLine();
    }
  }

  // The next item; the empty text at the end.
  std::string Read() {
    for (;;) {
      if (!haveLine_) {
        if (in_.AtEnd()) {
          afterComma_ = false;
          return {};
        }
        NextLine();
      }
      SkipBlanks();
      if (pos_ < line_.size()) break;
      haveLine_ = false;
      if (afterComma_) {
        afterComma_ = false;
        return {};
      }
    }
    std::string item;
    if (line_[pos_] == '"') {
      ++pos_;
      ReadQuoted(item);
      while (pos_ < line_.size() && line_[pos_] != ',') ++pos_;
    } else {
      const size_t comma = std::min(line_.find(',', pos_), line_.size());
      item = line_.substr(pos_, comma - pos_);
      pos_ = comma;
      while (!item.empty() && item.back() == ' ') item.pop_back();
    }
    afterComma_ = pos_ < line_.size();
    if (afterComma_) {
      ++pos_;
    } else {
      haveLine_ = false;
    }
    return item;
  }

 private:
  void NextLine() {
    line_ = in_.ReadLine();
    pos_ = 0;
    haveLine_ = true;
  }
  void SkipBlanks() {
    while (pos_ < line_.size() && line_[pos_] == ' ') ++pos_;
  }
  // The text after an opening quote up to its closing quote, across line
  // ends, a doubled quote taken as one.
  void ReadQuoted(std::string& item) {
    for (;;) {
      const size_t quote = line_.find('"', pos_);
      if (quote == std::string::npos) {
        item.append(line_, pos_);
        pos_ = line_.size();
        if (in_.AtEnd()) return;  // no closing quote: the text runs to the end
        item += "\r\n";
        NextLine();
        continue;
      }
      item.append(line_, pos_, quote - pos_);
      pos_ = quote + 1;
      if (pos_ < line_.size() && line_[pos_] == '"') {
        item += '"';
        ++pos_;
        continue;
      }
      return;
    }
  }

  TextReader& in_;
  std::string line_;
  size_t pos_ = 0;
  bool haveLine_ = false;
  bool afterComma_ = false;
};

class DelimitedInput final : public CopyInput {
 public:
  DelimitedInput(std::unique_ptr<TextReader> in, const CopySpec& spec)
      : in_(std::move(in)), items_(*in_), read_(ColumnsRead(spec)) {}

  bool Next(std::vector<std::string>& texts) override {
    if (items_.AtEnd()) return false;
    texts.assign(read_.size(), std::string());
    for (size_t i = 0; i < read_.size() && !items_.AtEnd(); ++i) {
      std::string item = items_.Read();
      if (read_[i]) texts[i] = std::move(item);
    }
    return true;
  }

 private:
  std::unique_ptr<TextReader> in_;
  DelimitedItems items_;
  std::vector<bool> read_;
};

// The records of a file held in memory, for reading only.
class BytesRecordFile final : public RecordFile {
 public:
  BytesRecordFile(std::string bytes, int length) : bytes_(std::move(bytes)), length_(length) {}
  void Read(int32_t n, std::string& buffer) override {
    const auto length = static_cast<size_t>(length_);
    const size_t at = static_cast<size_t>(n - 1) * length;
    buffer = at < bytes_.size() ? bytes_.substr(at, length) : std::string();
    buffer.resize(length, '\0');
  }
  void Write(int32_t, std::string_view) override {
    Raise(kPermissionDenied, place::kMemoryDos, "the copy input is only read");
  }
  int recordLength() const override { return length_; }
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
  void Flush() override {}
  bool writable() const override { return false; }

 private:
  std::string bytes_;
  int length_;
};

}  // namespace

std::unique_ptr<CopyInput> MakeFixedInput(std::string bytes, const CopySpec& spec) {
  return MakeFixedInput(std::make_unique<BytesRecordFile>(std::move(bytes), spec.RecordLength()),
                        spec);
}

std::vector<bool> ColumnsRead(const CopySpec& spec) {
  std::vector<bool> read;
  for (const CopyColumn& c : spec.columns) read.push_back(c.target != 0);
  return read;
}

std::unique_ptr<CopyInput> MakeFixedInput(std::unique_ptr<RecordFile> file, const CopySpec& spec) {
  return std::make_unique<FixedInput>(std::move(file), spec);
}

std::unique_ptr<CopyInput> MakeTextInput(std::unique_ptr<TextReader> in, const CopySpec& spec) {
  if (spec.format == 4) return MakeSylkInput(std::move(in), spec);
  if (spec.format == 5) return MakeDifInput(std::move(in), spec);
  return std::make_unique<DelimitedInput>(std::move(in), spec);
}

void SliceRecord(const std::string& record, const std::vector<CopyColumn>& columns,
                 const std::vector<bool>& read, std::vector<std::string>& texts) {
  texts.assign(columns.size(), std::string());
  size_t at = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    const auto width = static_cast<size_t>(columns[i].width);
    if (read[i]) texts[i] = record.substr(std::min(at, record.size()), width);
    at += width;
  }
}

std::unique_ptr<CopyInput> OpenCopyInput(Dos& dos, std::string_view name, const CopySpec& spec) {
  if (spec.format == 0)
    return MakeFixedInput(dos.OpenExistingRecords(name, spec.RecordLength()), spec);
  return MakeTextInput(dos.OpenInput(name), spec);
}

namespace {

// The bytes of the file `name` a run at a time, never all at once.
ByteSource FileSource(Dos& dos, std::string_view name) {
  std::shared_ptr<RecordFile> file = dos.OpenExistingRecords(name, 1);
  auto at = std::make_shared<int64_t>(0);
  const int64_t size = file->Size();
  return [file, at, size](char* buffer, size_t want) -> size_t {
    const int64_t left = size - *at;
    if (left <= 0 || want == 0) return 0;
    const int n = static_cast<int>(
        std::min<int64_t>(left, static_cast<int64_t>(std::min<size_t>(want, 1 << 16))));
    std::string run;
    file->ReadRun(static_cast<int32_t>(*at + 1), n, run);
    std::copy_n(run.data(), n, buffer);
    *at += n;
    return static_cast<size_t>(n);
  };
}

}  // namespace

std::string InputCharsetOf(Dos& dos, std::string_view name) {
  ByteSource source = FileSource(dos, name);
  bool utf8 = true;        // every sequence so far valid UTF-8
  bool multibyte = false;  // and one of them beyond ASCII
  bool lowHigh = false;    // a byte 0x80..0xBF seen
  bool upperHigh = false;  // a byte 0xC0..0xFF seen
  int pending = 0;         // continuation bytes the current sequence still needs
  char buffer[1 << 16];
  for (size_t n; (n = source(buffer, sizeof buffer)) > 0;) {
    for (size_t i = 0; i < n; ++i) {
      const auto b = static_cast<unsigned char>(buffer[i]);
      if (b >= 0x80 && b <= 0xBF) lowHigh = true;
      if (b >= 0xC0) upperHigh = true;
      if (!utf8) continue;
      if (pending > 0) {
        if ((b & 0xC0) != 0x80) utf8 = false;
        --pending;
      } else if (b >= 0x80) {
        if (b >= 0xC2 && b <= 0xDF)
          pending = 1;
        else if (b >= 0xE0 && b <= 0xEF)
          pending = 2;
        else if (b >= 0xF0 && b <= 0xF4)
          pending = 3;
        else
          utf8 = false;
        multibyte = true;
      }
    }
  }
  if (utf8 && pending == 0 && multibyte) return "UTF-8";
  if (upperHigh && !lowHigh) return "WINDOWS-1252";
  return "PC";
}

std::unique_ptr<CopyInput> OpenCopyInput(Dos& dos, std::string_view name, const CopySpec& spec,
                                         std::string_view charset, std::shared_ptr<int> replaced) {
  if (spec.format == 0 || IsPcCharset(charset)) return OpenCopyInput(dos, name, spec);
  Result<ByteSource> converted = PcSourceFrom(charset, FileSource(dos, name), std::move(replaced));
  if (!converted) return OpenCopyInput(dos, name, spec);
  return MakeTextInput(MakeItemReader(std::move(converted).value()), spec);
}

int CountFirstLineItems(TextReader& in, int expected) {
  if (in.AtEnd()) return expected;
  std::string line;
  try {
    line = in.ReadLine();
  } catch (const RunTimeError& e) {
    if (e.number != kInputPastEnd) throw;
    return expected;
  }
  int items = 1;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) ++items;
  }
  return items;
}

}  // namespace vko::importing
