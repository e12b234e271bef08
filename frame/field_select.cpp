// Field selection by number or name prefix.
#include "frame/field_select.h"

#include <cmath>

#include "frame/number_text.h"

namespace vko {

bool PassesFieldFilter(const FieldDef& field, int filter) {
  return filter == kEveryField || field.fileNumber == 0 || field.fileNumber == filter;
}

int FieldNumberOfEntry(std::string_view entry, const DatabaseDefinition& definition) {
  for (char c : entry) {
    if (static_cast<unsigned char>(c) > '9') return 0;
  }
  const double n = TextToNumber(entry);
  if (n == 0.0) return 0;
  if (n != std::floor(n) || n < 1 || n > definition.fieldCount || n > kMaxFields) return -1;
  return static_cast<int>(n);
}

std::vector<int> FieldsNamedLike(std::string_view prefix, const DatabaseDefinition& definition,
                                 int filter) {
  std::vector<int> found;
  const int count = definition.fieldCount < kMaxFields ? definition.fieldCount : kMaxFields;
  for (int i = 1; i <= count; ++i) {
    const FieldDef& f = definition.fields[static_cast<size_t>(i)];
    if (std::string_view(f.name).substr(0, prefix.size()) == prefix && f.name.size() >= prefix.size() &&
        PassesFieldFilter(f, filter)) {
      found.push_back(i);
    }
  }
  return found;
}

}  // namespace vko
