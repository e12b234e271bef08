// DOS file names and listing patterns, checked before anything reaches the OS.
//
// A name is an optional drive ("B:"), a base of 1 to 8 and an optional
// extension of 0 to 3 characters after one ".". Letters are folded to upper
// case; blanks at the end of the base or the extension are padding and are
// dropped. Allowed characters: letters, digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~.
//
//   - anything that could leave the drive's directory or that is a wildcard
//     (a slash, a backslash, "..", a control character, a second ":" or
//     drive, "*", "?") raises run-time error 52;
//   - any other malformed name (empty or too long a base, too long an
//     extension, a character DOS does not allow, a byte above 7Eh) raises 64.
//
// Listing patterns follow the same rules except that "*" and "?" are
// allowed: "?" matches one character (or the padding), "*" the rest of its
// part, as DOS matched names against its 8+3 directory entries.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vko {

struct DosName {
  char drive = 'A';  // 'A'..'Z'
  std::string base;  // 1-8 characters, upper case
  std::string ext;   // 0-3 characters, upper case

  // "BASE.EXT", or "BASE" without an extension: the name on the host.
  std::string FileName() const;
  // Drive number as the error handler counts it (0 = A).
  int driveNumber() const { return drive - 'A'; }
};

// Parses `name`; a name without a drive is on `defaultDrive`. Raises 52 or 64.
DosName ParseDosName(std::string_view name, char defaultDrive);
// The same without raising: the error number (52 or 64), or 0 with `out` set.
int CheckDosName(std::string_view name, char defaultDrive, DosName& out);

struct DosPattern {
  char drive = 'A';
  std::string base;  // 8 characters: '?' or an upper-case character or ' '
  std::string ext;   // 3 characters, the same

  // Whether a host file name (any case) is a DOS name this pattern matches.
  bool Matches(std::string_view hostName) const;
};

// Parses a listing pattern such as "B:*.DEF" or "*.*". Raises 52 or 64.
DosPattern ParseDosPattern(std::string_view pattern, char defaultDrive);

// Parses a drive: "B:", "B" or "" (the default drive). Raises 52.
char ParseDrive(std::string_view drive, char defaultDrive);

// The upper-case DOS form ("BASE.EXT") of a host directory entry, or nullopt
// when the entry is no valid DOS name (such files are invisible to the system).
std::optional<std::string> DosFormOf(std::string_view hostName);

}  // namespace vko
