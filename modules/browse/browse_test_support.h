// Test support of the browse module: the sample definition and mask of the
// mask tests, and records held in memory for the mask screen.
//
// The definition: master 1 KEY C 8, 2 NAME C 12, 3 PRICE 2 9, 4 BORN D 10;
// detail 1: 5 ITEM C 10, 6 QTY 0 4; detail 2: 7 NOTE C 20.
//
// The mask (25 x 80, page height 23): page 0 holds the master fields on
// rows 1-3 and window 1 on rows 5-11, a 3-row template (rows 5-7, its third
// row the text "---") and so 2 slots, row 11 below them; page 1 holds
// window 2 on rows 25-28 with a blank template (1 row, 4 slots) and the
// scratch number (codes 128, 129) and the count of detail file 1 (160).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "jobs/mask/mask.h"
#include "jobs/mask/mask_test_support.h"
#include "modules/browse/mask_screen.h"
#include "platform/memory_dos.h"
#include "platform/text_file.h"
#include "values/database_definition.h"

namespace vko::browse::testing {

using namespace mask;
using mask::testing::MaskOutcome;
using mask::testing::MaskText;
using mask::testing::Place;
using mask::testing::ReaderOf;
using mask::testing::ReadText;
using mask::testing::SampleDefinition;
using mask::testing::SampleMask;

// Records held in memory: one master record and, per detail file, a chain
// whose record n is chain[n - 1], linked in that order.
class FakeRecords : public MaskRecords {
 public:
  std::map<int, std::string> master;
  std::map<int, std::vector<std::map<int, std::string>>> chains;
  int file = 0;
  int current = 0;  // index into the chain of `file`
  int reads = 0;

  bool HasValues(int) override { return true; }
  std::string FieldValue(int f) override {
    if (f <= 4) return master[f];
    if (chains.count(file) == 0 || chains[file].empty()) return {};
    return chains[file][static_cast<size_t>(current)][f];
  }
  void SetFieldValue(int f, std::string_view value) override {
    if (f <= 4) {
      master[f] = value;
    } else {
      chains[file][static_cast<size_t>(current)][f] = value;
    }
  }
  int DetailCount(int k) override { return static_cast<int>(chains[k].size()); }
  void ReadDetail(int k, int16_t record) override {
    file = k;
    current = record - 1;
    ++reads;
  }
  bool NextDetail() override {
    if (current + 1 >= static_cast<int>(chains[file].size())) return false;
    ++current;
    return true;
  }
};

}  // namespace vko::browse::testing
