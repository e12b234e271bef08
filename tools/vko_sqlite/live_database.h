// One database as the SQLite extension reads it, shared by its tables of one
// connection. The database is locked only while a statement reads it (from
// the first cursor opened to the last closed), so that the menu programs
// are kept out no longer than a query runs. At each lock it is checked as
// vkotool sql checks it, unless its files are unchanged since the last
// clean check (same names, sizes and modification times), so that a
// database changed between two statements is read afresh (and engines kept
// open from earlier statements are dropped).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/read_only.h"

#include "platform/dos.h"
#include "platform/result.h"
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
  // this object's.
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

 private:
  LiveDatabase() = default;
  std::string Signature();

  std::string shown_;
  std::string directory_;  // absolute
  std::unique_ptr<Dos> dos_;
  std::unique_ptr<Dos> unlocked_;
  DatabaseValues values_;
  std::string shape_;  // the fields the tables were declared with
  std::unique_ptr<FileLock> lock_;
  int users_ = 0;
  std::string checked_;  // the signature of the last clean check
  std::vector<std::string> files_;  // the database's files, as last found
  std::vector<std::unique_ptr<ReadOnlyEngine>> idle_;
  bool keysInSqlOrder_ = false;
};

}  // namespace vko
