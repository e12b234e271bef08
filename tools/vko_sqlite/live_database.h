// One database as the SQLite extension reads it, shared by its tables of one
// connection. The database is locked only while a statement reads it (from
// the first cursor opened to the last closed), so that the menu programs
// are kept out no longer than a query runs. At each lock it is checked as
// vkotool sql checks it, unless its definition and master files are
// unchanged since the last clean check (same sizes, modification times and
// file numbers), so that a database changed between two statements is read
// afresh (and engines kept open from earlier statements are dropped). Those
// two files tell every change: each writer of a database's files writes
// its definition file too (the modified flag at the first change, the
// counters at the close, after every record), and a restructure replaces it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/read_only.h"

#include "platform/dos.h"
#include "platform/file_stamp.h"
#include "platform/result.h"
#include "tools/vko_sqlite/file_images.h"
#include "values/database_ref.h"

namespace vko {

class LiveDatabase {
 public:
  // Reads the definition of `path` (DIR/BASE or one of its files); a
  // problem says why there is no such database.
  static Result<std::shared_ptr<LiveDatabase>> Open(const std::string& path);

  const std::string& shown() const { return shown_; }
  DatabaseRef ref() { return values_; }
  // The Dos the readers go through: its locks are no-ops, the lock being
  // this object's, and it keeps what they read while the files are
  // unchanged.
  Dos& dos() { return *unlocked_; }

  // Locks and checks (the first user) or counts one more user.
  Status Acquire();
  void Release();

  // An engine open on the database for a cursor, between Acquire and
  // Release. Engines given back are kept open for the next statement while
  // the files stay unchanged, so that a statement costs no opening of files.
  std::unique_ptr<ReadOnlyEngine> TakeEngine();
  void GiveBack(std::unique_ptr<ReadOnlyEngine> engine);

  // Whether the key index order is the order SQL gives the key texts (every
  // key byte printable ASCII that its comparison form keeps), as last seen
  // by Acquire.
  bool keysInSqlOrder() const { return keysInSqlOrder_; }
  // Counts the checks that found the files changed: what a table keeps of
  // the values it read holds while this stays the same.
  uint64_t generation() const { return generation_; }

 private:
  LiveDatabase() = default;
  void FindFiles();
  std::string MasterStamp();

  std::string shown_;
  std::string directory_;  // absolute
  std::unique_ptr<Dos> dos_;
  std::unique_ptr<FileImages> unlocked_;
  DatabaseValues values_;
  std::string shape_;  // the fields the tables were declared with
  // The definition file, kept open for its lock, and the master file, by
  // their host names as last found.
  std::unique_ptr<KeptLockFile> lock_;
  std::string definitionPath_, masterPath_;
  int users_ = 0;
  std::string checked_;  // the stamps of the last clean check
  std::vector<std::unique_ptr<ReadOnlyEngine>> idle_;
  bool keysInSqlOrder_ = false;
  uint64_t generation_ = 0;
};

}  // namespace vko
