#include "jobs/sql/script.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <sstream>
#include <vector>

#include "engine/read_only.h"
#include "jobs/sql/checked_open.h"
#include "jobs/sql/names.h"
#include "jobs/sql/tables.h"
#include "platform/export_charset.h"

namespace vko::sql {
namespace {

// The name PostgreSQL gives a set iconv knows, or "" when it reads none such.
std::string PostgresEncoding(std::string_view charset) {
  std::string n;
  for (char c : charset) {
    if (c != '-' && c != '_') n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  static const std::pair<std::string_view, std::string_view> kNames[] = {
      {"UTF8", "UTF8"},           {"ISO88591", "LATIN1"},     {"LATIN1", "LATIN1"},
      {"ISO885915", "LATIN9"},    {"LATIN9", "LATIN9"},       {"ISO88592", "LATIN2"},
      {"LATIN2", "LATIN2"},       {"WINDOWS1252", "WIN1252"}, {"CP1252", "WIN1252"},
      {"WINDOWS1250", "WIN1250"}, {"CP1250", "WIN1250"},      {"CP866", "WIN866"},
      {"KOI8R", "KOI8R"},
  };
  for (const auto& [iconvName, pgName] : kNames) {
    if (n == iconvName) return std::string(pgName);
  }
  return {};
}

// Rows held in an unnamed temporary file while the database is walked: the
// table definitions before them need the widest number of each column,
// known only once every row has been written.
class RowFile {
 public:
  RowFile() : buffer_(kBufferBytes, '\0'), file_(std::tmpfile()) {
    if (file_) std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
  }
  ~RowFile() {
    if (file_) std::fclose(file_);
  }
  RowFile(const RowFile&) = delete;
  RowFile& operator=(const RowFile&) = delete;

  bool ok() const { return file_ && !std::ferror(file_); }
  void Add(const std::string& line) {
    if (file_) std::fwrite(line.data(), 1, line.size(), file_);
  }
  // Copies every row to `out`; false when the file could not be read back.
  bool CopyTo(std::ostream& out) {
    if (!file_ || std::fflush(file_) != 0) return false;
    std::rewind(file_);
    std::string chunk(kBufferBytes, '\0');
    size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file_)) > 0) {
      out.write(chunk.data(), static_cast<std::streamsize>(got));
    }
    return !std::ferror(file_);
  }

 private:
  static constexpr size_t kBufferBytes = 64 * 1024;
  std::string buffer_;  // the file's buffer
  std::FILE* file_;
};

// Walks the masters in key order and each one's chains; `row` gets the
// table (0 master, k detail file k), the record number and the position in
// the chain, and returns false to end the walk.
template <typename Row>
void Walk(ReadOnlyEngine& engine, const DatabaseDefinition& def, Row&& row) {
  for (int k = 1; k <= def.detailFileCount; ++k) engine.OpenDetail(k);
  for (KeyPosition at = engine.FirstKey(); !at.atEnd; at = engine.NextKey()) {
    engine.ReadMaster(at.record);
    if (!row(0, at.record, 0)) return;
    for (int k = 1; k <= def.detailFileCount; ++k) {
      int seq = 0;
      for (engine.FirstDetail(k); engine.detail(k).valid(); engine.NextDetail(k)) {
        if (!row(k, engine.detail(k).record, ++seq)) return;
      }
    }
  }
}

// The column list of a table: rec[, master, seq], then its fields.
std::string ColumnList(const Table& t) {
  std::string list = SqlIdentifier("rec");
  if (t.file != 0) list += ", " + SqlIdentifier("master") + ", " + SqlIdentifier("seq");
  for (const Column& c : t.columns) list += ", " + SqlIdentifier(c.name);
  return list;
}

// What comes before the rows: the PostgreSQL settings, BEGIN and the tables.
std::string ScriptHead(const std::vector<Table>& tables, const std::string& pgEncoding) {
  std::ostringstream out;
  if (!pgEncoding.empty()) {
    out << "SET client_encoding = '" << pgEncoding << "';\n"
        << "SET standard_conforming_strings = on;\n";
  }
  out << "BEGIN;\n";
  for (size_t k = 0; k < tables.size(); ++k) {
    const Table& t = tables[k];
    // PostgreSQL gets its keys after the rows, checked once for all.
    out << "CREATE TABLE " << SqlIdentifier(t.name) << " (\n  " << SqlIdentifier("rec")
        << " INTEGER " << (pgEncoding.empty() ? "PRIMARY KEY" : "NOT NULL");
    if (k > 0) {
      out << ",\n  " << SqlIdentifier("master") << " INTEGER NOT NULL";
      if (pgEncoding.empty()) {
        out << " REFERENCES " << SqlIdentifier(tables[0].name) << " (" << SqlIdentifier("rec")
            << ")";
      }
      out << ",\n  " << SqlIdentifier("seq") << " INTEGER NOT NULL";
    }
    for (const Column& c : t.columns)
      out << ",\n  " << SqlIdentifier(c.name) << " " << ColumnType(c);
    out << "\n);\n";
  }
  return out.str();
}

void WriteIndexes(const std::vector<Table>& tables, bool keysAfterRows, std::ostream& out) {
  const Table& master = tables[0];
  if (keysAfterRows) {
    for (const Table& t : tables) {
      out << "ALTER TABLE " << SqlIdentifier(t.name) << " ADD PRIMARY KEY (" << SqlIdentifier("rec")
          << ");\n";
    }
    for (size_t k = 1; k < tables.size(); ++k) {
      out << "ALTER TABLE " << SqlIdentifier(tables[k].name) << " ADD FOREIGN KEY ("
          << SqlIdentifier("master") << ") REFERENCES " << SqlIdentifier(master.name) << " ("
          << SqlIdentifier("rec") << ");\n";
    }
  }
  out << "CREATE INDEX " << SqlIdentifier(master.name + "_key") << " ON "
      << SqlIdentifier(master.name) << " (" << SqlIdentifier(master.columns[0].name) << ");\n";
  for (size_t k = 1; k < tables.size(); ++k) {
    out << "CREATE UNIQUE INDEX " << SqlIdentifier(tables[k].name + "_chain") << " ON "
        << SqlIdentifier(tables[k].name) << " (" << SqlIdentifier("master") << ", "
        << SqlIdentifier("seq") << ");\n";
  }
}

// A text as an SQL literal.
void AppendQuoted(const std::string& text, std::string& line) {
  line += '\'';
  for (char c : text) {
    if (c == '\'') line += '\'';
    line += c;
  }
  line += '\'';
}

// A text as a field of COPY's text form.
void AppendCopyText(const std::string& text, std::string& line) {
  for (char c : text) {
    switch (c) {
      case '\\': line += "\\\\"; break;
      case '\t': line += "\\t"; break;
      case '\n': line += "\\n"; break;
      case '\r': line += "\\r"; break;
      default: line += c;
    }
  }
}

}  // namespace

Result<SqlCounts> WriteSqlScript(Dos& dos, DatabaseRef db, const SqlChoices& choices,
                                 std::ostream& out, SqlTarget target) {
  const DatabaseDefinition& def = db.definition;
  const bool copy = choices.dialect == SqlDialect::kPostgresql;
  std::string pgEncoding;
  if (copy) {
    pgEncoding = PostgresEncoding(choices.charset);
    if (pgEncoding.empty()) {
      return Problem{"PostgreSQL reads no character set named " + choices.charset +
                     "; choose UTF-8 or a set such as LATIN1 or WINDOWS-1252"};
    }
  }
  const Result<ExportCharset> charset = ExportCharset::Open(choices.charset);
  if (!charset) return Problem{charset.problem()};

  ReadOnlyEngine engine(dos, db);
  if (const Status opened = OpenChecked(engine, dos, db); !opened) return Problem{opened.problem()};

  std::vector<Table> tables = MakeTables(db);
  TextConverter texts(charset.value());
  SqlCounts counts;
  std::string problem;
  // The rows of each table wait in a file of their own for PostgreSQL, whose
  // COPY blocks take one table each; for sqlite3 they go in walk order,
  // straight into a script file of its own or into one temporary file.
  std::vector<std::optional<RowFile>> rows(tables.size());
  const bool direct = target == SqlTarget::kOwnFile && !copy;
  std::streampos start = 0;
  size_t firstHeadBytes = 0;
  if (direct) {
    // The head with the narrowest numbers, written again below.
    start = out.tellp();
    const std::string head = ScriptHead(tables, pgEncoding);
    firstHeadBytes = head.size();
    out << head;
  } else {
    for (size_t t = 0; t < (copy ? tables.size() : 1); ++t) {
      rows[t].emplace();
      if (!rows[t]->ok()) return Problem{"no temporary file could be made for the rows"};
    }
  }

  // One walk writes every row, keeping the widest number of each column and
  // stopping at the first text the chosen set cannot hold.
  std::vector<std::string> inserts;
  for (const Table& t : tables) {
    inserts.push_back("INSERT INTO " + SqlIdentifier(t.name) + " (" + ColumnList(t) + ") VALUES (");
  }
  const char separator = copy ? '\t' : ',';
  std::string line;
  std::string text;
  int master = 0;
  Walk(engine, def, [&](int table, int record, int seq) {
    line = copy ? std::string() : inserts[static_cast<size_t>(table)];
    line += std::to_string(record);
    if (table == 0) {
      master = record;
      ++counts.masterRows;
    } else {
      line += separator;
      line += std::to_string(master);
      line += separator;
      line += std::to_string(seq);
      ++counts.detailRows[static_cast<size_t>(table)];
    }
    for (Column& c : tables[static_cast<size_t>(table)].columns) {
      line += separator;
      if (c.type == 'C') {
        if (!texts.Convert(engine.FieldBytes(c.field), text)) {
          problem = UnconvertibleText(def, table, record, c.field, choices.charset);
          return false;
        }
        if (copy) {
          AppendCopyText(text, line);
        } else {
          AppendQuoted(text, line);
        }
      } else if (c.type == 'D') {
        bool notADate = false;
        const std::string date = DateLiteral(engine.FieldBytes(c.field), notADate);
        if (notADate) ++counts.datesNotWritten;
        if (date.empty()) {
          line += copy ? "\\N" : "NULL";
        } else if (copy) {
          line += date;
        } else {
          AppendQuoted(date, line);
        }
      } else {
        const std::string literal = NumberLiteral(engine.FieldBytes(c.field), c.type - '0');
        c.digits = std::max(c.digits, IntegerDigits(literal) + (c.type - '0'));
        line += literal;
      }
    }
    line += copy ? "\n" : ");\n";
    if (direct) {
      out.write(line.data(), static_cast<std::streamsize>(line.size()));
    } else {
      rows[copy ? static_cast<size_t>(table) : 0]->Add(line);
    }
    return true;
  });
  if (!problem.empty()) return Problem{problem};

  const std::string head = ScriptHead(tables, pgEncoding);
  if (!direct) {
    for (const std::optional<RowFile>& r : rows) {
      if (r && !r->ok()) return Problem{"the temporary file of the rows could not be written"};
    }
    out << head;
    for (size_t t = 0; t < rows.size(); ++t) {
      if (!rows[t]) continue;
      if (copy)
        out << "COPY " << SqlIdentifier(tables[t].name) << " (" << ColumnList(tables[t])
            << ") FROM stdin;\n";
      if (!rows[t]->CopyTo(out)) return Problem{"the temporary file of the rows could not be read"};
      if (copy) out << "\\.\n";
    }
    WriteIndexes(tables, copy, out);
    out << "COMMIT;\n";
  } else {
    WriteIndexes(tables, copy, out);
    out << "COMMIT;\n";
    // Every precision has two digits (15 to 43, the widest a stored number
    // needs), so the head keeps the length it was first written with.
    if (head.size() != firstHeadBytes) return Problem{"the table definitions changed their length"};
    out.seekp(start);
    out << head;
    out.seekp(0, std::ios::end);
  }
  engine.Close();
  return counts;
}

}  // namespace vko::sql
