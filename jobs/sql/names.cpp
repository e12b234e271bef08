/*
 * Turns field and database names into SQL names: SqlName cleans one name, SqlColumnNames does so
 * for a list and numbers the clashes, and SqlIdentifier only adds the quotes.
 */
#include "jobs/sql/names.h"

#include <set>

namespace vko::sql {
namespace {

bool IsWordChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string SqlName(std::string_view name) {
  const size_t end = name.find_last_not_of(". ");
  name = end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
  std::string out;
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if (IsWordChar(c)) {
      // An underscore of the name itself is kept even after another; only replaced characters
      // merge into one.
      out += static_cast<char>(c);
    } else if (out.empty() || out.back() != '_') {
      out += '_';
    }
  }
  while (out.size() > 1 && out.back() == '_') out.pop_back();
  if (out.empty() || out == "_" || (out[0] >= '0' && out[0] <= '9'))
    out = "f_" + (out == "_" ? "" : out);
  return out;
}

std::string SqlIdentifier(std::string_view name) {
  // A clean name holds no quote that would need doubling.
  return "\"" + std::string(name) + "\"";
}

std::vector<std::string> SqlColumnNames(const std::vector<std::string>& fields,
                                        const std::vector<std::string>& taken) {
  std::set<std::string> used(taken.begin(), taken.end());
  std::vector<std::string> names;
  for (const std::string& field : fields) {
    const std::string base = SqlName(field);
    std::string name = base;
    // Suffixed names count as used too: after NAME and name have become name and name_2, a field
    // NAME_2 gets name_2_2.
    for (int n = 2; used.count(name) > 0; ++n) name = base + "_" + std::to_string(n);
    used.insert(name);
    names.push_back(name);
  }
  return names;
}

}  // namespace vko::sql
