// A new, empty key index: the header with rootNode = lastNode = 2 and one
// empty node at record 2.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos.h"

namespace vko {

// An empty node of key length `keyLength` (every slot the high-value key).
std::string EmptyIndexNode(int keyLength);

// Writes an empty index for keys of `keyLength` (1..255) bytes as `name`,
// replacing what the file held.
void CreateIndex(Dos& dos, std::string_view name, int keyLength);

}  // namespace vko
