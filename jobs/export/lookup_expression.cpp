/*
 * Takes an expression apart from its right end: the closing parenthesis and the table part are
 * checked first, then the text before the parenthesis is resolved to a field number, and last that
 * field is held against the link's detail file. The first rule broken ends the parse with an
 * expression that has default values and a fault number, so the other fields mean something only
 * when fault is 0.
 */
#include "jobs/export/lookup_expression.h"
#include "values/text.h"

#include <cctype>

namespace vko::exporting {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

LookupExpression Fault(int number) {
  LookupExpression e;
  e.fault = number;
  return e;
}

}  // namespace

LookupExpression ParseLookupExpression(std::string_view text, const DatabaseDefinition& def,
                                       int detailFile) {
  text = TrimRight(text);
  const size_t open = text.find('(');
  if (text.empty() || open == std::string_view::npos) return Fault(kExpressionForm);
  if (text.back() != ')') return Fault(kExpressionForm);
  std::string part(text.substr(open + 1, text.size() - open - 2));
  if (part.empty() || part.find(')') != std::string::npos) return Fault(kExpressionForm);
  // Only the table part is raised to upper case, the source keeps its case. The cast matters
  // because toupper is undefined for negative char values.
  for (char& c : part) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  LookupExpression e;
  const size_t colon = part.find(':');
  if (colon != std::string::npos) {
    if (colon == 0 || colon + 1 == part.size()) return Fault(kExpressionForm);
    const std::string_view column = std::string_view(part).substr(colon + 1);
    if (column.size() != 1 || column[0] < '1' || column[0] > '5') return Fault(kExpressionForm);
    e.valueColumn = column[0] - '0';
    part.resize(colon);
  }
  // The column suffix is gone by now, so the limit is on the table name alone: ABCDEFGH:2 passes.
  if (part.size() > 8) return Fault(kExpressionForm);
  for (size_t i = 0; i < part.size(); ++i) {
    if (!IsUpper(part[i]) && !(i > 0 && IsDigit(part[i]))) return Fault(kExpressionForm);
  }
  e.table = part;

  const std::string_view source = text.substr(0, open);
  if (source.empty() || source.back() == '.') return Fault(kExpressionSource);
  if (IsDigit(source[0])) {
    int n = 0;
    for (char c : source) {
      if (!IsDigit(c)) return Fault(kExpressionSource);
      n = n * 10 + (c - '0');
      // Tested after each digit, so that a long run of digits ends here before n can overflow.
      if (n > kMaxFields) return Fault(kExpressionSource);
    }
    if (n < 1 || n > def.fieldCount) return Fault(kExpressionSource);
    e.field = n;
  } else {
    if (source.size() > 16) return Fault(kExpressionSource);
    std::string name(source);
    name.resize(16, '.');
    for (int f = 1; f <= def.fieldCount && e.field == 0; ++f) {
      if (def.fields[static_cast<size_t>(f)].name == name) e.field = f;
    }
    if (e.field == 0) return Fault(kExpressionSource);
  }
  // File 0 marks a master field, which passes for any link; with detailFile 0 only such fields
  // pass.
  const int file = def.fields[static_cast<size_t>(e.field)].fileNumber;
  if (file != 0 && detailFile != kAnyDetailFile && file != detailFile) {
    return Fault(kExpressionOtherFile);
  }
  return e;
}

std::string_view LookupFaultText(int fault) {
  switch (fault) {
    case kExpressionSource: return "its source field is not a field of the database";
    case kExpressionOtherFile: return "its source field belongs to another detail file";
    default: return "it is not of the form FIELD(TABLE) or FIELD(TABLE:COLUMN)";
  }
}

}  // namespace vko::exporting
