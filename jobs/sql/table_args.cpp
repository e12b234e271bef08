/*
 * Turns the argument texts of a table declaration into a TableArgs, or into a Problem whose text
 * tells the user what to write. ParseTableArgs takes the database from the first argument and
 * splits the others at their first equals sign, with Trim, Lower and Unquote cleaning the pieces.
 * Parsing stops at the first refusal. SqlString goes the other way and quotes a text for use in a
 * statement.
 */
#include "jobs/sql/table_args.h"

#include <cctype>

namespace vko::sql {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// A quoted SQL string ('...' or "...", the quote doubled inside) without its
// quotes, or the bare text; false for a string left open or text after it.
bool Unquote(std::string_view s, std::string& out) {
  out.clear();
  if (s.empty() || (s.front() != '\'' && s.front() != '"')) {
    out.assign(s);
    return true;
  }
  const char q = s.front();
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] != q) {
      out += s[i];
    } else if (i + 1 < s.size() && s[i + 1] == q) {
      // A doubled quote stands for one and the extra step skips its twin: 'it''s' gives it's.
      out += q;
      ++i;
    } else {
      // A single quote closes the string, so it must be the last character: 'a'b is refused.
      return i + 1 == s.size();
    }
  }
  return false;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

Result<TableArgs> ParseTableArgs(const std::vector<std::string_view>& args) {
  TableArgs parsed;
  if (args.empty()) return Problem{"name the database: vko('DIR/NAME')"};
  // Unquote accepts an empty text, so emptiness needs its own test here.
  if (!Unquote(Trim(args[0]), parsed.database) || parsed.database.empty()) {
    return Problem{"the first argument names the database: vko('DIR/NAME')"};
  }
  bool detailSeen = false;
  bool charsetSeen = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = Trim(args[i]);
    const size_t eq = arg.find('=');
    const std::string key = Lower(Trim(arg.substr(0, eq)));
    std::string value;
    // Without an equals sign, key holds the whole argument; this test must come first so that eq +
    // 1 is not used.
    if (eq == std::string_view::npos || !Unquote(Trim(arg.substr(eq + 1)), value)) {
      return Problem{"\"" + std::string(arg) + "\" is no argument: write detail=K or charset=NAME"};
    }
    if (key == "detail" && !detailSeen) {
      detailSeen = true;
      // Just one character is accepted, so 10 and 03 are refused as well as 0 and 9.
      if (value.size() != 1 || value[0] < '1' || value[0] > '8') {
        return Problem{"detail=" + value + ": the detail file is a number from 1 to 8"};
      }
      parsed.detail = value[0] - '0';
    } else if (key == "charset" && !charsetSeen && !value.empty()) {
      charsetSeen = true;
      parsed.charset = value;
    } else if (key == "detail" || key == "charset") {
      return Problem{"\"" + std::string(arg) + "\": " + key + " is given once, with a value"};
    } else {
      return Problem{"\"" + std::string(arg) + "\" is no argument: write detail=K or charset=NAME"};
    }
  }
  return parsed;
}

std::string SqlString(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

}  // namespace vko::sql
