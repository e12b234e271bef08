/*
 * Runs both work file functions on real files in a temporary directory and reads the results back
 * from disk. One test puts entries under the work names first and expects a problem instead of a
 * writer; the other takes a file through the whole order of calls: create, write, close, put in
 * place.
 */
#include "platform/work_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace vko {
namespace {

namespace fs = std::filesystem;

class WorkFile : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_ / name; }
  static std::string Read(const std::string& path) { return testing::ReadFile(path); }
  testing::TempDir dir_;
};

// Neither a file left under the work name nor a symbolic link planted there
// is written to or through.
TEST_F(WorkFile, IsAlwaysANewFile) {
  std::ofstream(Path("left.part")) << "left";
  std::ofstream(Path("outside")) << "outside";
  fs::create_symlink(Path("outside"), Path("link.part"));
  // An open that followed this link would create "nowhere", which the last check of the old
  // entries looks for.
  fs::create_symlink(Path("nowhere"), Path("dangling.part"));
  for (const char* name : {"left.part", "link.part", "dangling.part"}) {
    auto w = CreateWorkFile(Path(name));
    EXPECT_FALSE(w) << name;
    EXPECT_NE(w.problem().find(Path(name)), std::string::npos) << w.problem();
  }
  EXPECT_EQ(Read(Path("left.part")), "left");
  EXPECT_EQ(Read(Path("outside")), "outside");
  EXPECT_FALSE(fs::exists(Path("nowhere")));

  auto fresh = CreateWorkFile(Path("new.part"));
  ASSERT_TRUE(fresh) << fresh.problem();
  fresh.value()->WriteLine("row");
  fresh.value()->Close();
  // Read only after Close, as the line may sit in the writer's buffer until then.
  EXPECT_EQ(Read(Path("new.part")), "row\r\n");
}

TEST_F(WorkFile, TakesThePlaceAndTheModeOfTheFileItReplaces) {
  // Under this mask a new file gets 0644, so the 0600 found at the end can only come from the
  // replaced file. The old mask is put back before the first ASSERT, which could leave the test
  // early.
  const mode_t oldMask = ::umask(022);
  std::ofstream(Path("out.csv")) << "old";
  fs::permissions(Path("out.csv"), fs::perms::owner_read | fs::perms::owner_write);
  auto w = CreateWorkFile(Path("out.csv.part"));
  ::umask(oldMask);
  ASSERT_TRUE(w);
  w.value()->Write("new");
  w.value()->Close();
  PutWorkFileInPlace(Path("out.csv.part"), Path("out.csv"));
  EXPECT_EQ(Read(Path("out.csv")), "new");
  EXPECT_FALSE(fs::exists(Path("out.csv.part")));
  struct stat st {};
  ASSERT_EQ(::stat(Path("out.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace vko
