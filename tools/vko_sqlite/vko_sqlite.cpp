// The SQLite extension: a database's files as virtual tables, read where
// they lie. Loaded with `.load vko_sqlite` (sqlite3) or load_extension.
//
//   SELECT vko_attach('DIR/BASE' [, 'CHARSET'])   one table a file, in temp,
//       named and typed as vkotool sql names and types them
//   CREATE VIRTUAL TABLE t USING vko('DIR/BASE', detail=K, charset=NAME)
//
// Access paths (xBestIndex), shown by EXPLAIN QUERY PLAN as the index name:
//   "record rec = ?"          reads that record
//   "key index ..."           =, <, <=, >, >=, BETWEEN and LIKE 'prefix%' on
//                             the key field search the key index; ORDER BY
//                             the key is the index order and is consumed
//   "chain walk master = ?"   a detail table: that master's chain, in order
//   "scan in key order"       every master in key order (and its chains)
// SQLite checks every condition again on the rows given, so that a path
// may give more rows than match (the index folds case and accents). Where
// the index order is not SQL's order of the key texts, the rows of a
// consumed ORDER BY are sorted here.
#include <sqlite3ext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/chains.h"
#include "engine/key_index.h"
#include "engine/read_only.h"
#include "jobs/sql/names.h"
#include "jobs/sql/table_args.h"
#include "jobs/sql/tables.h"
#include "platform/export_charset.h"
#include "platform/pc_charset.h"
#include "platform/run_time_error.h"
#include "tools/vko_sqlite/live_database.h"
#include "tools/vkotool/tool_errors.h"
#include "values/value_codec.h"

SQLITE_EXTENSION_INIT1

namespace vko {
namespace {

// idxNum bits: which constraints xFilter gets, in this order.
constexpr int kRec = 1;
constexpr int kKeyEq = 2;
constexpr int kKeyLow = 4;
constexpr int kKeyHigh = 8;
constexpr int kKeyLike = 16;
constexpr int kMaster = 32;
constexpr int kOrdered = 64;  // ORDER BY the key consumed

// The databases of one connection, shared by their tables.
struct Connection {
  std::map<std::string, std::weak_ptr<LiveDatabase>> databases;
};

// A number cell as SQL is given it, kept per record so that a statement
// that reads a record read before converts nothing.
struct NumberCell {
  enum Kind : int8_t { kNotYet, kInteger, kReal } kind = kNotYet;
  int64_t integer = 0;
  double real = 0;
};

struct VkoTable {
  sqlite3_vtab base{};
  std::shared_ptr<LiveDatabase> db;
  sql::Table table;
  std::string charset;
  std::optional<ExportCharset> converter;
  // The number columns' cells, record by record (numberSlot[column] of the
  // fields' columns, -1 for one that is no number), as of db's generation.
  std::vector<int> numberSlot;
  int numberColumns = 0;
  std::vector<NumberCell> numbers;
  uint64_t generation = 0;
};

struct VkoCursor {
  sqlite3_vtab_cursor base{};
  VkoTable* table = nullptr;
  std::unique_ptr<ReadOnlyEngine> engine;
  bool acquired = false;
  int mode = 0;
  bool eof = true;
  // The row: rec, and in a detail table its master and seq.
  int64_t rec = 0, master = 0, seq = 0;
  // Key walks: the upper bound (PC, padded) and how many bytes it compares.
  std::string high;
  int highLength = 0;
  bool keyWalk = false;  // masters come from the key index
  bool single = false;   // one master only
  bool oneRow = false;   // one row only
  bool unread = false;   // the master record rec is read when a field is asked
  // Masters in sorted order, for a consumed ORDER BY the index cannot give.
  std::vector<int16_t> list;
  size_t listAt = 0;
  bool fromList = false;
  std::optional<sql::TextConverter> texts;
  std::string text;
};

char* Message(const std::string& text) { return sqlite3_mprintf("%s", text.c_str()); }

int Fail(sqlite3_vtab* vtab, const std::string& text) {
  sqlite3_free(vtab->zErrMsg);
  vtab->zErrMsg = Message(text);
  return SQLITE_ERROR;
}

// Runs `body`, turning a run-time error of the file layer into an error of
// the statement.
template <typename Body>
int Guarded(sqlite3_vtab* vtab, const std::string& shown, Body&& body) {
  try {
    return body();
  } catch (const RunTimeError& e) {
    return Fail(vtab, shown + ": " + DescribeRunTimeError(e));
  } catch (const std::exception& e) {
    return Fail(vtab, shown + ": " + e.what());
  }
}

std::string Declaration(const sql::Table& t) {
  std::string sql = "CREATE TABLE x(rec INTEGER";
  if (t.file > 0) sql += ", master INTEGER, seq INTEGER";
  for (const sql::Column& c : t.columns)
    sql += ", " + sql::SqlIdentifier(c.name) + " " + sql::ColumnType(c);
  return sql + ")";
}

std::shared_ptr<LiveDatabase> Shared(Connection& connection, const std::string& path,
                                     std::string& problem) {
  std::shared_ptr<LiveDatabase> db = connection.databases[path].lock();
  if (db) return db;
  Result<std::shared_ptr<LiveDatabase>> opened = LiveDatabase::Open(path);
  if (!opened) {
    problem = path + ": " + opened.problem();
    return nullptr;
  }
  db = opened.value();
  connection.databases[path] = db;
  return db;
}

int Connect(sqlite3* sqlite, void* aux, int argc, const char* const* argv, sqlite3_vtab** out,
            char** error) {
  std::vector<std::string_view> args;
  for (int i = 3; i < argc; ++i) args.emplace_back(argv[i]);
  const Result<sql::TableArgs> parsed = sql::ParseTableArgs(args);
  if (!parsed) {
    *error = Message("vko: " + parsed.problem());
    return SQLITE_ERROR;
  }
  const sql::TableArgs& a = parsed.value();
  std::string problem;
  std::shared_ptr<LiveDatabase> db = Shared(*static_cast<Connection*>(aux), a.database, problem);
  if (!db) {
    *error = Message(problem);
    return SQLITE_ERROR;
  }
  if (a.detail > db->ref().definition.detailFileCount) {
    *error = Message(a.database + ": there is no detail file " + std::to_string(a.detail));
    return SQLITE_ERROR;
  }
  Result<ExportCharset> charset = ExportCharset::Open(a.charset);
  if (!charset) {
    *error = Message(a.database + ": " + charset.problem());
    return SQLITE_ERROR;
  }
  // Refused now as it would be at the first query: marked, damaged or open.
  if (const Status usable = db->Acquire(); !usable) {
    *error = Message(a.database + ": " + usable.problem());
    return SQLITE_ERROR;
  }
  db->Release();
  auto table = std::make_unique<VkoTable>();
  table->db = db;
  table->table = sql::MakeTables(db->ref())[static_cast<size_t>(a.detail)];
  table->charset = a.charset;
  table->converter.emplace(std::move(charset.value()));
  for (const sql::Column& c : table->table.columns) {
    const bool number = c.type != 'C' && c.type != 'D';
    table->numberSlot.push_back(number ? table->numberColumns++ : -1);
  }
  table->generation = db->generation();
  const int rc = sqlite3_declare_vtab(sqlite, Declaration(table->table).c_str());
  if (rc != SQLITE_OK) {
    *error = Message(a.database + ": " + sqlite3_errmsg(sqlite));
    return rc;
  }
  *out = &table.release()->base;
  return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* vtab) {
  delete reinterpret_cast<VkoTable*>(vtab);
  return SQLITE_OK;
}

// The column of the key field in the master table.
constexpr int kKeyColumn = 1;

int BestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
  const VkoTable& t = *reinterpret_cast<VkoTable*>(vtab);
  const bool masterTable = t.table.file == 0;
  int use[7] = {-1, -1, -1, -1, -1, -1, -1};  // constraint per bit
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (!c.usable) continue;
    int bit = -1;
    if (c.iColumn == 0 && c.op == SQLITE_INDEX_CONSTRAINT_EQ) bit = 0;
    if (masterTable && c.iColumn == kKeyColumn) {
      switch (c.op) {
        case SQLITE_INDEX_CONSTRAINT_EQ: bit = 1; break;
        case SQLITE_INDEX_CONSTRAINT_GT:
        case SQLITE_INDEX_CONSTRAINT_GE: bit = 2; break;
        case SQLITE_INDEX_CONSTRAINT_LT:
        case SQLITE_INDEX_CONSTRAINT_LE: bit = 3; break;
        case SQLITE_INDEX_CONSTRAINT_LIKE: bit = 4; break;
        default: break;
      }
    }
    if (!masterTable && c.iColumn == 1 && c.op == SQLITE_INDEX_CONSTRAINT_EQ) bit = 5;
    if (bit >= 0 && use[bit] < 0) use[bit] = i;
  }
  int mode = 0;
  std::string name;
  double cost = 0;
  const std::string key = masterTable ? t.table.columns[0].name : std::string();
  const double rows =
      masterTable ? std::max<int>(1, t.db->ref().definition.masterCount)
                  : std::max<int>(1, t.db->ref().definition.detail[t.table.file].highestRecord);
  if (use[0] >= 0) {
    mode = kRec;
    name = "record rec = ?";
    cost = 1;
  } else if (use[1] >= 0) {
    mode = kKeyEq;
    name = "key index " + key + " = ?";
    cost = 10;
  } else if (use[2] >= 0 || use[3] >= 0) {
    mode = (use[2] >= 0 ? kKeyLow : 0) | (use[3] >= 0 ? kKeyHigh : 0);
    name = "key index" + (use[2] >= 0 ? " " + key + " > ?" : "") +
           (use[3] >= 0 ? " " + key + " < ?" : "");
    cost = 20 + rows / (use[2] >= 0 && use[3] >= 0 ? 20 : 3);
  } else if (use[4] >= 0) {
    mode = kKeyLike;
    name = "key index " + key + " LIKE ?";
    cost = 20 + rows / 10;
  } else if (use[5] >= 0) {
    mode = kMaster;
    name = "chain walk master = ?";
    cost = 10;
  } else {
    name = "scan in key order";
    cost = 100 + rows * 2;
  }
  int argv = 1;
  for (int bit = 0; bit < 6; ++bit) {
    if ((mode & (1 << bit)) == 0) continue;
    info->aConstraintUsage[use[bit]].argvIndex = argv++;
    info->aConstraintUsage[use[bit]].omit = bit == 0 || bit == 5;
  }
  if (masterTable && info->nOrderBy == 1 && info->aOrderBy[0].iColumn == kKeyColumn &&
      !info->aOrderBy[0].desc) {
    mode |= kOrdered;
    info->orderByConsumed = 1;
    name += ", ORDER BY " + key + " from the index";
  }
  if (mode & (kRec | kKeyEq)) info->idxFlags |= (mode & kRec) ? SQLITE_INDEX_SCAN_UNIQUE : 0;
  info->idxNum = mode;
  info->idxStr = sqlite3_mprintf("%s", name.c_str());
  info->needToFreeIdxStr = 1;
  info->estimatedCost = cost;
  info->estimatedRows = static_cast<sqlite3_int64>(mode & kRec                 ? 1
                                                   : mode & (kKeyEq | kMaster) ? 4
                                                                               : rows);
  return SQLITE_OK;
}

int OpenCursor(sqlite3_vtab* vtab, sqlite3_vtab_cursor** out) {
  VkoTable& t = *reinterpret_cast<VkoTable*>(vtab);
  if (const Status usable = t.db->Acquire(); !usable) {
    return Fail(vtab, t.db->shown() + ": " + usable.problem());
  }
  if (t.generation != t.db->generation()) {
    t.numbers.clear();
    t.generation = t.db->generation();
  }
  auto cursor = std::make_unique<VkoCursor>();
  cursor->table = &t;
  cursor->acquired = true;
  cursor->texts.emplace(*t.converter);
  const int rc = Guarded(vtab, t.db->shown(), [&] {
    cursor->engine = t.db->TakeEngine();
    if (t.table.file > 0) cursor->engine->OpenDetail(t.table.file);
    return SQLITE_OK;
  });
  if (rc != SQLITE_OK) {
    cursor->engine.reset();
    t.db->Release();
    return rc;
  }
  *out = &cursor.release()->base;
  return SQLITE_OK;
}

int CloseCursor(sqlite3_vtab_cursor* cur) {
  auto* c = reinterpret_cast<VkoCursor*>(cur);
  if (c->acquired) {
    c->table->db->GiveBack(std::move(c->engine));
    c->table->db->Release();
  }
  delete c;
  return SQLITE_OK;
}

// The PC form of a text value of SQL, padded with blanks to `width` (cut
// to it); nullopt when the PC set cannot hold it.
std::optional<std::string> PcKey(sqlite3_value* v, const std::string& charset, int width) {
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
  if (text == nullptr) return std::nullopt;
  std::optional<std::string> pc;
  if (charset == "PC") {
    pc = std::string(text);
  } else {
    pc = Utf8ToPc(text);
  }
  if (!pc) return std::nullopt;
  pc->resize(static_cast<size_t>(width), ' ');
  return pc;
}

bool IsUtf8OrPc(const std::string& charset) {
  std::string n;
  for (char c : charset) {
    if (c != '-' && c != '_') n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return n == "UTF8" || n == "PC";
}

// Takes the master a key walk reached when it is within the bound, else
// ends the walk.
void SettleKey(VkoCursor& c, KeyPosition at) {
  ReadOnlyEngine& e = *c.engine;
  if (at.atEnd) {
    c.eof = true;
    return;
  }
  e.ReadMaster(at.record);
  if (c.highLength > 0 && CompareKeys(e.FieldBytes(1), c.high, c.highLength) > 0) {
    c.eof = true;
    return;
  }
  c.master = at.record;
}

// Steps a detail table's walk: the next record of the current chain, else
// the first of the next master's (in a scan).
void SettleDetail(VkoCursor& c, bool first) {
  ReadOnlyEngine& e = *c.engine;
  const int k = c.table->table.file;
  for (;;) {
    if (first) {
      e.FirstDetail(k);
      c.seq = 0;
    } else {
      e.NextDetail(k);
    }
    first = false;
    if (e.detail(k).valid()) {
      c.rec = e.detail(k).record;
      ++c.seq;
      return;
    }
    if (c.single || !c.keyWalk) {
      c.eof = true;
      return;
    }
    SettleKey(c, e.NextKey());
    if (c.eof) return;
    first = true;
  }
}

void NextMaster(VkoCursor& c) {
  if (c.fromList) {
    if (++c.listAt >= c.list.size()) {
      c.eof = true;
      return;
    }
    c.engine->ReadMaster(c.list[c.listAt]);
    c.rec = c.master = c.list[c.listAt];
    return;
  }
  if (c.single) {
    c.eof = true;
    return;
  }
  SettleKey(c, c.engine->NextKey());
  c.rec = c.master;
}

int Filter(sqlite3_vtab_cursor* cur, int mode, const char*, int argc, sqlite3_value** argv) {
  auto& c = *reinterpret_cast<VkoCursor*>(cur);
  VkoTable& t = *c.table;
  return Guarded(cur->pVtab, t.db->shown(), [&] {
    ReadOnlyEngine& e = *c.engine;
    const DatabaseDefinition& def = t.db->ref().definition;
    const int width = def.fields[1].width;
    c.mode = mode;
    c.eof = false;
    c.unread = false;
    c.single = false;
    c.oneRow = false;
    c.keyWalk = true;
    c.fromList = false;
    c.list.clear();
    c.highLength = 0;
    int at = 0;
    const auto next = [&]() -> sqlite3_value* { return at < argc ? argv[at++] : nullptr; };
    const bool detail = t.table.file > 0;
    if (mode & kRec) {
      sqlite3_value* v = next();
      const int type = sqlite3_value_numeric_type(v);
      const double d = sqlite3_value_double(v);
      const int64_t n = sqlite3_value_int64(v);
      const int64_t highest = detail ? def.detail[t.table.file].highestRecord : def.masterCount;
      if ((type != SQLITE_INTEGER && !(type == SQLITE_FLOAT && d == std::floor(d))) || n < 1 ||
          n > highest) {
        c.eof = true;
        return SQLITE_OK;
      }
      c.single = true;
      c.oneRow = true;
      if (!detail) {
        // Masters 1..masterCount are all live (a delete moves the last one
        // into the gap); a join that asks for no field, or only for
        // numbers kept, needs no read.
        c.unread = true;
        c.rec = c.master = n;
        return SQLITE_OK;
      }
      // A live detail record: its owner's chain gives its position.
      e.ReadDetailRecord(t.table.file, static_cast<int16_t>(n));
      const std::string_view buffer = e.detailBytes(t.table.file);
      const int owner = GetInt16(buffer, kOwnerAt);
      if (buffer[kStatusAt] != kLiveRecord || owner < 1 || owner > def.masterCount) {
        c.eof = true;
        return SQLITE_OK;
      }
      e.ReadMaster(static_cast<int16_t>(owner));
      c.master = owner;
      for (SettleDetail(c, true); !c.eof && c.rec != n; SettleDetail(c, false)) {
      }
      return SQLITE_OK;
    }
    if (mode & kMaster) {
      sqlite3_value* v = next();
      const int64_t n = sqlite3_value_int64(v);
      if (sqlite3_value_numeric_type(v) != SQLITE_INTEGER || n < 1 || n > def.masterCount) {
        c.eof = true;
        return SQLITE_OK;
      }
      c.single = true;
      e.ReadMaster(static_cast<int16_t>(n));
      c.master = n;
      SettleDetail(c, true);
      return SQLITE_OK;
    }
    // A key walk: from the lower bound (or the first key) up to the upper one.
    std::optional<std::string> low;
    int lowLength = width;
    const bool byIndex = IsUtf8OrPc(t.charset);
    const bool ranges = t.db->keysInSqlOrder();
    if (mode & kKeyEq) {
      sqlite3_value* v = next();
      if (sqlite3_value_type(v) == SQLITE_NULL) {
        c.eof = true;
        return SQLITE_OK;
      }
      if (byIndex) {
        low = PcKey(v, t.charset, width);
        if (!low) {
          c.eof = true;  // no key holds a character the PC set has not
          return SQLITE_OK;
        }
        c.high = *low;
        c.highLength = width;
      }
    }
    if (mode & kKeyLow) {
      sqlite3_value* v = next();
      if (byIndex && ranges && sqlite3_value_type(v) == SQLITE_TEXT)
        low = PcKey(v, t.charset, width);
    }
    if (mode & kKeyHigh) {
      sqlite3_value* v = next();
      if (byIndex && ranges && sqlite3_value_type(v) == SQLITE_TEXT) {
        if (std::optional<std::string> high = PcKey(v, t.charset, width)) {
          c.high = *high;
          c.highLength = width;
        }
      }
    }
    if (mode & kKeyLike) {
      sqlite3_value* v = next();
      const char* pattern = reinterpret_cast<const char*>(sqlite3_value_text(v));
      std::string prefix = pattern == nullptr ? std::string() : std::string(pattern);
      const size_t wild = prefix.find_first_of("%_");
      // Only 'prefix%' searches the index; any other pattern scans.
      if (byIndex && wild != std::string::npos && wild > 0 && wild + 1 == prefix.size() &&
          prefix[wild] == '%') {
        prefix.resize(wild);
        std::optional<std::string> pc =
            t.charset == "PC" ? std::optional<std::string>(prefix) : Utf8ToPc(prefix);
        if (pc && static_cast<int>(pc->size()) <= width) {
          lowLength = static_cast<int>(pc->size());
          low = *pc;
          c.high = *pc;
          c.highLength = lowLength;
        }
      }
    }
    SettleKey(c, low ? e.FindAtLeast(*low, lowLength) : e.FirstKey());
    if ((mode & kOrdered) && !ranges && !c.eof) {
      // The index folds case and accents: the masters of the walk, sorted
      // by their key texts as SQL compares them.
      std::vector<std::pair<std::string, int16_t>> keyed;
      while (!c.eof) {
        std::string key;
        c.texts->Convert(e.FieldBytes(1), key);
        keyed.emplace_back(std::move(key), e.masterRecord());
        SettleKey(c, e.NextKey());
      }
      std::stable_sort(keyed.begin(), keyed.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& [key, record] : keyed) c.list.push_back(record);
      c.fromList = true;
      c.eof = false;
      c.listAt = 0;
      e.ReadMaster(c.list[0]);
      c.master = c.list[0];
    }
    if (c.eof) return SQLITE_OK;
    if (detail) {
      SettleDetail(c, true);
    } else {
      c.rec = c.master;
    }
    return SQLITE_OK;
  });
}

int Next(sqlite3_vtab_cursor* cur) {
  auto& c = *reinterpret_cast<VkoCursor*>(cur);
  return Guarded(cur->pVtab, c.table->db->shown(), [&] {
    if (c.oneRow) {
      c.eof = true;
    } else if (c.table->table.file > 0) {
      SettleDetail(c, false);
    } else {
      NextMaster(c);
    }
    return SQLITE_OK;
  });
}

int Eof(sqlite3_vtab_cursor* cur) { return reinterpret_cast<VkoCursor*>(cur)->eof ? 1 : 0; }

// A number literal as SQLite's NUMERIC affinity stores it: an integer when
// it has no fraction and fits, else a double.
NumberCell NumberValue(const std::string& literal) {
  NumberCell cell;
  const size_t point = literal.find('.');
  const bool whole =
      point == std::string::npos || literal.find_first_not_of('0', point + 1) == std::string::npos;
  if (whole) {
    const std::string digits = literal.substr(0, point);
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(digits.c_str(), &end, 10);
    if (errno == 0 && end != nullptr && *end == '\0') {
      cell.kind = NumberCell::kInteger;
      cell.integer = n;
      return cell;
    }
  }
  cell.kind = NumberCell::kReal;
  cell.real = std::strtod(literal.c_str(), nullptr);
  return cell;
}

void ResultNumber(sqlite3_context* ctx, const NumberCell& cell) {
  if (cell.kind == NumberCell::kInteger) {
    sqlite3_result_int64(ctx, cell.integer);
  } else {
    sqlite3_result_double(ctx, cell.real);
  }
}

int ColumnValue(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int column) {
  auto& c = *reinterpret_cast<VkoCursor*>(cur);
  const sql::Table& t = c.table->table;
  const int lead = t.file == 0 ? 1 : 3;
  if (column < lead) {
    sqlite3_result_int64(ctx, column == 0 ? c.rec : column == 1 ? c.master : c.seq);
    return SQLITE_OK;
  }
  const auto at = static_cast<size_t>(column - lead);
  const sql::Column& col = t.columns[at];
  VkoTable& table = *c.table;
  NumberCell* kept = nullptr;
  if (const int slot = table.numberSlot[at]; slot >= 0 && c.rec >= 1) {
    const size_t cell = static_cast<size_t>(c.rec - 1) * static_cast<size_t>(table.numberColumns) +
                        static_cast<size_t>(slot);
    if (cell >= table.numbers.size()) {
      table.numbers.resize(static_cast<size_t>(c.rec) * static_cast<size_t>(table.numberColumns));
    }
    kept = &table.numbers[cell];
    if (kept->kind != NumberCell::kNotYet) {
      ResultNumber(ctx, *kept);
      return SQLITE_OK;
    }
  }
  try {
    if (c.unread) {
      c.engine->ReadMaster(static_cast<int16_t>(c.rec));
      c.unread = false;
    }
    const std::string_view bytes = c.engine->FieldBytes(col.field);
    if (col.type == 'C') {
      if (!c.texts->Convert(bytes, c.text)) {
        const std::string problem =
            c.table->db->shown() + ": " +
            sql::UnconvertibleText(c.table->db->ref().definition, t.file, static_cast<int>(c.rec),
                                   col.field, c.table->charset);
        sqlite3_result_error(ctx, problem.c_str(), -1);
        return SQLITE_ERROR;
      }
      sqlite3_result_text(ctx, c.text.data(), static_cast<int>(c.text.size()), SQLITE_TRANSIENT);
    } else if (col.type == 'D') {
      bool notADate = false;
      const std::string date = sql::DateLiteral(bytes, notADate);
      if (date.empty()) {
        sqlite3_result_null(ctx);
      } else {
        sqlite3_result_text(ctx, date.data(), static_cast<int>(date.size()), SQLITE_TRANSIENT);
      }
    } else {
      const NumberCell value = NumberValue(sql::NumberLiteral(bytes, col.type - '0'));
      if (kept != nullptr) *kept = value;
      ResultNumber(ctx, value);
    }
  } catch (const RunTimeError& e) {
    const std::string problem = c.table->db->shown() + ": " + DescribeRunTimeError(e);
    sqlite3_result_error(ctx, problem.c_str(), -1);
    return SQLITE_ERROR;
  }
  return SQLITE_OK;
}

int RowId(sqlite3_vtab_cursor* cur, sqlite3_int64* id) {
  *id = reinterpret_cast<VkoCursor*>(cur)->rec;
  return SQLITE_OK;
}

int Update(sqlite3_vtab* vtab, int, sqlite3_value**, sqlite3_int64*) {
  const VkoTable& t = *reinterpret_cast<VkoTable*>(vtab);
  Fail(vtab, t.table.name +
                 " is read-only: the records are changed through the modules or "
                 "vkotool import");
  return SQLITE_READONLY;
}

sqlite3_module kModule = {
    0,       Connect, Connect, BestIndex,   Disconnect, Disconnect, OpenCursor, CloseCursor,
    Filter,  Next,    Eof,     ColumnValue, RowId,      Update,     nullptr,    nullptr,
    nullptr, nullptr, nullptr, nullptr,     nullptr,    nullptr,    nullptr,    nullptr,
};

// vko_attach('DIR/BASE' [, 'CHARSET']): one table a file in temp; returns
// their names.
void Attach(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const char* path = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  if (path == nullptr) {
    sqlite3_result_error(ctx, "vko_attach: name the database: vko_attach('DIR/NAME')", -1);
    return;
  }
  std::string charset = "UTF-8";
  if (argc > 1 && sqlite3_value_text(argv[1]) != nullptr) {
    charset = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
  }
  auto* connection = static_cast<Connection*>(sqlite3_user_data(ctx));
  std::string problem;
  std::shared_ptr<LiveDatabase> db = Shared(*connection, path, problem);
  if (!db) {
    sqlite3_result_error(ctx, problem.c_str(), -1);
    return;
  }
  const std::vector<sql::Table> tables = sql::MakeTables(db->ref());
  sqlite3* sqlite = sqlite3_context_db_handle(ctx);
  std::string names;
  for (const sql::Table& t : tables) {
    std::string create = "CREATE VIRTUAL TABLE temp.\"" + t.name + "\" USING vko(" +
                         sql::SqlString(path) +
                         (t.file > 0 ? ", detail=" + std::to_string(t.file) : std::string()) +
                         ", charset=" + sql::SqlString(charset) + ")";
    char* error = nullptr;
    if (sqlite3_exec(sqlite, create.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      sqlite3_result_error(ctx, error != nullptr ? error : "vko_attach failed", -1);
      sqlite3_free(error);
      return;
    }
    names += (names.empty() ? "" : " ") + t.name;
  }
  sqlite3_result_text(ctx, names.c_str(), -1, SQLITE_TRANSIENT);
}

}  // namespace
}  // namespace vko

extern "C" {

// The entry point sqlite3 derives from the file name vko_sqlite.
__attribute__((visibility("default"))) int sqlite3_vkosqlite_init(sqlite3* db, char** error,
                                                                  const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  auto* connection = new vko::Connection;
  int rc = sqlite3_create_module_v2(db, "vko", &vko::kModule, connection,
                                    [](void* p) { delete static_cast<vko::Connection*>(p); });
  if (rc == SQLITE_OK) {
    for (int n = 1; n <= 2 && rc == SQLITE_OK; ++n) {
      rc = sqlite3_create_function(db, "vko_attach", n, SQLITE_UTF8 | SQLITE_DIRECTONLY, connection,
                                   vko::Attach, nullptr, nullptr);
    }
  }
  if (rc != SQLITE_OK && error != nullptr) *error = sqlite3_mprintf("vko: %s", sqlite3_errmsg(db));
  return rc;
}

}  // extern "C"
