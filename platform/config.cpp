// Loading the drive and printer configuration (format in config.h).
#include "platform/config.h"

#include "platform/export_charset.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/hand_down.h"

namespace vko {
namespace fs = std::filesystem;

namespace {

using GetEnv = std::function<std::optional<std::string>(const char*)>;

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
    --e;
  return std::string(s.substr(b, e - b));
}

// A variable set to an empty string counts as unset, so an empty VKO_DATA leaves the file's
// setting or the default in force.
std::optional<std::string> NonEmpty(const GetEnv& getenv, const char* name) {
  auto v = getenv(name);
  if (v && v->empty()) return std::nullopt;
  return v;
}

std::string Home(const GetEnv& getenv) {
  if (auto h = NonEmpty(getenv, "HOME")) return *h;
  return "/";
}

// "~/x" -> $HOME/x; a relative path is taken relative to `base`.
std::string ResolvePath(const std::string& value, const std::string& base, const GetEnv& getenv) {
  fs::path p;
  // Only "~" alone or "~/" is expanded; "~name/x" stays an ordinary relative path. For "~" the
  // substr(1) is empty, for "~/x" the substr(2) is "x".
  if (value == "~" || value.rfind("~/", 0) == 0)
    p = fs::path(Home(getenv)) / value.substr(value.size() > 1 ? 2 : 1);
  else
    p = value;
  if (p.is_relative()) p = fs::path(base) / p;
  // Works on the text alone: "/a/b/../c" becomes "/a/c" whether or not the path exists, and
  // symbolic links are not followed.
  return p.lexically_normal().string();
}

std::string CurrentDir() {
  std::error_code ec;
  auto p = fs::current_path(ec);
  return ec ? std::string("/") : p.string();
}

// Accepts "c", "C" and "C:", all giving 'C'. `out` is written only on success.
bool ParseDriveLetter(std::string_view s, char& out) {
  if (s.size() == 2 && s[1] == ':') s = s.substr(0, 1);
  if (s.size() != 1) return false;
  char c = s[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c < 'A' || c > 'Z') return false;
  out = c;
  return true;
}

bool ParseInt(std::string_view s, int lo, int hi, int& out) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops at the first character that is no digit, so the test of `p` is what refuses
  // "80x". Blanks and a leading "+" are refused too, and a number too large for int comes back as
  // an error in `ec`.
  if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Gathers the settings of all sources before they are combined. Directories and printer choices
// stay in the loader's own fields, where a later source can replace them, until LoadConfigFrom
// knows the final drive letters. `getenv` is held by reference, so the loader must not outlive the
// caller's function.
struct Loader {
  const GetEnv& getenv;
  DriveConfig cfg;
  std::optional<std::string> dataDir;  // explicitly configured
  std::map<char, std::string> extra;   // further drives from file or env
  std::string printerFile, printerCommand;

  void Fail(std::string message) {
    // The first problem is kept and later ones are dropped. Loading goes on after a failure, so
    // the other fields are still filled in.
    if (cfg.error.empty()) cfg.error = std::move(message);
  }

  void SetInt(const std::string& where, const std::string& key, const std::string& value,
              std::optional<int>& field, int lo, int hi) {
    // A refused value leaves `field` as it was, either unset or with the value of an earlier line.
    int v = 0;
    if (!ParseInt(value, lo, hi, v))
      Fail(where + ": " + key + " must be a whole number from " + std::to_string(lo) + " to " +
           std::to_string(hi) + ", not \"" + value + "\"");
    else
      field = v;
  }

  void ReadFile(const std::string& path, bool mustExist) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      if (mustExist) Fail("cannot read the configuration file " + path);
      return;
    }
    // Set as soon as the file opens, so it names the file even when one of its lines is then
    // refused.
    cfg.configFile = path;
    std::string base = fs::path(path).parent_path().string();
    if (base.empty()) base = CurrentDir();
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      std::string where = path + " line " + std::to_string(number);
      std::string t = Trim(line);
      // "#" starts a comment only at the beginning of a line; further on it belongs to the value.
      if (t.empty() || t[0] == '#') continue;
      // The split is at the first "=", so a value such as a printer command may itself contain
      // "=".
      size_t eq = t.find('=');
      if (eq == std::string::npos) {
        Fail(where + ": expected \"key = value\"");
        continue;
      }
      std::string key = Trim(std::string_view(t).substr(0, eq));
      std::string value = Trim(std::string_view(t).substr(eq + 1));
      // Quotes are removed after trimming, so blanks inside them survive. A value of just two
      // quotes becomes empty and is refused by the next test.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      if (value.empty()) {
        Fail(where + ": " + (key.empty() ? std::string("a key") : key) + " needs a value");
        continue;
      }
      char letter = 0;
      if (key == "program_drive" || key == "data_drive") {
        if (!ParseDriveLetter(value, letter)) {
          Fail(where + ": " + key + " must be a drive letter A to Z, not \"" + value + "\"");
          continue;
        }
        (key == "program_drive" ? cfg.programDrive : cfg.dataDrive) = letter;
      } else if (key == "data_directory") {
        dataDir = ResolvePath(value, base, getenv);
      } else if (key.rfind("drive.", 0) == 0) {
        // What follows the six characters of "drive." is the letter, so "drive.c" and "drive.C:"
        // both set C. A clash with the program or data drive is not tested here, because a later
        // line may still change those letters.
        if (!ParseDriveLetter(key.substr(6), letter)) {
          Fail(where + ": \"" + key + "\" does not name a drive letter A to Z");
          continue;
        }
        extra[letter] = ResolvePath(value, base, getenv);
      } else if (key == "printer_file") {
        printerFile = ResolvePath(value, base, getenv);
        // Each printer key clears the other, so the last one read wins and at most one is set.
        printerCommand.clear();
      } else if (key == "printer_command") {
        // Kept as written: unlike printer_file, a command is not resolved as a path.
        printerCommand = value;
        printerFile.clear();
      } else if (key == "screen_rows") {
        SetInt(where, key, value, cfg.screenRows, 24, 52);
      } else if (key == "screen_columns") {
        SetInt(where, key, value, cfg.screenColumns, 80, 255);
      } else if (key == "date_format") {
        SetInt(where, key, value, cfg.dateFormat, 0, 5);
      } else if (key == "print_width") {
        SetInt(where, key, value, cfg.printWidth, 20, 255);
      } else if (key == "page_length") {
        SetInt(where, key, value, cfg.pageLength, 10, 255);
      } else if (key == "export_charset") {
        // The character set is opened only to learn whether it is usable; the result is dropped
        // and just the name is stored.
        if (const Result<ExportCharset> charset = ExportCharset::Open(value); !charset) {
          Fail(where + ": export_charset: " + charset.problem());
          continue;
        }
        cfg.exportCharset = value;
      } else {
        Fail(where + ": unknown key \"" + key + "\"");
      }
    }
  }

  // Splits at ";" and skips empty entries, so "C=/x;;D=/y" gives two drives. A malformed entry is
  // reported and the rest are still read.
  void ReadDrivesVariable(const std::string& value) {
    std::string_view rest = value;
    std::string cwd = CurrentDir();
    while (!rest.empty()) {
      size_t semi = rest.find(';');
      std::string entry = Trim(rest.substr(0, semi));
      rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
      if (entry.empty()) continue;
      size_t eq = entry.find('=');
      char letter = 0;
      if (eq == std::string::npos || !ParseDriveLetter(Trim(entry.substr(0, eq)), letter) ||
          Trim(entry.substr(eq + 1)).empty()) {
        Fail("VKO_DRIVES: \"" + entry + "\" is not of the form LETTER=DIRECTORY");
        continue;
      }
      // Relative directories start from the current directory here, not from that of the
      // configuration file. The entry replaces a drive.X line for the same letter, since the file
      // has been read before.
      extra[letter] = ResolvePath(Trim(entry.substr(eq + 1)), cwd, getenv);
    }
  }

  std::string XdgDir(const char* variable, const char* fallback) {
    // A relative path in an XDG variable is ignored and the fallback below the home directory is
    // used.
    if (auto v = NonEmpty(getenv, variable); v && fs::path(*v).is_absolute()) return *v;
    return (fs::path(Home(getenv)) / fallback).string();
  }
};

}  // namespace

// Empty when no directory is known for the drive letter.
std::string DriveConfig::ProgramDirectory() const {
  auto it = drives.find(programDrive);
  return it == drives.end() ? std::string() : it->second;
}

std::string DriveConfig::DataDirectory() const {
  auto it = drives.find(dataDrive);
  return it == drives.end() ? std::string() : it->second;
}

DriveConfig LoadConfigFrom(const GetEnv& getenv, const std::string& executableDir) {
  Loader l{getenv, {}, {}, {}, {}, {}};
  // A file named by VKO_CONFIG must be readable, while the default file may be missing without an
  // error. The file is read before the other variables so that these can override it.
  if (auto path = NonEmpty(getenv, "VKO_CONFIG"))
    l.ReadFile(ResolvePath(*path, CurrentDir(), getenv), true);
  else
    l.ReadFile((fs::path(l.XdgDir("XDG_CONFIG_HOME", ".config")) / "vko" / "vko.conf").string(),
               false);

  std::string cwd = CurrentDir();
  if (auto v = NonEmpty(getenv, "VKO_DRIVES")) l.ReadDrivesVariable(*v);
  if (auto v = NonEmpty(getenv, "VKO_DATA")) l.dataDir = ResolvePath(*v, cwd, getenv);
  if (auto v = NonEmpty(getenv, "VKO_PRINTER")) {
    l.printerFile = ResolvePath(*v, cwd, getenv);
    // Without this a printer_command from the file would still win below, where the command is
    // tested first.
    l.printerCommand.clear();
  }
  std::string programDir = executableDir;
  if (auto v = NonEmpty(getenv, "VKO_PROGRAM_DIR")) programDir = ResolvePath(*v, cwd, getenv);

  DriveConfig& cfg = l.cfg;
  if (cfg.programDrive == cfg.dataDrive)
    l.Fail(std::string("the program drive and the data drive are both ") + cfg.programDrive);
  // Checked only now that program_drive and data_drive are final, as they may stand after a
  // drive.X line in the file. A clashing entry is reported and not stored, so it cannot replace
  // either directory.
  for (auto& [letter, dir] : l.extra) {
    if (letter == cfg.programDrive)
      l.Fail(std::string("drive ") + letter +
             " is the program drive; its directory is the program directory (VKO_PROGRAM_DIR)");
    else if (letter == cfg.dataDrive)
      l.Fail(std::string("drive ") + letter +
             " is the data drive; set its directory with data_directory or VKO_DATA");
    else
      cfg.drives[letter] = dir;
  }
  cfg.drives[cfg.programDrive] = fs::path(programDir).lexically_normal().string();

  std::error_code ec;
  // Only the default directory is created; a configured one is taken as it is, even when it does
  // not exist.
  if (l.dataDir) {
    cfg.drives[cfg.dataDrive] = *l.dataDir;
  } else {
    fs::path d = fs::path(l.XdgDir("XDG_DATA_HOME", ".local/share")) / "vko";
    fs::create_directories(d, ec);  // a failure shows later as "disk not ready"
    cfg.drives[cfg.dataDrive] = d.string();
  }

  // At most one of the two is set by now, and the default file fills in when neither is, so
  // exactly one reaches the caller.
  if (!l.printerCommand.empty()) {
    cfg.printerCommand = l.printerCommand;
  } else if (!l.printerFile.empty()) {
    cfg.printerFile = l.printerFile;
  } else {
    fs::path d = fs::path(l.XdgDir("XDG_STATE_HOME", ".local/state")) / "vko";
    // Creates the directory only, not printer.txt. The error code overload keeps a failure from
    // throwing.
    fs::create_directories(d, ec);
    cfg.printerFile = (d / "printer.txt").string();
  }
  return cfg;
}

static std::string ExecutableDir() {
  std::error_code ec;
  // On Linux this link leads to the running binary itself, so the directory is right even when the
  // program was started through PATH or a symbolic link.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return CurrentDir();
  return exe.parent_path().string();
}

DriveConfig LoadConfig() { return LoadConfigFrom(EnvironmentSetting, ExecutableDir()); }

}  // namespace vko
