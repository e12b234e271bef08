// vkotool sql end to end: the demo database and a fixture of awkward values
// written in both dialects, loaded into sqlite3 and into a PostgreSQL server
// started for the test, and every value, row count and chain order read
// back and compared with what the database's own files hold. Then the
// SQLite extension, loaded into sqlite3 and Python, against the loaded
// script's tables, and vkotool shell.
//
// PostgreSQL runs from a directory of its own under /tmp with only a local
// socket, and is stopped at the end. Without sqlite3 or a PostgreSQL
// installation the tests are skipped, unless VKO_REQUIRE_SQL_SERVERS is set
// (as CI sets it), when that is a failure.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#ifdef VKO_SQLITE3_KEYWORDS
#include <sqlite3.h>
#endif

#include "engine/definition.h"
#include "engine/read_only.h"
#include "platform/pc_charset.h"
#include "tests/process_runner.h"
#include "tests/support/database_builder.h"
#include "tools/vkotool/database_name.h"
#include "values/dates.h"
#include "values/format_number.h"
#include "values/mbf.h"
#include "values/value_codec.h"

namespace vko {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

constexpr char kUnit = '\x1f';
constexpr char kRecord = '\x1e';

bool Required() { return std::getenv("VKO_REQUIRE_SQL_SERVERS") != nullptr; }

std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  const int rc = pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : 128;
  return out;
}

// `s` as one word of a shell command line.
std::string Q(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

Rows SplitRows(const std::string& text) {
  Rows rows;
  std::string row;
  std::istringstream in(text);
  while (std::getline(in, row, kRecord)) {
    if (!row.empty() && row.back() == '\n') row.pop_back();
    if (!row.empty() && row.front() == '\n') row.erase(0, 1);
    if (row.empty()) continue;
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream r(row);
    while (std::getline(r, cell, kUnit)) cells.push_back(cell);
    if (!row.empty() && row.back() == kUnit) cells.emplace_back();
    rows.push_back(cells);
  }
  return rows;
}

// What the database's files hold, table by table (master table first), each
// row as the script should carry it: rec, [master, seq,] the field values
// (texts in UTF-8 without trailing blanks, numbers as shown, dates as
// YYYY-MM-DD or "" for none). Rows sorted by rec (masters) or by master and
// seq (details).
std::vector<Rows> FilesHold(const std::string& dir, const std::string& base) {
  std::unique_ptr<Dos> dos = OpenDirectory(dir, false);
  DatabaseValues db;
  db.databaseName = base;
  const DatabaseRef ref(db);
  db.definition = LoadDefinition(*dos, ref.File(kDefinitionExtension));
  const DatabaseDefinition& def = db.definition;
  ReadOnlyEngine engine(*dos, ref);
  EXPECT_EQ(engine.Open(), OpenStatus::Opened);
  std::vector<Rows> tables(static_cast<size_t>(def.detailFileCount) + 1);
  const auto value = [&](int f) -> std::string {
    const std::string_view bytes = engine.FieldBytes(f);
    const char type = def.fields[f].type;
    if (type == 'C') return PcToUtf8(TrimRight(bytes));
    if (type == 'D') {
      if (bytes == EmptyDate()) return "";
      const DateParts p = UnpackDate(bytes);
      char text[40];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.year + 1900, p.month, p.day);
      return text;
    }
    std::string text = NumberText(DecodeMbf(bytes), type - '0');
    return text.substr(text.find_first_not_of(' '));
  };
  for (int k = 1; k <= def.detailFileCount; ++k) engine.OpenDetail(k);
  for (KeyPosition at = engine.FirstKey(); !at.atEnd; at = engine.NextKey()) {
    engine.ReadMaster(at.record);
    std::vector<std::string> row{std::to_string(engine.masterRecord())};
    for (int f = 1; f <= def.masterFieldCount; ++f) row.push_back(value(f));
    tables[0].push_back(row);
    for (int k = 1; k <= def.detailFileCount; ++k) {
      int seq = 0;
      for (engine.FirstDetail(k); engine.detail(k).valid(); engine.NextDetail(k)) {
        std::vector<std::string> d{std::to_string(engine.detail(k).record),
                                   std::to_string(engine.masterRecord()), std::to_string(++seq)};
        const DetailFileDef& file = def.detail[k];
        for (int f = file.firstField; f < file.firstField + file.detailFieldCount; ++f) {
          d.push_back(value(f));
        }
        tables[static_cast<size_t>(k)].push_back(d);
      }
    }
  }
  engine.Close();
  const auto byNumbers = [](const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (size_t i = 0; i < 3 && i < a.size(); ++i) {
      if (std::stol(a[i]) != std::stol(b[i])) return std::stol(a[i]) < std::stol(b[i]);
    }
    return false;
  };
  std::sort(tables[0].begin(), tables[0].end(), byNumbers);
  for (size_t k = 1; k < tables.size(); ++k) {
    std::sort(tables[k].begin(), tables[k].end(), [](const auto& a, const auto& b) {
      return std::make_pair(std::stol(a[1]), std::stol(a[2])) <
             std::make_pair(std::stol(b[1]), std::stol(b[2]));
    });
  }
  return tables;
}

// The field types of each table's columns after rec (and master, seq).
std::vector<std::string> ColumnTypes(const std::string& dir, const std::string& base) {
  std::unique_ptr<Dos> dos = OpenDirectory(dir, false);
  DatabaseValues db;
  db.databaseName = base;
  const DatabaseRef ref(db);
  const DatabaseDefinition def = LoadDefinition(*dos, ref.File(kDefinitionExtension));
  std::vector<std::string> types(static_cast<size_t>(def.detailFileCount) + 1);
  for (int f = 1; f <= def.fieldCount; ++f)
    types[static_cast<size_t>(def.fields[f].fileNumber)] += def.fields[f].type;
  return types;
}

// Compares what a server gave back with what the files hold. sqlite3 keeps
// the numbers as doubles, so there they are compared as numbers; PostgreSQL
// gives them back digit for digit.
void ExpectSame(const std::vector<Rows>& files, const std::vector<Rows>& server,
                const std::vector<std::string>& types, bool exactNumbers, const std::string& what) {
  ASSERT_EQ(server.size(), files.size()) << what;
  for (size_t t = 0; t < files.size(); ++t) {
    ASSERT_EQ(server[t].size(), files[t].size()) << what << " table " << t << ": row count";
    const size_t lead = t == 0 ? 1 : 3;
    for (size_t r = 0; r < files[t].size(); ++r) {
      const auto& want = files[t][r];
      const auto& got = server[t][r];
      ASSERT_EQ(got.size(), want.size()) << what << " table " << t << " row " << r;
      for (size_t c = 0; c < want.size(); ++c) {
        const char type = c < lead ? 'I' : types[t][c - lead];
        if (type >= '0' && type <= '4' && !exactNumbers) {
          EXPECT_EQ(std::strtod(got[c].c_str(), nullptr), std::strtod(want[c].c_str(), nullptr))
              << what << " table " << t << " row " << r << " column " << c << ": " << got[c];
        } else {
          EXPECT_EQ(got[c], want[c]) << what << " table " << t << " row " << r << " column " << c;
        }
      }
    }
  }
}

// The SELECT of table t, rows in the order FilesHold sorts them; numbers
// through `number` (the server's way of printing one in full).
std::string Select(const std::string& table, size_t t, const std::vector<std::string>& columns,
                   const std::string& types, const std::string& numberFormat) {
  std::string sql = "SELECT rec";
  if (t > 0) sql += ", master, seq";
  for (size_t c = 0; c < columns.size(); ++c) {
    const bool number = types[c] >= '0' && types[c] <= '4';
    sql += ", " + (number ? numberFormat.substr(0, numberFormat.find('@')) + columns[c] +
                                numberFormat.substr(numberFormat.find('@') + 1)
                          : columns[c]);
  }
  sql += " FROM " + table + (t == 0 ? " ORDER BY rec" : " ORDER BY master, seq") + ";";
  return sql;
}

// Column names as the script names them, read back from the loaded table.
struct Loaded {
  std::vector<std::string> tables;
  std::vector<std::vector<std::string>> columns;  // without rec, master, seq
};

class PostgresServer {
 public:
  bool Start(std::string& why) {
    std::string initdb =
        Shell("ls /usr/lib/postgresql/*/bin/initdb 2>/dev/null | sort -V | tail -1");
    while (!initdb.empty() && initdb.back() == '\n') initdb.pop_back();
    if (initdb.empty()) {
      why = "no PostgreSQL server installed (Debian package postgresql)";
      return false;
    }
    bin_ = fs::path(initdb).parent_path().string();
    asRoot_ = geteuid() == 0;
    // A directory of its own under /tmp, which the server's user can enter
    // wherever the checkout sits (a build tree under a chmod 700 directory
    // is out of its reach), and short enough for the socket's path.
    char pattern[] = "/tmp/vko-pg-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      why = "no directory for the server under /tmp";
      return false;
    }
    dir_ = pattern;
    Shell("chmod 755 " + Q(dir_) + (asRoot_ ? " && chown postgres " + Q(dir_) : ""));
    port_ = std::to_string(20000 + getpid() % 20000);
    int status = 1;
    const std::string log = Shell(Run(bin_ + "/initdb -D " + Q(dir_ + "/data") +
                                      " -A trust -U vko -E UTF8 --locale=C --no-sync 2>&1"),
                                  &status);
    if (status != 0) {
      why = "initdb failed: " + log;
      return false;
    }
    const std::string start = Shell(
        Run(bin_ + "/pg_ctl -D " + Q(dir_ + "/data") + " -l " + Q(dir_ + "/server.log") +
            " -w -o " + Q("-k " + dir_ + " -c listen_addresses= -p " + port_) + " start 2>&1"),
        &status);
    if (status != 0) {
      why = "the server did not start: " + start + Shell("cat " + Q(dir_ + "/server.log"));
      return false;
    }
    started_ = true;
    return true;
  }

  ~PostgresServer() {
    if (started_)
      Shell(
          Run(bin_ + "/pg_ctl -D " + Q(dir_ + "/data") + " -m immediate -w stop >/dev/null 2>&1"));
    if (!dir_.empty()) {
      std::error_code ec;
      fs::remove_all(dir_, ec);
    }
  }

  // psql on database `db` with `options`, reading `input` (a file) when given.
  // What it says on its error output goes to psql.err, not into what it
  // returns, so that a query's answer holds nothing else; a load (with
  // `input`) returns both, for its diagnostics.
  std::string Psql(const std::string& db, const std::string& options, int* status,
                   const std::string& input = "") const {
    return Shell(Run(bin_ + "/psql -X -q -h " + Q(dir_) + " -p " + port_ + " -U vko -d " + db +
                     " -v ON_ERROR_STOP=1 " + options) +
                     (input.empty() ? " 2>>" + Q(dir_ + "/psql.err") : " < " + Q(input) + " 2>&1"),
                 status);
  }

 private:
  // `command` run from the server's directory, as the server's user when the
  // test runs as root.
  std::string Run(const std::string& command) const {
    const std::string here = "cd " + Q(dir_) + " && ";
    return asRoot_ ? here + "runuser -u postgres -- sh -c " + Q(command) : here + command;
  }

  std::string bin_, dir_, port_;
  bool asRoot_ = false;
  bool started_ = false;
};

std::string Tool() { return testing::ProgramDir() + "/vkotool"; }

// What a command that loads the extension into a program of the system
// needs in front of it: in a sanitized build the extension wants the
// sanitizer's run-time loaded first.
std::string WithExtension() {
#ifdef VKO_SANITIZER_RUNTIME
  return "LD_PRELOAD=" VKO_SANITIZER_RUNTIME " ASAN_OPTIONS=detect_leaks=0 ";
#else
  return "";
#endif
}

// The fixture: two detail files, equal keys, empty dates, negative numbers,
// accented texts, quotes, the largest numbers the format holds.
void MakeFixture(const std::string& dir) {
  std::unique_ptr<Dos> dos = OpenDirectory(dir, true);
  testing::MakeDatabase(*dos, "ODDS",
                        {{0, 8, 'C', "KEY............."},
                         {0, 20, 'C', "NAME............"},
                         {0, 8, '2', "AMOUNT.........."},
                         {0, 8, 'D', "DATE............"},
                         {0, 8, '0', "ORDER..........."},
                         {1, 10, 'C', "ITEM............"},
                         {1, 8, '4', "QTY............."},
                         {2, 30, 'C', "NOTE............"},
                         {2, 8, 'D', "WHEN............"},
                         {2, 8, '1', "rec............."}},
                        "AE");
  const auto pc = [](const std::string& utf8) { return *Utf8ToPc(utf8); };
  const auto number = [](double v) { return *EncodeMbf(v); };
  const double largest = 1.7014118346046921e38;  // just below 2^127
  testing::WithDatabase(*dos, "ODDS", [&](Engine& e) {
    struct Master {
      const char* key;
      const char* name;
      double amount;
      std::string date;
      double order;
    };
    const Master masters[] = {
        {"SAME", "M\xC3\xBCller & S\xC3\xB6hne", -1234.56, PackDate(124, 2, 29), 7},
        {"SAME", "O'Brien; \"quoted\"", 0.005, EmptyDate(), -largest},
        {"ALPHA",
         "\xC3\x87"
         "a va, \xC3\xA9t\xC3\xA9",
         largest, PackDate(0, 1, 1), 0},
        {"ZULU", "", -0.001, PackDate(255, 12, 31), 123456789012345.0},
    };
    for (const Master& m : masters) {
      e.FindByKey(PadText(m.key, 8));
      e.ClearMaster();
      e.SetFieldBytes(1, PadText(m.key, 8));
      e.SetFieldBytes(2, PadText(pc(m.name), 20));
      e.SetFieldBytes(3, number(m.amount));
      e.SetFieldBytes(4, m.date);
      e.SetFieldBytes(5, number(m.order));
      e.AddMaster();
    }
    // Detail record of file k under master r with its fields' bytes.
    const auto link = [&](int r, int k, const std::vector<std::string>& fields) {
      e.ReadMaster(static_cast<int16_t>(r));
      e.SelectDetailFile(k);
      e.PrepareDetail(fields[0]);
      const int first = e.definition().detail[k].firstField;
      for (size_t i = 0; i < fields.size(); ++i)
        e.SetFieldBytes(first + static_cast<int>(i), fields[i]);
      e.LinkDetail();
    };
    link(1, 1, {PadText("pens", 10), number(-2.5)});
    link(1, 1, {PadText("apples", 10), number(1e-4)});
    link(2, 1, {PadText("nails", 10), number(99999999999.9999)});
    link(1, 2, {PadText(pc("first, \xC2\xBD"), 30), PackDate(99, 12, 31), number(-0.05)});
    link(1, 2, {PadText("second", 30), EmptyDate(), number(0)});
    link(4, 2, {PadText("only", 30), PackDate(200, 6, 15), number(1e15)});
  });
}

class SqlLoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sqliteWhy_.clear();
    if (Shell("command -v sqlite3").empty()) sqliteWhy_ = "sqlite3 is not installed";
    postgres_ = new PostgresServer;
    if (!postgres_->Start(postgresWhy_)) {
      delete postgres_;
      postgres_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete postgres_;
    postgres_ = nullptr;
  }

  static bool Skip(const std::string& why) {
    if (why.empty()) return false;
    if (Required()) ADD_FAILURE() << why;
    return true;
  }

  // Writes database dir/base as SQL in `dialect`; returns the file.
  std::string Write(const std::string& dir, const std::string& base, const std::string& dialect) {
    const std::string file = scratch_.path() + "/" + base + "-" + dialect + ".sql";
    int status = 1;
    const std::string out = Shell(Tool() + " sql " + Q(dir + "/" + base) + " --dialect " + dialect +
                                      " --output " + Q(file) + " 2>&1",
                                  &status);
    EXPECT_EQ(status, 0) << out;
    return file;
  }

  void CompareSqlite(const std::string& dir, const std::string& base) {
    const std::string file = Write(dir, base, "sqlite");
    const std::string db = scratch_.path() + "/" + base + ".db";
    int status = 1;
    const std::string load = Shell("sqlite3 -bail " + Q(db) + " < " + Q(file) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << load;
    Compare(
        dir, base,
        [&](const std::string& sql) {
          return Shell("sqlite3 -batch -noheader -separator " + Q(std::string(1, kUnit)) +
                       " -newline " + Q(std::string(1, kRecord)) + " " + Q(db) + " " + Q(sql));
        },
        "quote(@)", false, "sqlite3");
  }

  void ComparePostgres(const std::string& dir, const std::string& base) {
    const std::string file = Write(dir, base, "postgresql");
    const std::string db = "vko_" + std::string(base == "CUSTOMER" ? "demo" : "odds");
    int status = 1;
    postgres_->Psql("postgres",
                    "-c " + Q("DROP DATABASE IF EXISTS " + db) + " -c " +
                        Q("CREATE DATABASE " + db + " ENCODING 'UTF8' TEMPLATE template0"),
                    &status);
    ASSERT_EQ(status, 0);
    const std::string load = postgres_->Psql(db, "", &status, file);
    ASSERT_EQ(status, 0) << load;
    Compare(
        dir, base,
        [&](const std::string& sql) {
          return postgres_->Psql(db,
                                 "-A -t -F " + Q(std::string(1, kUnit)) + " -R " +
                                     Q(std::string(1, kRecord)) + " -c " + Q(sql),
                                 &status);
        },
        "@::text", true, "PostgreSQL");
  }

  template <typename Query>
  void Compare(const std::string& dir, const std::string& base, Query query,
               const std::string& numberFormat, bool exact, const std::string& what) {
    const std::vector<Rows> files = FilesHold(dir, base);
    const std::vector<std::string> types = ColumnTypes(dir, base);
    std::vector<Rows> server;
    for (size_t t = 0; t < files.size(); ++t) {
      const std::string table =
          (base == "CUSTOMER" ? std::string("customer") : std::string("odds")) +
          (t == 0 ? "" : "_" + std::to_string(t));
      server.push_back(
          SplitRows(query(Select(table, t, columns_.at(base)[t], types[t], numberFormat))));
    }
    ExpectSame(files, server, types, exact, what + " " + base);
  }

  testing::ScratchDir scratch_;
  std::map<std::string, std::vector<std::vector<std::string>>> columns_ = {
      {"CUSTOMER",
       {{"custno", "name", "street", "zip", "city", "country", "phone", "since", "credit",
         "discount", "balance", "rate", "factor"},
        {"orderdate", "item", "quantity", "amount"},
        {"notedate", "note"}}},
      {"ODDS",
       {{"key", "name", "amount", "\"date\"", "\"order\""},
        {"item", "qty"},
        {"note", "\"when\"", "rec_2"}}},
  };
  static inline PostgresServer* postgres_ = nullptr;
  static inline std::string postgresWhy_;
  static inline std::string sqliteWhy_;
};

TEST_F(SqlLoad, DemoAndFixtureLoadIntoSqlite) {
  if (Skip(sqliteWhy_)) GTEST_SKIP() << sqliteWhy_;
  const std::string data = scratch_.path() + "/data";
  ASSERT_EQ(std::system((Tool() + " demo " + Q(data) + " >/dev/null").c_str()), 0);
  MakeFixture(data);
  CompareSqlite(data, "CUSTOMER");
  CompareSqlite(data, "ODDS");
}

TEST_F(SqlLoad, DemoAndFixtureLoadIntoPostgres) {
  if (Skip(postgresWhy_)) GTEST_SKIP() << postgresWhy_;
  const std::string data = scratch_.path() + "/data";
  ASSERT_EQ(std::system((Tool() + " demo " + Q(data) + " >/dev/null").c_str()), 0);
  MakeFixture(data);
  ComparePostgres(data, "CUSTOMER");
  ComparePostgres(data, "ODDS");
}

// A script to standard output waits for its last row before it is written;
// one to a file is written as it goes and gets its table definitions again
// at the end, widened by the largest numbers. Both are the same bytes.
TEST_F(SqlLoad, StandardOutputGetsTheFilesScript) {
  const std::string data = scratch_.path() + "/data";
  ASSERT_EQ(std::system((Tool() + " demo " + Q(data) + " >/dev/null").c_str()), 0);
  MakeFixture(data);
  for (const std::string dialect : {"sqlite", "postgresql"}) {
    const std::string file = Write(data, "ODDS", dialect);
    std::ifstream in(file, std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_NE(written.str().find("\"amount\" NUMERIC(41, 2)"), std::string::npos) << written.str();
    int status = 1;
    const std::string piped = Shell(
        Tool() + " sql " + Q(data + "/ODDS") + " --dialect " + dialect + " 2>/dev/null", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(piped, written.str()) << dialect;
  }
}

// The orders of every customer as the quick list prints them (the key, then
// the item and the amount of each order, in chain order) against the same
// join in SQL.
TEST_F(SqlLoad, AJoinGivesTheRowsOfTheQuickList) {
  if (Skip(sqliteWhy_)) GTEST_SKIP() << sqliteWhy_;
  const std::string data = scratch_.path() + "/data";
  ASSERT_EQ(std::system((Tool() + " demo " + Q(data) + " >/dev/null").c_str()), 0);
  testing::ProcessRun run;
  run.program = "vko";
  run.keys =
      "D{Enter}CUSTOMER{Enter}Q21{Enter}11{Enter}{Esc}15{Enter}17{Enter}{Esc} {Esc}{Esc}{Esc}";
  run.environment["VKO_DATA"] = data;
  testing::RunInstalled(run, scratch_);
  std::ifstream printed(scratch_.path() + "/printer.txt");
  std::string listed;
  std::string key;
  for (std::string line; std::getline(printed, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("CUSTNO..........:", 0) == 0) {
      key = line.substr(17);
    } else if (!key.empty() && line.size() == 38 && line.find("....") == std::string::npos) {
      const std::string item(TrimRight(line.substr(0, 24)));
      const std::string amount = line.substr(line.find_first_not_of(' ', 24));
      listed += key + "|" + item + "|" + amount + "\n";
    }
  }
  ASSERT_GT(std::count(listed.begin(), listed.end(), '\n'), 1000) << listed;

  const std::string file = Write(data, "CUSTOMER", "sqlite");
  const std::string db = scratch_.path() + "/join.db";
  ASSERT_EQ(std::system(("sqlite3 " + Q(db) + " < " + Q(file)).c_str()), 0);
  const std::string joined =
      Shell("sqlite3 -batch -noheader " + Q(db) + " " +
            Q("SELECT c.custno, o.item, printf('%.2f', o.amount) FROM customer c "
              "JOIN customer_1 o ON o.master = c.rec ORDER BY c.custno, o.seq;"));
  EXPECT_EQ(joined, listed);
  // The same join on the live files through the extension.
  const std::string live =
      Shell(WithExtension() + Tool() + " shell " + Q(data + "/CUSTOMER") + " -batch -noheader " +
            Q("SELECT c.custno, o.item, printf('%.2f', o.amount) FROM customer c "
              "JOIN customer_1 o ON o.master = c.rec ORDER BY c.custno, o.seq;"));
  EXPECT_EQ(live, listed);
}

// The SQLite extension (tools/vko_sqlite) reads the files where they lie.
class SqlExtension : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Shell("command -v sqlite3").empty()) {
      if (Required()) ADD_FAILURE() << "sqlite3 is not installed";
      GTEST_SKIP() << "sqlite3 is not installed";
    }
    data_ = scratch_.path() + "/data";
    ASSERT_EQ(std::system((Tool() + " demo " + Q(data_) + " >/dev/null").c_str()), 0);
    MakeFixture(data_);
  }

  static std::string Extension() { return testing::ProgramDir() + "/../lib/vko_sqlite"; }

  // sqlite3 with the extension loaded and `base` attached, running `sql`
  // (the statements, one a -cmd); standard error follows standard output.
  std::string Sqlite(const std::string& base, const std::vector<std::string>& sql,
                     int* status = nullptr, const std::string& options = "") {
    std::string command = WithExtension() + "sqlite3 -bail " + options + " -cmd " +
                          Q(".load " + Extension()) + " -cmd " +
                          Q("SELECT vko_attach(" + Q2(data_ + "/" + base) + ")");
    for (size_t i = 0; i + 1 < sql.size(); ++i) command += " -cmd " + Q(sql[i]);
    command += " :memory: " + Q(sql.empty() ? std::string(".quit") : sql.back()) + " 2>&1";
    return Shell(command, status);
  }

  // `s` as an SQL string literal.
  static std::string Q2(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
  }

  // The script of `base` loaded into a database file of sqlite3.
  std::string Loaded(const std::string& base) {
    const std::string file = scratch_.path() + "/" + base + ".sql";
    const std::string db = scratch_.path() + "/" + base + ".db";
    fs::remove(db);
    int status = 1;
    const std::string out =
        Shell(Tool() + " sql " + Q(data_ + "/" + base) + " --output " + Q(file) +
                  " >/dev/null 2>&1 && sqlite3 -bail " + Q(db) + " < " + Q(file) + " 2>&1",
              &status);
    EXPECT_EQ(status, 0) << out;
    return db;
  }

  testing::ScratchDir scratch_;
  std::string data_;
};

// Every table's rows, quoted by sqlite3 so that a type differing shows
// (12 against 12.0 or '12'), from the live files and from the loaded script.
TEST_F(SqlExtension, TablesHoldTheLoadedScriptsValues) {
  for (const auto& [base, tables] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"CUSTOMER", {"customer", "customer_1", "customer_2"}},
           {"ODDS", {"odds", "odds_1", "odds_2"}}}) {
    const std::string db = Loaded(base);
    for (const std::string& t : tables) {
      const std::string select = "SELECT * FROM " + t + " ORDER BY rec;";
      int status = 1;
      const std::string live = Sqlite(base, {".mode quote", select}, &status);
      ASSERT_EQ(status, 0) << live;
      const std::string loaded =
          Shell("sqlite3 -batch -cmd '.mode quote' " + Q(db) + " " + Q(select));
      EXPECT_GT(std::count(loaded.begin(), loaded.end(), '\n'), 1) << t;
      // vko_attach's own line (the names of the tables) comes first.
      EXPECT_EQ(live.substr(live.find('\n') + 1), loaded) << t;
    }
  }
}

// Python's sqlite3 module loads it too: the same rows, value and type.
TEST_F(SqlExtension, PythonReadsTheSameRows) {
  std::string python;
  for (const char* candidate : {"/usr/bin/python3", "python3"}) {
    int status = 1;
    Shell(std::string(candidate) +
              " -c 'import sqlite3; sqlite3.connect(\":memory:\").enable_load_extension(True)' "
              ">/dev/null 2>&1",
          &status);
    if (status == 0) {
      python = candidate;
      break;
    }
  }
  if (python.empty()) {
    if (Required()) ADD_FAILURE() << "no python3 whose sqlite3 module loads extensions";
    GTEST_SKIP() << "no python3 whose sqlite3 module loads extensions (Debian python3)";
  }
  const std::string db = Loaded("ODDS");
  const std::string script = scratch_.path() + "/compare.py";
  std::ofstream(script)
      << "import sys, sqlite3\n"
         "ext, path, loaded = sys.argv[1:4]\n"
         "c = sqlite3.connect(':memory:')\n"
         "c.enable_load_extension(True)\n"
         "c.load_extension(ext)\n"
         "names = c.execute('SELECT vko_attach(?)', (path,)).fetchone()[0]\n"
         "c.execute('ATTACH ? AS s', (loaded,))\n"
         "for t in names.split():\n"
         "    q = ' FROM %s ORDER BY rec'\n"
         "    live = [tuple((type(v), v) for v in r) for r in c.execute('SELECT *' + q % t)]\n"
         "    want = [tuple((type(v), v) for v in r) for r in c.execute('SELECT *' + q % ('s.' + "
         "t))]\n"
         "    print(t, len(live), 'same' if live == want else 'differs: %r %r' % (live, want))\n";
  int status = 1;
  const std::string out = Shell(WithExtension() + python + " " + Q(script) + " " + Q(Extension()) +
                                    " " + Q(data_ + "/ODDS") + " " + Q(db) + " 2>&1",
                                &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, "odds 4 same\nodds_1 3 same\nodds_2 3 same\n");
}

// The access paths the conditions take, by EXPLAIN QUERY PLAN, and that
// each gives the rows the loaded script's table gives.
TEST_F(SqlExtension, ConditionsTakeTheFilesAccessPaths) {
  const std::string db = Loaded("CUSTOMER");
  struct Case {
    const char* query;
    const char* path;
  };
  for (const Case& c : {
           Case{"SELECT * FROM customer WHERE rec = 17", "record rec = ?"},
           Case{"SELECT * FROM customer_1 WHERE rec = 17", "record rec = ?"},
           Case{"SELECT * FROM customer WHERE custno = '104014'", "key index custno = ?"},
           Case{"SELECT * FROM customer WHERE custno BETWEEN '1040' AND '105'",
                "key index custno > ? custno < ?"},
           Case{"SELECT custno FROM customer WHERE custno > '1049' ORDER BY custno",
                "key index custno > ?, ORDER BY custno from the index"},
           Case{"SELECT custno FROM customer WHERE custno LIKE '104%'", "key index custno LIKE ?"},
           Case{"SELECT custno FROM customer WHERE custno LIKE '1_4%'", "key index custno LIKE ?"},
           Case{"SELECT * FROM customer_1 WHERE master = 2 ORDER BY seq", "chain walk master = ?"},
           Case{"SELECT city, count(*) FROM customer GROUP BY city ORDER BY city",
                "scan in key order"},
       }) {
    const std::string plan = Sqlite("CUSTOMER", {std::string("EXPLAIN QUERY PLAN ") + c.query});
    EXPECT_NE(plan.find(c.path), std::string::npos) << c.query << "\n" << plan;
    const std::string live = Sqlite("CUSTOMER", {c.query});
    const std::string loaded = Shell("sqlite3 -batch " + Q(db) + " " + Q(c.query));
    EXPECT_GT(loaded.size(), 0u) << c.query;
    EXPECT_EQ(live.substr(live.find('\n') + 1), loaded) << c.query;
  }
}

// Mixed-case keys: the index folds case, SQL does not; the rows and their
// order are SQL's all the same.
TEST_F(SqlExtension, KeysOfMixedCaseKeepSqlsOrder) {
  std::unique_ptr<Dos> dos = OpenDirectory(data_, false);
  testing::WithDatabase(*dos, "ODDS", [&](Engine& e) {
    for (const char* key : {"alpha", "Beta", "ALPHA2", "b"}) {
      e.FindByKey(PadText(key, 8));
      e.ClearMaster();
      e.SetFieldBytes(1, PadText(key, 8));
      e.SetFieldBytes(3, *EncodeMbf(1));
      e.SetFieldBytes(5, *EncodeMbf(1));
      e.AddMaster();
    }
  });
  const std::string db = Loaded("ODDS");
  for (const char* query :
       {"SELECT key FROM odds ORDER BY key", "SELECT key FROM odds WHERE key > 'B' ORDER BY key",
        "SELECT key FROM odds WHERE key < 'a'", "SELECT key FROM odds WHERE key = 'b'",
        "SELECT key FROM odds WHERE key LIKE 'al%' ORDER BY key"}) {
    const std::string live = Sqlite("ODDS", {query});
    EXPECT_EQ(live.substr(live.find('\n') + 1), Shell("sqlite3 -batch " + Q(db) + " " + Q(query)))
        << query;
  }
}

// charset= gives the texts in another set; one it cannot hold is an error
// naming the record and the field.
TEST_F(SqlExtension, CharsetArgumentConvertsTexts) {
  const std::string odds = Q2(data_ + "/ODDS");
  struct Case {
    const char* charset;
    const char* hex;
  };
  for (const Case& c : {Case{"UTF-8", "4DC3BC6C6C657220262053C3B6686E65"},
                        Case{"ISO-8859-1", "4DFC6C6C657220262053F6686E65"},
                        Case{"PC", "4D816C6C65722026205394686E65"}}) {
    const std::string out = Sqlite(
        "ODDS", {"CREATE VIRTUAL TABLE temp.t USING vko(" + odds + ", charset='" + c.charset + "')",
                 "SELECT hex(name) FROM t WHERE rec = 1"});
    EXPECT_EQ(out.substr(out.find('\n') + 1), std::string(c.hex) + "\n") << c.charset;
  }
  int status = 0;
  const std::string out =
      Sqlite("ODDS",
             {"CREATE VIRTUAL TABLE temp.t USING vko(" + odds + ", charset=ASCII)",
              "SELECT name FROM t WHERE rec = 3"},
             &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("ODDS: master record 3: field NAME holds a character that ASCII cannot hold"),
            std::string::npos)
      << out;
}

// Refused as vkotool sql refuses, naming the database; a write is refused
// with the way records are changed.
TEST_F(SqlExtension, RefusesWhatVkotoolSqlRefuses) {
  int status = 0;
  std::string out = Sqlite("CUSTOMER", {"DELETE FROM customer WHERE rec = 1"}, &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("customer is read-only: the records are changed through the modules or "
                     "vkotool import"),
            std::string::npos)
      << out;
  out = Sqlite("CUSTOMER", {"UPDATE customer_1 SET item = 'x'"}, &status);
  EXPECT_NE(out.find("customer_1 is read-only"), std::string::npos) << out;
  out = Sqlite("CUSTOMER", {"CREATE VIRTUAL TABLE t USING vko('x', detail=9)"}, &status);
  EXPECT_NE(out.find("detail=9: the detail file is a number from 1 to 8"), std::string::npos)
      << out;

  const std::string name = data_ + "/CUSTOMER";
  {
    // Open in a module: the lock is held.
    std::unique_ptr<Dos> other = OpenDirectory(data_, false);
    const std::unique_ptr<FileLock> held = other->LockDatabase("B:CUSTOMER");
    ASSERT_NE(held, nullptr);
    out = Sqlite("CUSTOMER", {"SELECT count(*) FROM customer"}, &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find(name + ": it is in use by another program"), std::string::npos) << out;
  }
  // Marked in use: the definition's modified flag.
  {
    std::fstream def(data_ + "/CUSTOMER.DEF", std::ios::in | std::ios::out | std::ios::binary);
    def.seekp(52);
    def.put('1');
  }
  const std::string sqlFindings = Shell(Tool() + " sql " + Q(name) + " 2>&1 >/dev/null");
  ASSERT_NE(sqlFindings.find("the check found"), std::string::npos) << sqlFindings;
  out = Sqlite("CUSTOMER", {"SELECT count(*) FROM customer"}, &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find(sqlFindings.substr(sqlFindings.find(name))), std::string::npos)
      << out << "\nvkotool sql: " << sqlFindings;
  // Damaged: a detail file cut short.
  ASSERT_EQ(std::system((Tool() + " recover " + Q(name) + " >/dev/null 2>&1").c_str()), 0);
  fs::resize_file(data_ + "/CUSTOMER.DA1", fs::file_size(data_ + "/CUSTOMER.DA1") / 2);
  out = Sqlite("CUSTOMER", {"SELECT count(*) FROM customer_1"}, &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find(name + ": the check found"), std::string::npos) << out;
}

// One connection, two statements, a change made between them by the
// engine: the second sees it (a text and a number, which the extension
// keeps per record), and the lock is not held in between.
TEST_F(SqlExtension, SeesADatabaseChangedBetweenStatements) {
  const std::string fifo = scratch_.path() + "/go";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string out = scratch_.path() + "/out.txt";
  // sqlite3 reads its statements from the pipe; the first is answered
  // before the change is made.
  const std::string command = WithExtension() + "sqlite3 -bail -cmd " + Q(".load " + Extension()) +
                              " -cmd " + Q("SELECT vko_attach(" + Q2(data_ + "/ODDS") + ")") +
                              " :memory: < " + Q(fifo) + " > " + Q(out) + " 2>&1 &";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ofstream pipe(fifo);
  pipe << "SELECT name, amount FROM odds WHERE rec = 4;\n" << std::flush;
  for (int i = 0; i < 500; ++i) {
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (std::count(text.begin(), text.end(), '\n') >= 2) break;
    usleep(10000);
  }
  std::unique_ptr<Dos> dos = OpenDirectory(data_, false);
  testing::WithDatabase(*dos, "ODDS", [&](Engine& e) {
    e.ReadMaster(4);
    e.SetFieldBytes(2, PadText("changed", 20));
    e.SetFieldBytes(3, *EncodeMbf(2.5));
    e.WriteMaster();
  });
  pipe << "SELECT name, amount FROM odds WHERE rec = 4;\n.quit\n" << std::flush;
  pipe.close();
  std::string text;
  for (int i = 0; i < 500; ++i) {
    std::ifstream in(out);
    text.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (std::count(text.begin(), text.end(), '\n') >= 3) break;
    usleep(10000);
  }
  EXPECT_EQ(text, "odds odds_1 odds_2\n|0\nchanged|2.5\n");
}

// vkotool shell hands its options and SQL to sqlite3, whose output it is.
TEST_F(SqlExtension, ShellGivesSqlite3sOutput) {
  const std::string db = Loaded("CUSTOMER");
  const std::string query =
      "SELECT c.city, count(*) AS orders, printf('%.2f', sum(o.amount)) AS total "
      "FROM customer c "
      "JOIN customer_1 o ON o.master = c.rec GROUP BY c.city ORDER BY c.city";
  for (const std::string mode : {"-json", "-csv"}) {
    int status = 1;
    const std::string shown = Shell(WithExtension() + Tool() + " shell " + Q(data_ + "/CUSTOMER") +
                                        " " + mode + " " + Q(query) + " 2>&1",
                                    &status);
    EXPECT_EQ(status, 0) << shown;
    const std::string loaded = Shell("sqlite3 " + mode + " " + Q(db) + " " + Q(query));
    EXPECT_GT(std::count(loaded.begin(), loaded.end(), '\n'), 10) << loaded;
    EXPECT_EQ(shown, loaded) << mode;
  }
  int status = 0;
  const std::string missing =
      Shell(WithExtension() + Tool() + " shell " + Q(data_ + "/NONE") + " 2>&1", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(missing.find("there is no such database"), std::string::npos) << missing;
}

// Every word a server lists as a keyword, as a field name (those of at most
// 16 characters), in databases themselves named by keywords: the script
// quotes every identifier, so each loads.
class SqlKeywords : public SqlLoad {
 protected:
  // Databases of up to 80 fields of C 4 named by `words`, each with one
  // record; returns their names.
  std::vector<std::string> MakeDatabases(const std::string& dir, std::vector<std::string> words) {
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    std::erase_if(words, [](const std::string& w) { return w.empty() || w.size() > 16; });
    const std::vector<std::string> names = {"SELECT", "TABLE", "ORDER",  "WHERE",  "GROUP",
                                            "WINDOW", "INDEX", "VALUES", "COLUMN", "USER"};
    std::unique_ptr<Dos> dos = OpenDirectory(dir, true);
    std::vector<std::string> made;
    for (size_t from = 0; from < words.size(); from += 80) {
      const size_t to = std::min(words.size(), from + 80);
      std::vector<testing::FieldSpec> fields;
      for (size_t w = from; w < to; ++w) {
        std::string name = words[w];
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        fields.push_back({0, 4, 'C', name});
      }
      const std::string base = names.at(made.size());
      testing::MakeDatabase(*dos, base, fields);
      testing::WithDatabase(*dos, base, [&](Engine& e) {
        e.FindByKey("ABCD");
        e.ClearMaster();
        for (int f = 1; f <= static_cast<int>(fields.size()); ++f) e.SetFieldBytes(f, "ABCD");
        e.AddMaster();
      });
      made.push_back(base);
    }
    return made;
  }
};

TEST_F(SqlKeywords, EveryPostgresqlKeywordLoadsAsAName) {
  if (Skip(postgresWhy_)) GTEST_SKIP() << postgresWhy_;
  int status = 1;
  const std::string listed =
      postgres_->Psql("postgres", "-A -t -c " + Q("SELECT word FROM pg_get_keywords()"), &status);
  ASSERT_EQ(status, 0);
  std::vector<std::string> words;
  std::istringstream in(listed);
  for (std::string w; std::getline(in, w);) words.push_back(w);
  ASSERT_GT(words.size(), 400u);
  for (const char* named : {"window", "binary", "verbose", "some", "similar", "freeze"}) {
    ASSERT_NE(std::find(words.begin(), words.end(), named), words.end()) << named;
  }
  const std::string dir = scratch_.path() + "/pgwords";
  for (const std::string& base : MakeDatabases(dir, words)) {
    const std::string file = Write(dir, base, "postgresql");
    std::string lower = "vko_kw_" + base;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    postgres_->Psql("postgres",
                    "-c " + Q("DROP DATABASE IF EXISTS " + lower) + " -c " +
                        Q("CREATE DATABASE " + lower + " ENCODING 'UTF8' TEMPLATE template0"),
                    &status);
    ASSERT_EQ(status, 0);
    const std::string load = postgres_->Psql(lower, "", &status, file);
    EXPECT_EQ(status, 0) << base << ": " << load;
    std::string table = base;
    for (char& c : table) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string count =
        postgres_->Psql(lower, "-A -t -c " + Q("SELECT count(*) FROM \"" + table + "\""), &status);
    EXPECT_EQ(count, "1\n") << base;
  }
}

// sqlite3's keywords, as the library lists them.
std::vector<std::string> SqliteKeywords() {
  std::vector<std::string> words;
#ifdef VKO_SQLITE3_KEYWORDS
  for (int i = 0; i < sqlite3_keyword_count(); ++i) {
    const char* name = nullptr;
    int length = 0;
    if (sqlite3_keyword_name(i, &name, &length) == SQLITE_OK) words.emplace_back(name, length);
  }
#endif
  return words;
}

TEST_F(SqlKeywords, EverySqliteKeywordLoadsAsAName) {
  if (Skip(sqliteWhy_)) GTEST_SKIP() << sqliteWhy_;
  const std::vector<std::string> words = SqliteKeywords();
  if (words.empty()) {
    if (Required()) ADD_FAILURE() << "built without the sqlite3 library (libsqlite3-dev)";
    GTEST_SKIP() << "built without the sqlite3 library (libsqlite3-dev)";
  }
  ASSERT_GT(words.size(), 100u);
  for (const char* named : {"RETURNING", "TRANSACTION", "WINDOW"}) {
    ASSERT_NE(std::find(words.begin(), words.end(), named), words.end()) << named;
  }
  const std::string dir = scratch_.path() + "/sqlitewords";
  for (const std::string& base : MakeDatabases(dir, words)) {
    const std::string file = Write(dir, base, "sqlite");
    const std::string db = scratch_.path() + "/kw-" + base + ".db";
    int status = 1;
    const std::string load = Shell("sqlite3 -bail " + Q(db) + " < " + Q(file) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << base << ": " << load;
    std::string table = base;
    for (char& c : table) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(Shell("sqlite3 " + Q(db) + " " + Q("SELECT count(*) FROM \"" + table + "\"")), "1\n")
        << base;
  }
}

}  // namespace
}  // namespace vko
