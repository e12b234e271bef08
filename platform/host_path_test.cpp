/*
 * Checks the text functions against a table, then the disk functions on a temporary tree. In the
 * second test the steps build on each other: directories, a file in them, its new name, its
 * removal, and last the working directory moved inside.
 */
#include "platform/host_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

namespace vko {
namespace {

TEST(HostPath, PartsOfAPath) {
  const struct {
    const char* path;
    const char* parent;
    const char* stem;
    const char* extension;
  } cases[] = {
      {"demo/CUSTOMER.LNK", "demo", "CUSTOMER", ".LNK"},
      {"CUSTOMER", "", "CUSTOMER", ""},
      {"/a/b.c/NAME", "/a/b.c", "NAME", ""},
      {"out.tar.gz", "", "out.tar", ".gz"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HostParent(c.path), c.parent) << c.path;
    EXPECT_EQ(HostStem(c.path), c.stem) << c.path;
    EXPECT_EQ(HostExtension(c.path), c.extension) << c.path;
  }
  EXPECT_EQ(JoinHostPath("demo", "X.LNK"), "demo/X.LNK");
  EXPECT_EQ(JoinHostPath("/", "X"), "/X");
}

TEST(HostPath, DirectoriesAbsolutePathsAndWholeFileSteps) {
  // mkdtemp overwrites the X's in place, so this must be a writable array.
  char pattern[] = "/tmp/vko-host-path-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string deep = dir + "/a/b";
  EXPECT_FALSE(IsHostDirectory(deep));
  ASSERT_TRUE(MakeHostDirectories(deep));
  EXPECT_TRUE(IsHostDirectory(deep));

  const std::string file = deep + "/F.$$$";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // checks.
  std::ofstream(file) << "x";
  EXPECT_TRUE(HostPathExists(file));
  EXPECT_FALSE(IsHostDirectory(file));
  // A directory cannot be made where a file is.
  EXPECT_FALSE(MakeHostDirectories(file + "/c"));
  EXPECT_FALSE(MakeHostDirectories(file + "/c").problem().empty());

  ASSERT_TRUE(RenameHostFile(file, deep + "/F.TXT"));
  EXPECT_FALSE(HostPathExists(file));
  EXPECT_TRUE(HostPathExists(deep + "/F.TXT"));
  // With one entry the unset order cannot matter; it also shows that the old name is gone.
  EXPECT_EQ(HostDirectoryNames(deep), std::vector<std::string>{"F.TXT"});
  EXPECT_EQ(HostDirectoryNames(dir + "/a"), std::vector<std::string>{"b"});
  EXPECT_TRUE(HostDirectoryNames(dir + "/none").empty());
  EXPECT_FALSE(RenameHostFile(file, deep + "/G.TXT"));  // gone already
  RemoveHostFile(deep + "/F.TXT");
  RemoveHostFile(deep + "/F.TXT");  // nothing left to remove: no failure
  EXPECT_FALSE(HostPathExists(deep + "/F.TXT"));

  char* cwd = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(deep.c_str()), 0);
  // From a/b the path goes up to a, back into b, and loses its ".".
  EXPECT_EQ(AbsoluteHostPath("../b/./c"), deep + "/c");
  EXPECT_EQ(AbsoluteHostPath(""), deep + "/");
  EXPECT_EQ(AbsoluteHostPath("/x/../y"), "/y");
  // Leaves the tree before it is deleted, so that the process keeps a valid working directory.
  ASSERT_EQ(chdir(cwd), 0);
  free(cwd);
  ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

}  // namespace
}  // namespace vko
