// The installation's configuration: which directory each drive letter stands
// for, where print jobs go, and optional screen and print sizes.
//
// Sources, later ones winning:
//   1. defaults: program drive A = the directory of the running executable,
//      data drive B = $XDG_DATA_HOME/vko (or ~/.local/share/vko), created
//      when missing; print jobs appended to $XDG_STATE_HOME/vko/printer.txt
//      (or ~/.local/state/vko/printer.txt);
//   2. the configuration file: $VKO_CONFIG, else ~/.config/vko/vko.conf (a
//      missing file is no error). Lines are "key = value"; blank lines and
//      lines starting with "#" are ignored. Keys:
//        program_drive, data_drive      a letter A-Z
//        data_directory                 directory of the data drive
//        drive.X                        directory of a further drive X
//        printer_file                   append print jobs to this file
//        printer_command                pipe print jobs to this command (e.g. lp)
//        screen_rows, screen_columns    fixed screen size (else the terminal's)
//        date_format                    0 to 5
//        print_width, page_length       printed line width, lines per page
//        export_charset                 character set of exported files (an
//                                       iconv name such as UTF-8); PC by default
//      A "~/" at the start of a directory or file is the home directory;
//      relative paths are relative to the configuration file's directory.
//   3. the environment: VKO_PROGRAM_DIR (program drive), VKO_DATA (data
//      drive), VKO_DRIVES ("C=DIR;D=DIR"), VKO_PRINTER (append to this file).
//
// Every directory and file in a loaded configuration is absolute.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace vko {

struct DriveConfig {
  std::map<char, std::string> drives;  // 'A'..'Z' -> directory
  char programDrive = 'A';
  char dataDrive = 'B';
  // Exactly one of the two is set: a file print jobs are appended to, or a
  // command they are piped to (run by /bin/sh).
  std::string printerFile;
  std::string printerCommand;
  std::optional<int> screenRows;     // 24..52
  std::optional<int> screenColumns;  // 80..255
  std::optional<int> dateFormat;     // 0..5
  std::optional<int> printWidth;     // 20..255
  std::optional<int> pageLength;     // 10..255
  std::string exportCharset;         // empty: the PC character set
  // Where the file settings came from (empty when there was no file).
  std::string configFile;
  // Not empty when the configuration cannot be used (a malformed line, a bad
  // value): one line naming the place and the fault. Programs show it and
  // stop before touching any file.
  std::string error;

  std::string ProgramDirectory() const;
  std::string DataDirectory() const;
};

// Reads the configuration from the file and the process environment.
DriveConfig LoadConfig();

// The same with the environment supplied by the caller (for tests): `getenv`
// returns the value of a variable or nullopt when it is unset, and
// `executableDir` stands for the directory of the running program.
DriveConfig LoadConfigFrom(const std::function<std::optional<std::string>(const char*)>& getenv,
                           const std::string& executableDir);

}  // namespace vko
