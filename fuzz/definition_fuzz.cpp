// Fuzz target: the definition file. The input is the file's bytes, decoded
// as an image, checked, encoded again, and read from a drive as the
// programs read it.
#include <cstdlib>

#include "engine/definition.h"
#include "fuzz/fuzz_files.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"

using namespace vko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz::InputView(data, size);

  // Every field is kept as it stands, so decoding what was encoded gives
  // back the same image.
  const DatabaseDefinition def = DecodeDefinition(input);
  (void)CheckDefinition(def);
  const std::string image = EncodeDefinition(def);
  if (image.size() != static_cast<size_t>(kDefinitionBytes)) std::abort();
  if (EncodeDefinition(DecodeDefinition(image)) != image) std::abort();

  MemoryDos dos;
  dos.SetFile("B:FUZZ.DEF", std::string(input));
  DatabaseValues db;
  db.databaseName = "FUZZ";
  try {
    const bool saysModified = DefinitionFileSaysModified(dos, db);
    const DefinitionStatus status = ReadDefinition(dos, db);
    if (saysModified != (status == DefinitionStatus::Modified)) std::abort();
    if (status == DefinitionStatus::Ok) (void)CheckDefinition(db.definition);
  } catch (const RunTimeError&) {
  }
  return 0;
}
