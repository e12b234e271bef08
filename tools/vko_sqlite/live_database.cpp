/*
 * Lets the statements of a connection share one database's lock, its record images and its open
 * engines. Open loads the definition and fixes the shape of the fields; the first Acquire then
 * locks the definition file and, if the file stamps differ from the last good check, discards what
 * was kept and checks again. Engines are taken and given back while the lock is held, and the last
 * Release frees it.
 */
#include "tools/vko_sqlite/live_database.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "engine/definition.h"
#include "engine/read_only.h"
#include "jobs/sql/checked_open.h"
#include "platform/compare_form.h"
#include "platform/file_stamp.h"
#include "platform/host_path.h"
#include "platform/run_time_error.h"
#include "tools/vkotool/database_name.h"
#include "tools/vkotool/tool_errors.h"
#include "values/text.h"

namespace vko {
namespace {

// The fields of a definition, as far as the tables' columns depend on them.
std::string Shape(const DatabaseDefinition& def) {
  std::ostringstream out;
  out << def.detailFileCount << ';';
  for (int f = 1; f <= def.fieldCount; ++f) {
    const FieldDef& fd = def.fields[f];
    out << fd.fileNumber << fd.type << fd.width << fd.name << ';';
  }
  return out.str();
}

// An empty key passes. If the form maps "a" to "A", a key holding "a" fails, because the index
// then orders it differently from its bytes.
bool KeyInSqlOrder(std::string_view key) {
  const uint8_t* form = CompareFormTable(2);
  for (char ch : key) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c > 0x7e || (form != nullptr && form[c] != c)) return false;
  }
  return true;
}

}  // namespace

Result<std::shared_ptr<LiveDatabase>> LiveDatabase::Open(const std::string& path) {
  Result<DatabaseArg> parsed = ParseDatabaseArg(path);
  if (!parsed) return Problem{parsed.problem()};
  const DatabaseArg arg = std::move(parsed).value();
  std::shared_ptr<LiveDatabase> db(new LiveDatabase);
  db->shown_ = path;
  try {
    db->dos_ = OpenDirectory(arg.directory, false);
    db->unlocked_ = std::make_unique<FileImages>(*db->dos_);
    db->values_ = ToolDatabase(arg);
    db->directory_ = AbsoluteHostPath(arg.directory);
    std::ostringstream why;
    if (!HasDefinitionFile(*db->dos_, arg, "sql", path, why)) {
      std::string text = why.str();
      // Keeps only the reason: the search for the colon starts at the path, so "x: DIR/BASE:
      // reason" becomes "reason".
      text = text.substr(text.find(": ", text.find(path)) + 2);
      while (!text.empty() && text.back() == '\n') text.pop_back();
      return Problem{text};
    }
    const DatabaseRef ref = db->values_;
    db->values_.definition = LoadDefinition(*db->dos_, ref.File(kDefinitionExtension));
  } catch (const RunTimeError& e) {
    return Problem{DescribeRunTimeError(e)};
  }
  // Set once and not updated by Acquire, so later definitions are compared with the one the tables
  // were made from.
  db->shape_ = Shape(db->values_.definition);
  return db;
}

// The host names of the definition and master files, in whatever case the
// directory has them; read again only when one of them is not found.
void LiveDatabase::FindFiles() {
  std::string definition, master;
  const std::string prefix = values_.databaseName + ".";
  for (const std::string& name : HostDirectoryNames(directory_)) {
    const std::string upper = Upper(name);
    if (upper.rfind(prefix, 0) != 0) continue;
    const std::string_view ext = std::string_view(upper).substr(prefix.size());
    if (ext == kDefinitionExtension) definition = JoinHostPath(directory_, name);
    if (ext == kMasterExtension) master = JoinHostPath(directory_, name);
  }
  // A lock object belongs to one path, so it is replaced only when the definition file is found
  // under another name.
  if (!lock_ || definition != definitionPath_) {
    lock_ = std::make_unique<KeptLockFile>(definition);
    definitionPath_ = definition;
  }
  masterPath_ = master;
}

std::string LiveDatabase::MasterStamp() {
  std::optional<std::string> stamp = FileStamp(masterPath_);
  if (!stamp) {
    FindFiles();
    stamp = FileStamp(masterPath_);
  }
  // A missing master still gives a text, so its absence is part of the signature.
  return stamp.value_or("none");
}

Status LiveDatabase::Acquire() {
  // The lock is already held for an earlier user, so neither stamps nor findings are looked at
  // again.
  if (users_ > 0) {
    ++users_;
    return {};
  }
  try {
    if (!lock_) FindFiles();
    KeptLockFile::Locked locked = lock_->Lock();
    if (!locked.inUse && !locked.stamp) {
      FindFiles();  // renamed or gone
      locked = lock_->Lock();
    }
    if (locked.inUse) return Problem{"it is in use by another program"};
    const std::string signature = locked.stamp.value_or("none") + "\n" + MasterStamp();
    if (signature != checked_) {
      // Cleared first, so a failure further down leaves no signature and the next Acquire checks
      // again. A signature contains a line break and cannot equal the empty text.
      checked_.clear();
      // Idle engines hold record files on the old images, so they have to go together with the
      // images.
      idle_.clear();
      unlocked_->Drop();
      ++generation_;
      const DatabaseRef ref = values_;
      DatabaseDefinition def = LoadDefinition(*dos_, ref.File(kDefinitionExtension));
      if (Shape(def) != shape_) {
        lock_->Unlock();
        return Problem{"its fields changed since its tables were made; attach it again"};
      }
      values_.definition = def;
      if (const Status checked = sql::CheckFindings(*unlocked_, ref); !checked) {
        lock_->Unlock();
        return checked;
      }
      // One walk of the keys tells whether the index order is SQL's.
      ReadOnlyEngine engine(*unlocked_, ref);
      engine.Open();
      keysInSqlOrder_ = true;
      // Stops at the first key that is out of SQL's order, since one is enough to decide.
      for (KeyPosition at = engine.FirstKey(); !at.atEnd && keysInSqlOrder_;
           at = engine.NextKey()) {
        engine.ReadMaster(at.record);
        keysInSqlOrder_ = KeyInSqlOrder(engine.FieldBytes(1));
      }
      // Recorded only after the check and the walk have both succeeded.
      checked_ = signature;
    }
  } catch (const RunTimeError& e) {
    // The lock object may not exist yet if the search for the files raised the error. users_ is
    // still 0, so no Release is owed.
    if (lock_) lock_->Unlock();
    return Problem{DescribeRunTimeError(e)};
  }
  users_ = 1;
  return {};
}

std::unique_ptr<ReadOnlyEngine> LiveDatabase::TakeEngine() {
  if (!idle_.empty()) {
    std::unique_ptr<ReadOnlyEngine> engine = std::move(idle_.back());
    idle_.pop_back();
    return engine;
  }
  auto engine = std::make_unique<ReadOnlyEngine>(*unlocked_, ref());
  engine->Open();
  return engine;
}

void LiveDatabase::GiveBack(std::unique_ptr<ReadOnlyEngine> engine) {
  // An engine that is null or no longer open is not kept, so TakeEngine can hand out idle ones
  // without opening them.
  if (engine && engine->isOpen()) idle_.push_back(std::move(engine));
}

void LiveDatabase::Release() {
  // After two Acquires the first Release leaves one user and the lock; the second unlocks. With no
  // users it does nothing.
  if (users_ > 0 && --users_ == 0) lock_->Unlock();
}

}  // namespace vko
