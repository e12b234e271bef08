#include "tools/vko_sqlite/live_database.h"

#include <algorithm>
#include <vector>
#include <sstream>

#include "engine/definition.h"
#include "engine/read_only.h"
#include "jobs/sql/checked_open.h"
#include "platform/compare_form.h"
#include "platform/file_stamp.h"
#include "platform/forwarding_dos.h"
#include "platform/host_path.h"
#include "platform/run_time_error.h"
#include "tools/vkotool/database_name.h"
#include "tools/vkotool/tool_errors.h"
#include "values/text.h"

namespace vko {
namespace {

// Locks taken through it are the caller's already.
class HeldLockDos final : public ForwardingDos {
 public:
  using ForwardingDos::ForwardingDos;
  std::unique_ptr<FileLock> LockDatabase(std::string_view) override {
    return std::make_unique<FileLock>();
  }
};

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
    db->unlocked_ = std::make_unique<HeldLockDos>(*db->dos_);
    db->values_ = ToolDatabase(arg);
    db->directory_ = AbsoluteHostPath(arg.directory);
    std::ostringstream why;
    if (!HasDefinitionFile(*db->dos_, arg, "sql", path, why)) {
      std::string text = why.str();
      text = text.substr(text.find(": ", text.find(path)) + 2);
      while (!text.empty() && text.back() == '\n') text.pop_back();
      return Problem{text};
    }
    const DatabaseRef ref = db->values_;
    db->values_.definition = LoadDefinition(*db->dos_, ref.File(kDefinitionExtension));
  } catch (const RunTimeError& e) {
    return Problem{DescribeRunTimeError(e)};
  }
  db->shape_ = Shape(db->values_.definition);
  return db;
}

// The sizes, modification times and file numbers of the database's files. The
// directory is read again only when a file known from the last time is gone;
// a file added later (a detail file's first record) changes the definition
// file too.
std::string LiveDatabase::Signature() {
  const auto stamp = [](const std::string& path, std::string& out) {
    const std::optional<std::string> seen = FileStamp(path);
    if (!seen) return false;
    out += path + " " + *seen + "\n";
    return true;
  };
  std::string out;
  bool known = !files_.empty();
  for (const std::string& f : files_) known = known && stamp(f, out);
  if (known) return out;
  files_.clear();
  out.clear();
  const std::string prefix = values_.databaseName + ".";
  for (const std::string& name : HostDirectoryNames(directory_)) {
    const std::string upper = Upper(name);
    if (upper.rfind(prefix, 0) != 0) continue;
    const std::string ext = upper.substr(prefix.size());
    bool data = ext == kDefinitionExtension || ext == kIndexExtension || ext == kMasterExtension;
    for (int k = 1; k <= kMaxDetailFiles; ++k) data = data || ext == DetailExtension(k);
    if (data) files_.push_back(JoinHostPath(directory_, name));
  }
  std::sort(files_.begin(), files_.end());
  for (const std::string& f : files_) stamp(f, out);
  return out;
}

Status LiveDatabase::Acquire() {
  if (users_ > 0) {
    ++users_;
    return {};
  }
  try {
    lock_ = dos_->LockDatabase(values_.dataDrive + values_.databaseName);
    if (!lock_) return Problem{"it is in use by another program"};
    const std::string signature = Signature();
    if (signature != checked_) {
      idle_.clear();
      const DatabaseRef ref = values_;
      DatabaseDefinition def = LoadDefinition(*dos_, ref.File(kDefinitionExtension));
      if (Shape(def) != shape_) {
        lock_.reset();
        return Problem{"its fields changed since its tables were made; attach it again"};
      }
      values_.definition = def;
      if (const Status checked = sql::CheckFindings(*unlocked_, ref); !checked) {
        lock_.reset();
        return checked;
      }
      // One walk of the keys tells whether the index order is SQL's.
      ReadOnlyEngine engine(*unlocked_, ref);
      engine.Open();
      keysInSqlOrder_ = true;
      for (KeyPosition at = engine.FirstKey(); !at.atEnd && keysInSqlOrder_;
           at = engine.NextKey()) {
        engine.ReadMaster(at.record);
        keysInSqlOrder_ = KeyInSqlOrder(engine.FieldBytes(1));
      }
      checked_ = signature;
    }
  } catch (const RunTimeError& e) {
    lock_.reset();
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
  if (engine && engine->isOpen()) idle_.push_back(std::move(engine));
}

void LiveDatabase::Release() {
  if (users_ > 0 && --users_ == 0) lock_.reset();
}

}  // namespace vko
