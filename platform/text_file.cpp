// The item reader and the line writer (forms in text_file.h).
#include "platform/text_file.h"

#include <optional>
#include <string>

#include "platform/error_places.h"
#include "platform/run_time_error.h"

namespace vko {
namespace {

constexpr int kPlace = place::kTextFileRead;
constexpr char kCtrlZ = 0x1A;
constexpr size_t kChunk = 64 * 1024;

class ItemReader final : public TextReader {
 public:
  explicit ItemReader(ByteSource source) : source_(std::move(source)) {}

  bool AtEnd() override {
    if (afterComma_) return false;
    for (size_t k = 0;; ++k) {
      int c = Peek(k);
      if (c == -1) return true;
      if (c != ' ' && c != '\r' && c != '\n') return false;
    }
  }

  std::string ReadItem() override {
    for (;;) {
      int c = Peek(0);
      if (c == ' ') {
        ++pos_;
      } else if (c == '\r' || c == '\n') {
        SkipLineEnd();
        if (afterComma_) {
          afterComma_ = false;
          return {};
        }
      } else if (c == -1) {
        if (afterComma_) {
          afterComma_ = false;
          return {};
        }
        Raise(kInputPastEnd, kPlace, "input past end");
      } else {
        break;
      }
    }
    std::string item;
    const auto endsItem = [](char c) { return c == ',' || c == '\r' || c == '\n'; };
    if (Peek(0) == '"') {
      ++pos_;
      Take(&item, [](char c) { return c == '"'; });
      if (Peek(0) == '"') ++pos_;
      Take(nullptr, endsItem);
    } else {
      Take(&item, endsItem);
      while (!item.empty() && item.back() == ' ') item.pop_back();
    }
    int c = Peek(0);
    afterComma_ = c == ',';
    if (c == ',')
      ++pos_;
    else if (c != -1)
      SkipLineEnd();
    Compact();
    return item;
  }

  std::string ReadLine() override {
    if (Peek(0) == -1) Raise(kInputPastEnd, kPlace, "input past end");
    std::string line;
    Take(&line, [](char c) { return c == '\r' || c == '\n'; });
    if (Peek(0) != -1) SkipLineEnd();
    afterComma_ = false;
    Compact();
    return line;
  }

 private:
  // The byte `ahead` places after the read position, or -1 at the end.
  int Peek(size_t ahead) {
    while (pos_ + ahead >= buffer_.size()) {
      if (ended_) return -1;
      size_t old = buffer_.size();
      buffer_.resize(old + kChunk);
      size_t n = source_(buffer_.data() + old, kChunk);
      buffer_.resize(old + n);
      if (n == 0) ended_ = true;
      size_t z = buffer_.find(kCtrlZ, old);
      if (z != std::string::npos) {
        buffer_.resize(z);
        ended_ = true;
      }
    }
    return static_cast<unsigned char>(buffer_[pos_ + ahead]);
  }

  // Moves the read position to the first byte for which `stop` holds, or to
  // the end, appending the bytes passed over to `out` unless it is null:
  // whole runs of the buffer at a time, reading on where a run reaches its end.
  template <typename Stop>
  void Take(std::string* out, Stop stop) {
    for (;;) {
      const size_t from = pos_;
      const size_t end = buffer_.size();
      while (pos_ < end && !stop(buffer_[pos_])) ++pos_;
      if (out != nullptr) out->append(buffer_, from, pos_ - from);
      if (pos_ < end || Peek(0) == -1) return;
    }
  }

  // Consumes one line end: CR LF, CR or LF.
  void SkipLineEnd() {
    int c = Peek(0);
    if (c == '\r') {
      ++pos_;
      if (Peek(0) == '\n') ++pos_;
    } else if (c == '\n') {
      ++pos_;
    }
  }

  void Compact() {
    if (pos_ >= kChunk) {
      buffer_.erase(0, pos_);
      pos_ = 0;
    }
  }

  ByteSource source_;
  std::string buffer_;
  size_t pos_ = 0;
  bool ended_ = false;
  bool afterComma_ = false;
};

class LineWriter final : public TextWriter {
 public:
  LineWriter(ByteSink sink, std::function<void()> close, size_t bufferSize)
      : sink_(std::move(sink)), close_(std::move(close)), bufferSize_(bufferSize) {}

  ~LineWriter() override {
    if (closed_) return;
    try {
      Close();
    } catch (const RunTimeError&) {
      // Nobody is left to tell; callers that care call Close.
    }
  }

  void Write(std::string_view bytes) override {
    Usable();
    buffer_.append(bytes);
    if (buffer_.size() >= bufferSize_) Push();
  }

  void WriteLine(std::string_view bytes) override {
    Usable();
    buffer_.append(bytes);
    buffer_.append("\r\n");
    if (buffer_.size() >= bufferSize_) Push();
  }

  // After a failed write the file is closed and the failure raised again:
  // nothing written after it may reach the file behind a gap.
  void Close() override {
    if (closed_) return;
    closed_ = true;  // a failing close is not retried by the destructor
    if (failure_) {
      if (close_) {
        try {
          close_();
        } catch (const RunTimeError&) {
          // The first failure is the one to report.
        }
      }
      throw *failure_;
    }
    Push();
    if (close_) close_();
  }

 private:
  // Raises for a closed writer and, again, for one whose write failed.
  void Usable() {
    if (failure_) throw *failure_;
    if (closed_) Raise(kBadFileNumber, place::kTextFileClosed, "write after close");
  }

  // Hands the buffer to the sink. A sink that fails may have taken part of
  // it: the writer is then broken, and every later call raises the failure.
  void Push() {
    if (buffer_.empty()) return;
    std::string bytes;
    bytes.swap(buffer_);
    try {
      sink_(bytes);
    } catch (const RunTimeError& e) {
      failure_ = e;
      throw;
    }
  }

  ByteSink sink_;
  std::function<void()> close_;
  size_t bufferSize_;
  std::string buffer_;
  bool closed_ = false;
  std::optional<RunTimeError> failure_;
};

}  // namespace

std::unique_ptr<TextReader> MakeItemReader(ByteSource source) {
  return std::make_unique<ItemReader>(std::move(source));
}

std::unique_ptr<TextWriter> MakeLineWriter(ByteSink sink, std::function<void()> close,
                                           size_t bufferSize) {
  return std::make_unique<LineWriter>(std::move(sink), std::move(close), bufferSize);
}

}  // namespace vko
