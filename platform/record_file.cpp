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
  // The number of each record is counted from `first`, never past the last
  // one: a run may end at the highest record number there is.
  for (size_t at = 0; at < records.size(); at += length) {
    Write(first + static_cast<int32_t>(at / length), records.substr(at, length));
  }
}

}  // namespace vko
