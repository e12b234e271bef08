// Runs of records on a file that has no access of its own for them: one
// record at a time, in ascending order.
#include <cstddef>

#include "platform/dos.h"

namespace vko {

void RecordFile::ReadRun(int32_t first, int count, std::string& buffer) {
  const size_t length = static_cast<size_t>(recordLength());
  buffer.clear();
  buffer.reserve(length * static_cast<size_t>(count > 0 ? count : 0));
  std::string record;
  for (int i = 0; i < count; ++i) {
    Read(first + i, record);
    buffer += record;
  }
}

void RecordFile::WriteRun(int32_t first, std::string_view records) {
  const size_t length = static_cast<size_t>(recordLength());
  for (size_t at = 0; at < records.size(); at += length, ++first) {
    Write(first, records.substr(at, length));
  }
}

}  // namespace vko
