#include "tools/vkotool/sql_script.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <vector>

#include "engine/read_only.h"
#include "engine/repair/check_database.h"
#include "platform/export_charset.h"
#include "tools/vkotool/sql_cached_dos.h"
#include "tools/vkotool/sql_names.h"
#include "values/dates.h"
#include "values/format_number.h"
#include "values/mbf.h"
#include "values/value_codec.h"

namespace vko {
namespace {

constexpr int kNumericDigits = 15;
constexpr size_t kCheckCacheBytes = 16 * 1024;

struct Column {
  int field = 0;
  std::string name;
  char type = 'C';
  int width = 0;
  int digits = kNumericDigits;  // NUMERIC precision, widened by the values
};

struct Table {
  std::string name;
  std::vector<Column> columns;
};

// The name PostgreSQL gives a set iconv knows, or "" when it reads none such.
std::string PostgresEncoding(std::string_view charset) {
  std::string n;
  for (char c : charset) {
    if (c != '-' && c != '_') n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  static const std::pair<std::string_view, std::string_view> kNames[] = {
      {"UTF8", "UTF8"},          {"ISO88591", "LATIN1"},    {"LATIN1", "LATIN1"},
      {"ISO885915", "LATIN9"},   {"LATIN9", "LATIN9"},      {"ISO88592", "LATIN2"},
      {"LATIN2", "LATIN2"},      {"WINDOWS1252", "WIN1252"}, {"CP1252", "WIN1252"},
      {"WINDOWS1250", "WIN1250"}, {"CP1250", "WIN1250"},     {"CP866", "WIN866"},
      {"KOI8R", "KOI8R"},
  };
  for (const auto& [iconvName, pgName] : kNames) {
    if (n == iconvName) return std::string(pgName);
  }
  return {};
}

std::string Quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

// The text of a number as the system shows it, without the sign position's blank.
std::string NumberLiteral(std::string_view bytes, int decimals) {
  std::string text = NumberText(DecodeMbf(bytes), decimals);
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "0" : text.substr(first);
}

int IntegerDigits(const std::string& literal) {
  int digits = 0;
  for (char c : literal) {
    if (c == '.') break;
    if (c >= '0' && c <= '9') ++digits;
  }
  return digits;
}

// YYYY-MM-DD, or "" for no date and for bytes that are no calendar date.
std::string DateLiteral(std::string_view stored, bool& notADate) {
  notADate = false;
  if (stored == EmptyDate()) return {};
  const DateParts p = UnpackDate(stored);
  if (p.month < 1 || p.month > 12 || p.day < 1 || p.day > DaysInMonth(p.month, p.year)) {
    notADate = true;
    return {};
  }
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.year + 1900, p.month, p.day);
  return text;
}

class ScriptWriter {
 public:
  ScriptWriter(ReadOnlyEngine& engine, const DatabaseDefinition& def, const ExportCharset& cs)
      : engine_(engine), def_(def), charset_(cs) {}

  // Walks the masters in key order and each one's chains; `row` gets the
  // table (0 master, k detail file k), the record number and the position
  // in the chain.
  void Walk(const std::function<void(int table, int record, int seq)>& row) {
    for (int k = 1; k <= def_.detailFileCount; ++k) engine_.OpenDetail(k);
    for (engine_.FirstKey(); !engine_.index.atEnd; engine_.NextKey()) {
      engine_.ReadMaster();
      row(0, engine_.masterRecord, 0);
      for (int k = 1; k <= def_.detailFileCount; ++k) {
        int seq = 0;
        for (engine_.FirstDetail(k); engine_.channel(k).status == StatusOk; engine_.NextDetail(k)) {
          row(k, engine_.channel(k).detailRecord, ++seq);
        }
      }
    }
  }

  // The text of a character field in the chosen set; nullopt when the set
  // cannot hold it.
  std::optional<std::string> Text(int field) const {
    std::string pc(TrimRight(engine_.FieldBytes(field)));
    std::replace(pc.begin(), pc.end(), '\0', ' ');
    std::string text;
    if (charset_.Convert(pc, text) > 0) return std::nullopt;
    return text;
  }

  ReadOnlyEngine& engine_;
  const DatabaseDefinition& def_;
  const ExportCharset& charset_;
};

std::vector<Table> MakeTables(const DatabaseRef& db) {
  const DatabaseDefinition& def = db.definition;
  std::vector<Table> tables(static_cast<size_t>(def.detailFileCount) + 1);
  const std::string base = SqlName(db.databaseName);
  for (int k = 0; k <= def.detailFileCount; ++k) {
    Table& t = tables[static_cast<size_t>(k)];
    t.name = k == 0 ? base : base + "_" + std::to_string(k);
    const int first = k == 0 ? 1 : def.detail[k].firstField;
    const int count = k == 0 ? def.masterFieldCount : def.detail[k].detailFieldCount;
    std::vector<std::string> names;
    for (int f = first; f < first + count; ++f) names.push_back(def.fields[f].name);
    const std::vector<std::string> taken =
        k == 0 ? std::vector<std::string>{"rec"} : std::vector<std::string>{"rec", "master", "seq"};
    const std::vector<std::string> columnNames = SqlColumnNames(names, taken);
    for (int f = first; f < first + count; ++f) {
      const FieldDef& fd = def.fields[f];
      t.columns.push_back({f, columnNames[static_cast<size_t>(f - first)], fd.type, fd.width,
                           kNumericDigits});
    }
  }
  return tables;
}

std::string ColumnType(const Column& c) {
  if (c.type == 'C') return "VARCHAR(" + std::to_string(std::max(c.width, 1)) + ")";
  if (c.type == 'D') return "DATE";
  return "NUMERIC(" + std::to_string(c.digits) + ", " + std::to_string(c.type - '0') + ")";
}

void WriteSchema(const std::vector<Table>& tables, std::ostream& out) {
  for (size_t k = 0; k < tables.size(); ++k) {
    const Table& t = tables[k];
    out << "CREATE TABLE " << SqlIdentifier(t.name) << " (\n  rec INTEGER PRIMARY KEY";
    if (k > 0) {
      out << ",\n  master INTEGER NOT NULL REFERENCES " << SqlIdentifier(tables[0].name)
          << " (rec),\n  seq INTEGER NOT NULL";
    }
    for (const Column& c : t.columns) out << ",\n  " << SqlIdentifier(c.name) << " " << ColumnType(c);
    out << "\n);\n";
  }
}

void WriteIndexes(const std::vector<Table>& tables, std::ostream& out) {
  const Table& master = tables[0];
  out << "CREATE INDEX " << SqlIdentifier(master.name + "_key") << " ON "
      << SqlIdentifier(master.name) << " (" << SqlIdentifier(master.columns[0].name) << ");\n";
  for (size_t k = 1; k < tables.size(); ++k) {
    out << "CREATE INDEX " << SqlIdentifier(tables[k].name + "_chain") << " ON "
        << SqlIdentifier(tables[k].name) << " (master, seq);\n";
  }
}

}  // namespace

Result<SqlCounts> WriteSqlScript(Dos& dos, DatabaseRef db, const SqlChoices& choices,
                                 std::ostream& out) {
  const DatabaseDefinition& def = db.definition;
  std::string pgEncoding;
  if (choices.dialect == SqlDialect::kPostgresql) {
    pgEncoding = PostgresEncoding(choices.charset);
    if (pgEncoding.empty()) {
      return Problem{"PostgreSQL reads no character set named " + choices.charset +
                     "; choose UTF-8 or a set such as LATIN1 or WINDOWS-1252"};
    }
  }
  const Result<ExportCharset> charset = ExportCharset::Open(choices.charset);
  if (!charset) return Problem{charset.problem()};

  ReadOnlyEngine engine(dos, db);
  if (engine.Open() != OpenStatus::Opened) return Problem{"it is in use by another program"};
  // The check reads its files in runs of neighbouring records: through the
  // record cache it costs a file access a page instead of one a record.
  const std::unique_ptr<Dos> checkDos = CachedReads(dos, kCheckCacheBytes);
  const CheckReport report = CheckDatabase(*checkDos, db.dataDrive, db.databaseName);
  if (!report.clean()) {
    std::string text = "the check found " + std::to_string(report.problemCount()) +
                       (report.problemCount() == 1 ? " problem" : " problems") +
                       " (vkotool recover mends what it can):";
    for (const std::string& p : report.problems) text += "\n  " + p;
    return Problem{text};
  }

  std::vector<Table> tables = MakeTables(db);
  ScriptWriter writer(engine, def, charset.value());
  SqlCounts counts;
  std::string problem;

  // First pass: the widths the numbers need, the dates that are none, and
  // every text in the chosen set, so that nothing is written before a value
  // is known to fit.
  writer.Walk([&](int table, int record, int) {
    if (!problem.empty()) return;
    for (Column& c : tables[static_cast<size_t>(table)].columns) {
      if (c.type == 'C') {
        if (!writer.Text(c.field)) {
          const std::string where =
              table == 0 ? "master record " + std::to_string(record)
                         : "record " + std::to_string(record) + " of detail file " +
                               std::to_string(table);
          const std::string& field = def.fields[c.field].name;
          problem = where + ": field " + field.substr(0, field.find_last_not_of(". ") + 1) +
                    " holds a character that " + choices.charset + " cannot hold";
          return;
        }
      } else if (c.type == 'D') {
        bool notADate = false;
        DateLiteral(engine.FieldBytes(c.field), notADate);
        if (notADate) ++counts.datesNotWritten;
      } else {
        const std::string literal = NumberLiteral(engine.FieldBytes(c.field), c.type - '0');
        c.digits = std::max(c.digits, IntegerDigits(literal) + (c.type - '0'));
      }
    }
  });
  if (!problem.empty()) return Problem{problem};

  if (choices.dialect == SqlDialect::kPostgresql) {
    out << "SET client_encoding = '" << pgEncoding << "';\n"
        << "SET standard_conforming_strings = on;\n";
  }
  out << "BEGIN;\n";
  WriteSchema(tables, out);

  std::vector<std::string> inserts;
  for (const Table& t : tables) inserts.push_back("INSERT INTO " + SqlIdentifier(t.name) + " VALUES (");
  std::string line;
  int master = 0;
  writer.Walk([&](int table, int record, int seq) {
    line = inserts[static_cast<size_t>(table)];
    line += std::to_string(record);
    if (table == 0) {
      master = record;
      ++counts.masterRows;
    } else {
      line += ',';
      line += std::to_string(master);
      line += ',';
      line += std::to_string(seq);
      ++counts.detailRows[static_cast<size_t>(table)];
    }
    for (const Column& c : tables[static_cast<size_t>(table)].columns) {
      line += ',';
      if (c.type == 'C') {
        line += Quoted(*writer.Text(c.field));
      } else if (c.type == 'D') {
        bool notADate = false;
        const std::string date = DateLiteral(engine.FieldBytes(c.field), notADate);
        line += date.empty() ? "NULL" : "'" + date + "'";
      } else {
        line += NumberLiteral(engine.FieldBytes(c.field), c.type - '0');
      }
    }
    line += ");\n";
    out << line;
  });
  WriteIndexes(tables, out);
  out << "COMMIT;\n";
  engine.Close();
  return counts;
}

}  // namespace vko
