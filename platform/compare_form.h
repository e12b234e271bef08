// The comparison form of texts, shared by the kernel and the key index.
//
// Mode 2 folds letters to upper case and accented letters to their base
// letter. Mode 3 folds case but keeps the national letters in their own order
// after Z. Both map the byte 255 to itself, so that a high-value key stays
// above every real key. Other modes leave the text unchanged.
#pragma once

#include <cstdint>
#include <string>

namespace vko {

void ApplyCompareForm(std::string& text, int mode);

// The form of each byte in mode 2 or 3 (256 entries); null for other modes.
const uint8_t* CompareFormTable(int mode);

}  // namespace vko
