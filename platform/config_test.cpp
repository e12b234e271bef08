/*
 * Loads configurations from a map that stands in for the environment and from files in a temporary
 * directory. Each test sets entries in env_, calls Load and checks the result. Because the map
 * supplies every variable, the settings of the user running the tests have no effect.
 */
#include "platform/config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace vko {
namespace {
namespace fs = std::filesystem;

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run side by side out of each other's
    // directories.
    root_ = fs::temp_directory_path() /
            ("vko_config_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
    // With no XDG variables in the map, the default data and print directories fall under this
    // home, inside the temporary tree.
    env_["HOME"] = (root_ / "home").string();
  }
  void TearDown() override { fs::remove_all(root_); }

  DriveConfig Load() {
    return LoadConfigFrom(
        [this](const char* name) -> std::optional<std::string> {
          auto it = env_.find(name);
          if (it == env_.end()) return std::nullopt;
          return it->second;
        },
        "/opt/vko/bin");
  }
  // Also points VKO_CONFIG at the file, so the next Load reads it. A second call replaces the
  // text, since the stream truncates.
  std::string WriteConfig(const std::string& text) {
    fs::path p = root_ / "etc" / "vko.conf";
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
    env_["VKO_CONFIG"] = p.string();
    return p.string();
  }

  fs::path root_;
  std::map<std::string, std::string> env_;
};

TEST_F(ConfigTest, DefaultsWithoutFileOrVariables) {
  DriveConfig c = Load();
  EXPECT_EQ(c.error, "");
  EXPECT_EQ(c.configFile, "");
  EXPECT_EQ(c.programDrive, 'A');
  EXPECT_EQ(c.dataDrive, 'B');
  EXPECT_EQ(c.ProgramDirectory(), "/opt/vko/bin");
  EXPECT_EQ(c.DataDirectory(), (root_ / "home/.local/share/vko").string());
  EXPECT_TRUE(fs::is_directory(c.DataDirectory()));  // created on demand
  EXPECT_EQ(c.printerFile, (root_ / "home/.local/state/vko/printer.txt").string());
  EXPECT_EQ(c.printerCommand, "");
  EXPECT_EQ(c.drives.size(), 2u);
  EXPECT_FALSE(c.screenRows || c.screenColumns || c.dateFormat || c.printWidth || c.pageLength);
}

TEST_F(ConfigTest, FileSettingsAndEnvironmentOverrides) {
  // The lines mix the forms the reader must accept: a comment, a blank line, blanks around and no
  // blanks beside the "=", a lower-case drive letter, quotes, and a CR LF ending.
  std::string path = WriteConfig(
      "# settings\n"
      "\n"
      "data_directory = ~/mydata\n"
      "  drive.C = stick \n"
      "drive.d = \"/mnt/with space\"\r\n"
      "printer_command = lp -d office\n"
      "screen_rows = 30\n"
      "screen_columns=132\n"
      "date_format = 5\n"
      "print_width = 136\n"
      "page_length = 72\n"
      "export_charset = windows-1252\n");
  DriveConfig c = Load();
  EXPECT_EQ(c.error, "");
  EXPECT_EQ(c.configFile, path);
  EXPECT_EQ(c.DataDirectory(), (root_ / "home/mydata").string());
  EXPECT_EQ(c.drives.at('C'), (root_ / "etc/stick").string());  // relative to the file
  EXPECT_EQ(c.drives.at('D'), "/mnt/with space");
  EXPECT_EQ(c.printerCommand, "lp -d office");
  EXPECT_EQ(c.printerFile, "");
  EXPECT_EQ(c.screenRows, 30);
  EXPECT_EQ(c.screenColumns, 132);
  EXPECT_EQ(c.dateFormat, 5);
  EXPECT_EQ(c.printWidth, 136);
  EXPECT_EQ(c.pageLength, 72);
  EXPECT_EQ(c.exportCharset, "windows-1252");
  // A configured data directory must keep the default one from being created.
  EXPECT_FALSE(fs::exists(root_ / "home/.local/share/vko"));  // not the default any more

  // The file stays in place for the second load, so what the variables do not name, such as drive
  // D, must still come from it.
  env_["VKO_DATA"] = "/srv/data/";
  // Covers a lower-case letter, a blank after the separator and a closing ";", which must not
  // count as a malformed entry.
  env_["VKO_DRIVES"] = "c=/media/c; E=/media/e;";
  env_["VKO_PRINTER"] = "/tmp/print.out";
  env_["VKO_PROGRAM_DIR"] = "/usr/lib/vko";
  c = Load();
  EXPECT_EQ(c.error, "");
  // The trailing slash survives normalising.
  EXPECT_EQ(c.DataDirectory(), "/srv/data/");
  EXPECT_EQ(c.drives.at('C'), "/media/c");
  EXPECT_EQ(c.drives.at('D'), "/mnt/with space");
  EXPECT_EQ(c.drives.at('E'), "/media/e");
  // The variable must also clear the file's printer_command, or both printer settings would be
  // filled.
  EXPECT_EQ(c.printerFile, "/tmp/print.out");
  EXPECT_EQ(c.printerCommand, "");
  EXPECT_EQ(c.ProgramDirectory(), "/usr/lib/vko");
}

TEST_F(ConfigTest, OtherDriveLetters) {
  WriteConfig("program_drive = P\ndata_drive = d:\ndata_directory = /data\n");
  DriveConfig c = Load();
  EXPECT_EQ(c.error, "");
  EXPECT_EQ(c.drives.at('P'), "/opt/vko/bin");
  EXPECT_EQ(c.drives.at('D'), "/data");
  // Moving both drives must leave nothing behind under the default letters.
  EXPECT_EQ(c.drives.count('A') + c.drives.count('B'), 0u);
}

// Each case holds one fault, because the loader reports just the first it meets. The messages are
// matched as parts of the error, which leaves out the path of the temporary file.
TEST_F(ConfigTest, MalformedSettingsGiveOneClearMessage) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"data_directory /x\n", "line 1: expected \"key = value\""},
      {"\n# c\ncolour = blue\n", "line 3: unknown key \"colour\""},
      {"screen_rows = 20\n", "screen_rows must be a whole number from 24 to 52, not \"20\""},
      {"date_format = 2x\n", "date_format must be a whole number from 0 to 5"},
      {"print_width = 99999999999999\n", "print_width must be a whole number"},
      {"data_drive = BB\n", "data_drive must be a drive letter A to Z"},
      {"drive.1 = /x\n", "\"drive.1\" does not name a drive letter"},
      {"printer_file =\n", "printer_file needs a value"},
      {"data_drive = A\n", "the program drive and the data drive are both A"},
      {"drive.B = /x\n", "drive B is the data drive"},
      {"drive.A = /x\n", "drive A is the program drive"},
      {"export_charset = klingon\n", "export_charset: the character set \"klingon\" is not known"},
  };
  for (const auto& c : cases) {
    WriteConfig(c.text);
    std::string error = Load().error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
  }
  // Unlike the default file, one named by the variable must exist.
  env_["VKO_CONFIG"] = (root_ / "missing.conf").string();
  EXPECT_NE(Load().error.find("cannot read the configuration file"), std::string::npos);
  // Removed first, since the missing file's fault would otherwise be kept and hide the one
  // expected from VKO_DRIVES.
  env_.erase("VKO_CONFIG");
  env_["VKO_DRIVES"] = "C:/x";
  EXPECT_NE(Load().error.find("VKO_DRIVES: \"C:/x\" is not of the form LETTER=DIRECTORY"),
            std::string::npos);
}

}  // namespace
}  // namespace vko
