/*
 * Writes and closes a work file before Replace gives it the final name, so an error while writing
 * leaves the old file untouched.
 */
#include "engine/whole_file.h"

#include <memory>
#include <string>

namespace vko {

void WriteWholeFile(Dos& dos, std::string_view name, std::string_view workExtension,
                    std::string_view bytes) {
  std::string work(name.substr(0, name.rfind('.')));
  work += '.';
  work += workExtension;
  {
    const std::unique_ptr<TextWriter> out = dos.OpenOutput(work, false);
    out->Write(bytes);
    out->Close();
  }
  dos.Replace(work, name);
}

}  // namespace vko
