// The logical content of a database (what it holds in database_snapshot.h).
#include "tests/support/database_snapshot.h"

#include <cstdio>

#include "engine/chains.h"
#include "engine/definition.h"
#include "engine/read_only.h"
#include "platform/run_time_error.h"
#include "values/database_ref.h"

namespace vko::testing {
namespace {

// Printable bytes as they are, others as \xHH.
std::string Shown(std::string_view bytes) {
  // A backslash is escaped too, as \x5C, so an escape in the output cannot be mistaken for text
  // that was in the bytes.
  std::string s;
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0xE9 would be negative and fail the range test as well
    // as print too many digits; unsigned, it gives \xE9, which with its ending null just fills
    // hex.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && c != '\\') {
      s += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      s += hex;
    }
  }
  return "\"" + s + "\"";
}

// Every return with a problem comes before the first record is read, so such a snapshot holds no
// masters. Run-time errors are left to TakeSnapshot.
DatabaseSnapshot Read(Dos& dos, DatabaseValues& db) {
  DatabaseSnapshot snapshot;
  switch (ReadDefinition(dos, db)) {
    case DefinitionStatus::Ok: break;
    case DefinitionStatus::Modified: snapshot.problem = "marked in use"; return snapshot;
    case DefinitionStatus::InUse: snapshot.problem = "held by another program"; return snapshot;
  }
  const DatabaseDefinition& def = db.definition;
  ReadOnlyEngine e(dos, db);
  if (e.Open() != OpenStatus::Opened) {
    snapshot.problem = "held by another program";
    return snapshot;
  }
  // Where the fields start depends on the number of detail files, so the definition has to be read
  // first.
  const auto fieldsAt = static_cast<size_t>(MasterFieldsAt(def.detailFileCount));
  for (int r = 1; r <= def.masterCount; ++r) {
    DatabaseSnapshot::Master m;
    e.ReadMaster(static_cast<int16_t>(r));
    m.fields = e.masterBytes().substr(fieldsAt);
    for (int k = 1; k <= def.detailFileCount; ++k) {
      // The entry is added before the walk, so an empty chain keeps its place and chains[k - 1]
      // stays detail file k.
      std::vector<std::string>& chain = m.chains.emplace_back();
      for (e.FirstDetail(k); e.detail(k).valid(); e.NextDetail(k)) {
        chain.emplace_back(e.detailBytes(k).substr(kDetailFieldsAt));
      }
    }
    // Only whether the key is found is kept; an index entry leading to another record would go
    // unnoticed here.
    e.FindByKey(std::string(e.FieldBytes(1)));
    m.indexed = e.keyPosition().found;
    snapshot.masters.push_back(std::move(m));
  }
  e.Close();
  return snapshot;
}

}  // namespace

DatabaseSnapshot TakeSnapshot(Dos& dos, std::string_view drive, std::string_view name) {
  DatabaseValues db;
  // Both "B" and "B:" give "B:".
  db.dataDrive = std::string(drive.substr(0, 1)) + ":";
  db.databaseName = std::string(name);
  try {
    return Read(dos, db);
  } catch (const RunTimeError& error) {
    // A new snapshot drops the records read before the error. Other exceptions pass on to the
    // caller.
    DatabaseSnapshot damaged;
    damaged.problem = "run-time error " + std::to_string(error.number) + ": " + error.detail;
    return damaged;
  }
}

std::string SnapshotDifference(const DatabaseSnapshot& a, const DatabaseSnapshot& b) {
  // Two snapshots with the same problem, both without records, count as equal.
  if (a.problem != b.problem) return "unreadable: " + Shown(a.problem) + " vs " + Shown(b.problem);
  // The records both sides have are compared before the counts, so a missing record in the middle
  // shows as differing fields at its position, and the count is reported only when the shorter
  // list matches the start of the longer.
  for (size_t i = 0; i < a.masters.size() && i < b.masters.size(); ++i) {
    const DatabaseSnapshot::Master& x = a.masters[i];
    const DatabaseSnapshot::Master& y = b.masters[i];
    const std::string at = "master record " + std::to_string(i + 1);
    if (x.fields != y.fields) return at + ": fields " + Shown(x.fields) + " vs " + Shown(y.fields);
    if (x.indexed != y.indexed) {
      return at + ": its key " + (x.indexed ? "found" : "not found") + " vs " +
             (y.indexed ? "found" : "not found");
    }
    for (size_t k = 0; k < x.chains.size() && k < y.chains.size(); ++k) {
      const std::string chain = at + ", chain " + std::to_string(k + 1);
      const auto& p = x.chains[k];
      const auto& q = y.chains[k];
      for (size_t j = 0; j < p.size() && j < q.size(); ++j) {
        if (p[j] != q[j]) {
          return chain + ", record " + std::to_string(j + 1) + ": " + Shown(p[j]) + " vs " +
                 Shown(q[j]);
        }
      }
      // Reached only when the shared records agree: "one" against "one", "two" gives "1 vs 2
      // records".
      if (p.size() != q.size()) {
        return chain + ": " + std::to_string(p.size()) + " vs " + std::to_string(q.size()) +
               " records";
      }
    }
    if (x.chains.size() != y.chains.size()) return at + ": a different number of chains";
  }
  if (a.masters.size() != b.masters.size()) {
    return std::to_string(a.masters.size()) + " vs " + std::to_string(b.masters.size()) +
           " master records";
  }
  return "";
}

}  // namespace vko::testing
