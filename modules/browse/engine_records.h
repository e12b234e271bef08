// The mask screen's values from the engine: the master record read for the
// current entry and the current record of the selected detail file. Fields
// of a file with no record read show as empty values.
#pragma once

#include "engine/engine.h"
#include "modules/browse/mask_screen.h"

namespace vko::browse {

class EngineRecords : public MaskRecords {
 public:
  explicit EngineRecords(Engine& engine) : engine_(engine) {}

  // Set once a master record has been read for an entry.
  bool masterRead = false;

  bool HasValues(int k) override;
  std::string FieldValue(int f) override;
  void SetFieldValue(int f, std::string_view value) override;
  int DetailCount(int k) override;
  void ReadDetail(int k, int16_t record) override;
  bool NextDetail() override;

 private:
  Engine& engine_;
};

}  // namespace vko::browse
