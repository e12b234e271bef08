// Parsing and checking DOS names and patterns (rules in dos_name.h).
#include "platform/dos_name.h"

#include <cstring>

#include "platform/error_places.h"
#include "platform/run_time_error.h"

namespace vko {
namespace {

constexpr int kPlace = place::kDosName;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Characters that could steer a path or that are wildcards.
bool IsEscaping(unsigned char c, bool wildcardsAllowed) {
  if (c < 0x20 || c == 0x7F) return true;
  if (c == '/' || c == '\\' || c == ':') return true;
  if (!wildcardsAllowed && (c == '*' || c == '?')) return true;
  return false;
}

bool IsNameChar(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= 'a' && c <= 'z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

// Splits "X:rest" or "rest"; drive problems are escaping (52): a drive that is
// not a letter or a second ":" could name something outside the drive.
int SplitDrive(std::string_view& name, char defaultDrive, char& drive) {
  drive = defaultDrive;
  size_t colon = name.find(':');
  if (colon == std::string_view::npos) return 0;
  if (colon != 1 || !IsLetter(name[0])) return kBadFileNumber;
  drive = Upper(name[0]);
  name.remove_prefix(2);
  if (name.find(':') != std::string_view::npos) return kBadFileNumber;
  return 0;
}

std::string_view TrimPadding(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Checks the part after the drive; fills base and ext in upper case.
int CheckRest(std::string_view rest, bool wildcards, std::string& base, std::string& ext) {
  for (unsigned char c : rest)
    if (IsEscaping(c, wildcards)) return kBadFileNumber;
  if (rest.find("..") != std::string_view::npos) return kBadFileNumber;
  rest = TrimPadding(rest);
  size_t dot = rest.find('.');
  std::string_view b = rest.substr(0, dot);
  std::string_view e = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
  if (e.find('.') != std::string_view::npos) return kBadFileName;
  b = TrimPadding(b);
  if (b.empty() || b.size() > 8 || e.size() > 3) return kBadFileName;
  for (std::string_view part : {b, e})
    for (unsigned char c : part)
      if (!IsNameChar(c) && !(wildcards && (c == '*' || c == '?'))) return kBadFileName;
  base.clear();
  ext.clear();
  for (char c : b) base += Upper(c);
  for (char c : e) ext += Upper(c);
  return 0;
}

// Expands a pattern part to its fixed width as DOS did: "*" fills the rest
// with "?", and the part is padded with blanks.
std::string Template(std::string_view part, size_t width) {
  std::string t;
  for (char c : part) {
    if (c == '*') {
      t.append(width - t.size(), '?');
      break;
    }
    t += c;
  }
  t.resize(width, ' ');
  return t;
}

bool PartMatches(const std::string& pattern, std::string_view part) {
  std::string padded(part);
  padded.resize(pattern.size(), ' ');
  for (size_t i = 0; i < pattern.size(); ++i)
    if (pattern[i] != '?' && pattern[i] != padded[i]) return false;
  return true;
}

}  // namespace

std::string DosName::FileName() const { return ext.empty() ? base : base + "." + ext; }

int CheckDosName(std::string_view name, char defaultDrive, DosName& out) {
  char drive = 0;
  if (int e = SplitDrive(name, defaultDrive, drive)) return e;
  std::string base, ext;
  if (int e = CheckRest(name, false, base, ext)) return e;
  out.drive = drive;
  out.base = std::move(base);
  out.ext = std::move(ext);
  return 0;
}

DosName ParseDosName(std::string_view name, char defaultDrive) {
  DosName result;
  if (int e = CheckDosName(name, defaultDrive, result))
    Raise(e, kPlace, "bad file name \"" + std::string(name) + "\"");
  return result;
}

DosPattern ParseDosPattern(std::string_view pattern, char defaultDrive) {
  std::string_view rest = pattern;
  char drive = 0;
  std::string base, ext;
  int e = SplitDrive(rest, defaultDrive, drive);
  if (!e) e = CheckRest(rest, true, base, ext);
  if (e) Raise(e, kPlace, "bad file pattern \"" + std::string(pattern) + "\"");
  DosPattern p;
  p.drive = drive;
  p.base = Template(base, 8);
  p.ext = Template(ext, 3);
  return p;
}

bool DosPattern::Matches(std::string_view hostName) const {
  auto form = DosFormOf(hostName);
  if (!form) return false;
  std::string_view f = *form;
  size_t dot = f.find('.');
  std::string_view b = f.substr(0, dot);
  std::string_view e = dot == std::string_view::npos ? std::string_view() : f.substr(dot + 1);
  return PartMatches(base, b) && PartMatches(ext, e);
}

char ParseDrive(std::string_view drive, char defaultDrive) {
  if (drive.empty()) return defaultDrive;
  if ((drive.size() == 1 || (drive.size() == 2 && drive[1] == ':')) && IsLetter(drive[0]))
    return Upper(drive[0]);
  Raise(kBadFileNumber, kPlace, "bad drive \"" + std::string(drive) + "\"");
}

std::optional<std::string> DosFormOf(std::string_view hostName) {
  // Host names never carry padding: a blank at the end is not a DOS name.
  if (!hostName.empty() && hostName.back() == ' ') return std::nullopt;
  if (hostName.find(':') != std::string_view::npos) return std::nullopt;
  std::string base, ext;
  if (CheckRest(hostName, false, base, ext)) return std::nullopt;
  // "NAME." is the same DOS name as "NAME", but not the same host file.
  if (hostName.back() == '.') return std::nullopt;
  if (hostName.find(' ') != std::string_view::npos) return std::nullopt;
  return ext.empty() ? base : base + "." + ext;
}

}  // namespace vko
