/*
 * Builds an index of two records, a header and one node, from the same image of 0xFF keys; the
 * header then lays its own values over the first slot.
 */
#include "engine/create_index.h"

#include "engine/key_index.h"
#include "values/value_codec.h"

namespace vko {

std::string EmptyIndexNode(int keyLength) {
  std::string node(static_cast<size_t>(IndexRecordLength(keyLength)), '\0');
  for (int i = 0; i < 16; ++i) {
    // Slot i begins at (keyLength + 4) * i, so slot 2 of 8-byte keys begins at byte 24. The 4
    // bytes after each key stay zero.
    node.replace(static_cast<size_t>((keyLength + 4) * i), static_cast<size_t>(keyLength),
                 static_cast<size_t>(keyLength), '\xFF');
  }
  return node;
}

void CreateIndex(Dos& dos, std::string_view name, int keyLength) {
  if (dos.Exists(name)) dos.Delete(name);
  auto file = dos.OpenRecords(name, IndexRecordLength(keyLength));
  std::string header = EmptyIndexNode(keyLength);
  header.replace(0, static_cast<size_t>(keyLength), static_cast<size_t>(keyLength), ' ');
  header[0] = static_cast<char>(keyLength);
  PutInt16(header, static_cast<size_t>(keyLength), 2);      // lastNode
  PutInt16(header, static_cast<size_t>(keyLength) + 2, 2);  // rootNode
  file->Write(1, header);
  file->Write(2, EmptyIndexNode(keyLength));
  file->Flush();
}

}  // namespace vko
