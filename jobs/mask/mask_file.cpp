/*
 * Builds the default mask in memory first and opens the output only once that has succeeded, so a
 * refused mask leaves `file` unopened; the fields left out go back to the caller with the success.
 */
#include "jobs/mask/mask_file.h"

#include "jobs/mask/default_mask.h"

namespace vko::mask {

Result<std::vector<int>> WriteDefaultMask(Dos& dos, const std::string& file,
                                          const DatabaseDefinition& def,
                                          const std::string& databaseName, int columns, int rows,
                                          const std::string& password) {
  const Result<DefaultMask> made = MakeDefaultMask(def, databaseName, columns, rows, password);
  if (!made) return Problem{made.problem()};
  std::unique_ptr<TextWriter> out = dos.OpenOutput(file, false);
  WriteMask(*out, made.value().mask);
  out->Close();
  return made.value().leftOut;
}

}  // namespace vko::mask
