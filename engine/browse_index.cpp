/*
 * Loads and saves the browse index of an extract. Reading works out from the extract's header how
 * many keys there must be, compares that with the file size, and only then reads the records into
 * memory; a mismatch is returned as a Problem. Writing joins the keys without separators, so the
 * key length alone tells where each begins.
 */
#include "engine/browse_index.h"

#include <memory>

#include "engine/whole_file.h"

namespace vko {

Result<BrowseIndex> ReadBrowseIndex(Dos& dos, std::string_view name, const ExtractHeader& header) {
  const int records = BrowseIndexRecords(header.entryCount());
  const int length = header.keyLength;
  BrowseIndex index;
  if (records <= 0) {
    // Opened with record length 1, as only the size matters and the header's key length has not
    // been checked yet.
    if (dos.Exists(name) && dos.OpenExistingRecords(name, 1)->Size() != 0) {
      return Problem{std::string(name) + ": browse index damaged: it holds keys, but its extract " +
                     "has fewer than " + std::to_string(kBrowseGroup) + " entries"};
    }
    return index;
  }
  if (length < 1) {
    return Problem{std::string(name) + ": browse index damaged: its extract gives key length " +
                   std::to_string(length)};
  }
  const std::unique_ptr<RecordFile> file = dos.OpenExistingRecords(name, length);
  // With 300 entries and key length 10, 300 / 128 = 2 records need 20 bytes.
  const int64_t expected = int64_t{records} * length;
  if (file->Size() != expected) {
    return Problem{std::string(name) + ": browse index damaged: " + std::to_string(file->Size()) +
                   " bytes, but the " + std::to_string(header.entryCount()) +
                   " entries of its extract need " + std::to_string(records) + " keys of " +
                   std::to_string(length) + " bytes (" + std::to_string(expected) + " bytes)"};
  }
  index.keys.resize(static_cast<size_t>(records));
  for (int r = 1; r <= records; ++r) file->Read(r, index.keys[static_cast<size_t>(r - 1)]);
  return index;
}

void WriteBrowseIndex(Dos& dos, std::string_view name, const BrowseIndex& index) {
  std::string bytes;
  for (const std::string& key : index.keys) bytes += key;
  WriteWholeFile(dos, name, kBrowseIndexWorkExtension, bytes);
}

}  // namespace vko
