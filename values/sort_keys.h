// Byte forms of values that compare in the order of the values, for sorting
// by plain byte comparison.
//
// NumericSortKey turns an 8-byte number (its bytes as stored) into a key
// whose byte order is numeric order: the bytes are reversed (exponent
// first); zero becomes 72h and seven zero bytes; a negative value gets its
// first byte negated plus E4h and the other seven complemented.
// InvertBytes complements every byte, turning ascending into descending.
#pragma once

#include <string>

namespace vko {

void NumericSortKey(std::string& text);
void InvertBytes(std::string& text);

}  // namespace vko
