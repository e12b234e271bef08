/*
 * Answers the mask screen from the engine's current state, so a detail value belongs to the record
 * last reached through ReadDetail or NextDetail.
 */
#include "modules/browse/engine_records.h"

#include "values/database_definition.h"

namespace vko::browse {

bool EngineRecords::HasValues(int k) {
  if (k == 0) return masterRead;
  // One detail file is current at a time, so fields of another show empty until ReadDetail selects
  // it.
  return masterRead && engine_.detailFile() == k && engine_.detail().record >= 1 &&
         engine_.detail().status != StatusChainEmpty;
}

std::string EngineRecords::FieldValue(int f) {
  const FieldDef& fd = engine_.definition().fields[f];
  if (!HasValues(fd.fileNumber)) return EmptyValue(fd);
  return std::string(engine_.FieldBytes(f));
}

void EngineRecords::SetFieldValue(int f, std::string_view value) {
  engine_.SetFieldBytes(f, value);
}

int EngineRecords::DetailCount(int k) {
  if (!masterRead || k > engine_.definition().detailFileCount) return 0;
  const int count = engine_.ChainCount(k);
  return count < 0 ? 0 : count;
}

void EngineRecords::ReadDetail(int k, int16_t record) {
  // Select first: ReadDetailAt is given only a record number.
  engine_.SelectDetailFile(k);
  engine_.ReadDetailAt(record);
}

bool EngineRecords::NextDetail() {
  engine_.NextDetail();
  return engine_.detail().valid();
}

}  // namespace vko::browse
