/*
 * Joins the tool to the browse module's default mask: the password check is passed straight on,
 * while a mask is first made in memory, then written to the named file, and the fields left out
 * are handed back.
 */
#include "tools/vkotool/mask_file.h"

#include "modules/browse/default_mask.h"

namespace vko {

Status CheckMaskPassword(const std::string& password) {
  return browse::CheckMaskPassword(password);
}

Result<std::vector<int>> WriteDefaultMask(Dos& dos, const std::string& file,
                                          const DatabaseDefinition& def,
                                          const std::string& databaseName, int columns, int rows,
                                          const std::string& password) {
  const Result<browse::DefaultMask> made =
      browse::MakeDefaultMask(def, databaseName, columns, rows, password);
  // Returns before OpenOutput, so a mask that cannot be made leaves an existing file as it was.
  if (!made) return Problem{made.problem()};
  std::unique_ptr<TextWriter> out = dos.OpenOutput(file, false);
  browse::WriteMask(*out, made.value().mask);
  out->Close();
  return made.value().leftOut;
}

}  // namespace vko
