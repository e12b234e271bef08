// Reading and writing the shared field encodings inside record buffers.
#include "values/value_codec.h"

#include "values/mbf.h"

namespace vko {
namespace {

// The cast to uint8_t keeps high bytes positive: a stored FFh reads as 255, not -1.
uint8_t ByteAt(std::string_view record, size_t offset) {
  return offset < record.size() ? static_cast<uint8_t>(record[offset]) : 0;
}

void Reserve(std::string& record, size_t end) {
  if (record.size() < end) record.resize(end, '\0');
}

void PutBytes(std::string& record, size_t offset, std::string_view bytes) {
  // Growing comes first because replace throws when offset lies past the end of the record.
  Reserve(record, offset + bytes.size());
  record.replace(offset, bytes.size(), bytes);
}

}  // namespace

int GetByteCount(std::string_view record, size_t offset) { return ByteAt(record, offset); }

bool PutByteCount(std::string& record, size_t offset, int value) {
  // Checked before Reserve, so a refused value does not lengthen the record either.
  if (value < 0 || value > 255) return false;
  Reserve(record, offset + 1);
  record[offset] = static_cast<char>(value);
  return true;
}

std::string GetText(std::string_view record, size_t offset, size_t width) {
  std::string text(width, '\0');
  // Going through ByteAt keeps the result exactly `width` long, with zero bytes where the record
  // has ended.
  for (size_t i = 0; i < width; ++i) text[i] = static_cast<char>(ByteAt(record, offset + i));
  return text;
}

std::string PadText(std::string_view text, size_t width) {
  std::string padded(text.substr(0, width));
  padded.resize(width, ' ');
  return padded;
}

bool PutText(std::string& record, size_t offset, size_t width, std::string_view text) {
  // This check has to come before PadText, which would cut the text.
  if (text.size() > width) return false;
  PutBytes(record, offset, PadText(text, width));
  return true;
}

double GetNumber(std::string_view record, size_t offset) {
  return DecodeMbf(GetText(record, offset, kMbfSize));
}

bool PutNumber(std::string& record, size_t offset, double value) {
  // Encoding first means a value that does not fit leaves the record untouched.
  const auto bytes = EncodeMbf(value);
  if (!bytes) return false;
  PutBytes(record, offset, *bytes);
  return true;
}

std::string GetStoredDate(std::string_view record, size_t offset) {
  return GetText(record, offset, kStoredDateSize);
}

void PutStoredDate(std::string& record, size_t offset, std::string_view date) {
  // Unlike PutText, this cuts a longer date without reporting it. A shorter one is filled with
  // zero bytes, so an empty date is stored as no date.
  std::string bytes(date.substr(0, kStoredDateSize));
  bytes.resize(kStoredDateSize, '\0');
  PutBytes(record, offset, bytes);
}

}  // namespace vko
