// Test support of the copy module: an item reader over bytes in memory and
// a copy specification written as items.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "jobs/import/copy_spec.h"
#include "platform/text_file.h"

namespace vko::testing {
using namespace importing;

inline std::unique_ptr<TextReader> ReaderOf(std::string bytes) {
  auto data = std::make_shared<std::string>(std::move(bytes));
  auto at = std::make_shared<size_t>(0);
  return MakeItemReader([data, at](char* buffer, size_t size) {
    const size_t n = std::min(size, data->size() - *at);
    std::memcpy(buffer, data->data() + *at, n);
    *at += n;
    return n;
  });
}

// A specification of `format` with columns "target:op[:width]" separated by blanks.
inline CopySpec SpecOf(int format, const std::string& columns, int detailFile = 0) {
  CopySpec spec;
  spec.databaseName = "SHOP";
  spec.format = format;
  spec.detailFile = detailFile;
  size_t at = 0;
  while (at < columns.size()) {
    size_t end = columns.find(' ', at);
    if (end == std::string::npos) end = columns.size();
    const std::string c = columns.substr(at, end - at);
    CopyColumn column;
    column.target = std::stoi(c);
    const size_t colon = c.find(':');
    if (colon != std::string::npos) {
      column.op = c[colon + 1];
      const size_t second = c.find(':', colon + 1);
      if (second != std::string::npos) column.width = std::stoi(c.substr(second + 1));
    }
    spec.columns.push_back(column);
    at = end + 1;
  }
  return spec;
}

}  // namespace vko::testing
