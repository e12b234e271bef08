#include "tools/vkotool/sql_script.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <sstream>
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

// The rows of the script, held in an unnamed temporary file while the
// database is walked: the table definitions before them need the widest
// number of each column, known only once every row has been written.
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

class ScriptWriter {
 public:
  ScriptWriter(ReadOnlyEngine& engine, const DatabaseDefinition& def, const ExportCharset& cs)
      : engine_(engine), def_(def), charset_(cs) {
    // Printable ASCII passes unchanged through most sets; where it does, a
    // text of nothing else is taken as it is instead of through iconv.
    std::string ascii;
    for (char c = ' '; c <= '~'; ++c) ascii += c;
    std::string converted;
    plainAscii_ = cs.Convert(ascii, converted) == 0 && converted == ascii;
  }

  // Walks the masters in key order and each one's chains; `row` gets the
  // table (0 master, k detail file k), the record number and the position
  // in the chain, and returns false to end the walk.
  template <typename Row>
  void Walk(Row&& row) {
    for (int k = 1; k <= def_.detailFileCount; ++k) engine_.OpenDetail(k);
    for (KeyPosition at = engine_.FirstKey(); !at.atEnd; at = engine_.NextKey()) {
      engine_.ReadMaster(at.record);
      if (!row(0, at.record, 0)) return;
      for (int k = 1; k <= def_.detailFileCount; ++k) {
        int seq = 0;
        for (engine_.FirstDetail(k); engine_.detail(k).valid(); engine_.NextDetail(k)) {
          if (!row(k, engine_.detail(k).record, ++seq)) return;
        }
      }
    }
  }

  // Appends a character field, quoted, in the chosen set; false when the
  // set cannot hold it.
  bool AppendText(int field, std::string& line) {
    const std::string_view stored = TrimRight(engine_.FieldBytes(field));
    bool plain = plainAscii_;
    for (size_t i = 0; plain && i < stored.size(); ++i) {
      plain = stored[i] == '\0' || (stored[i] >= ' ' && stored[i] <= '~');
    }
    std::string_view text = stored;
    if (!plain) {
      pc_.assign(stored);
      std::replace(pc_.begin(), pc_.end(), '\0', ' ');
      converted_.clear();
      if (charset_.Convert(pc_, converted_) > 0) return false;
      text = converted_;
    }
    line += '\'';
    for (char c : text) {
      if (plain && c == '\0') c = ' ';  // SQL texts hold no zero byte
      if (c == '\'') line += '\'';
      line += c;
    }
    line += '\'';
    return true;
  }

 private:
  ReadOnlyEngine& engine_;
  const DatabaseDefinition& def_;
  const ExportCharset& charset_;
  bool plainAscii_ = false;
  std::string pc_;
  std::string converted_;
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
    out << "CREATE TABLE " << SqlIdentifier(t.name) << " (\n  rec INTEGER PRIMARY KEY";
    if (k > 0) {
      out << ",\n  master INTEGER NOT NULL REFERENCES " << SqlIdentifier(tables[0].name)
          << " (rec),\n  seq INTEGER NOT NULL";
    }
    for (const Column& c : t.columns) out << ",\n  " << SqlIdentifier(c.name) << " " << ColumnType(c);
    out << "\n);\n";
  }
  return out.str();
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
                                 std::ostream& out, SqlTarget target) {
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
  std::optional<RowFile> rows;
  std::streampos start = 0;
  size_t firstHeadBytes = 0;
  if (target == SqlTarget::kOwnFile) {
    // The head with the narrowest numbers, written again below.
    start = out.tellp();
    const std::string head = ScriptHead(tables, pgEncoding);
    firstHeadBytes = head.size();
    out << head;
  } else {
    rows.emplace();
    if (!rows->ok()) return Problem{"no temporary file could be made for the rows"};
  }

  // One walk writes every row, keeping the widest number of each column and
  // stopping at the first text the chosen set cannot hold.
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
    for (Column& c : tables[static_cast<size_t>(table)].columns) {
      line += ',';
      if (c.type == 'C') {
        if (!writer.AppendText(c.field, line)) {
          const std::string where =
              table == 0 ? "master record " + std::to_string(record)
                         : "record " + std::to_string(record) + " of detail file " +
                               std::to_string(table);
          const std::string& field = def.fields[c.field].name;
          problem = where + ": field " + field.substr(0, field.find_last_not_of(". ") + 1) +
                    " holds a character that " + choices.charset + " cannot hold";
          return false;
        }
      } else if (c.type == 'D') {
        bool notADate = false;
        const std::string date = DateLiteral(engine.FieldBytes(c.field), notADate);
        if (notADate) ++counts.datesNotWritten;
        if (date.empty()) {
          line += "NULL";
        } else {
          line += '\'';
          line += date;
          line += '\'';
        }
      } else {
        const std::string literal = NumberLiteral(engine.FieldBytes(c.field), c.type - '0');
        c.digits = std::max(c.digits, IntegerDigits(literal) + (c.type - '0'));
        line += literal;
      }
    }
    line += ");\n";
    if (rows) {
      rows->Add(line);
    } else {
      out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    return true;
  });
  if (!problem.empty()) return Problem{problem};

  const std::string head = ScriptHead(tables, pgEncoding);
  if (rows) {
    if (!rows->ok()) return Problem{"the temporary file of the rows could not be written"};
    out << head;
    if (!rows->CopyTo(out)) return Problem{"the temporary file of the rows could not be read"};
    WriteIndexes(tables, out);
    out << "COMMIT;\n";
  } else {
    WriteIndexes(tables, out);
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

}  // namespace vko
