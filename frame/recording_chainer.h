// A chainer for tests: records the programs it was asked to start instead
// of starting them. Programs named in `missing` count as not startable,
// those in `notInstalled` as not there at all.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chainer.h"

namespace vko {

class RecordingChainer : public Chainer {
 public:
  bool Start(std::string_view program) override {
    attempts.emplace_back(program);
    if (missing.count(std::string(program)) != 0) return false;
    started.emplace_back(program);
    return true;
  }
  bool Installed(std::string_view program) const override {
    return notInstalled.count(std::string(program)) == 0;
  }
  std::vector<std::string> attempts;
  std::vector<std::string> started;
  std::set<std::string> missing;
  std::set<std::string> notInstalled;
};

}  // namespace vko
