// The file side of the platform: DOS-style names on lettered drives.
//
// Names above this layer are DOS names: an optional drive ("B:"), a base of
// up to 8 and an extension of up to 3 characters, case-insensitive. A name
// that could leave its drive's directory (slash, backslash, "..", a control
// character, a second drive) or that holds "*" or "?" never reaches the OS:
// it raises run-time error 52; any other malformed name raises 64 (rules in
// dos_name.h). Wildcards are only accepted in the patterns given to List.
//
// Record files have a fixed record length; record n lies at (n-1) x length.
// Reading beyond the end yields zero bytes; writing beyond the end extends
// the file. Text files are byte streams in the PC character set.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vko {

class RecordFile {
 public:
  virtual ~RecordFile() = default;
  // Fills `buffer` (resized to the record length) with record `n` (n >= 1).
  virtual void Read(int32_t n, std::string& buffer) = 0;
  // Writes the first recordLength() bytes of `buffer` (blank-padded if shorter) as record n.
  virtual void Write(int32_t n, std::string_view buffer) = 0;
  virtual int recordLength() const = 0;
  // Records first .. first + count - 1 in one piece into `buffer` (resized
  // to count x recordLength), zero bytes beyond the end; as many Read calls
  // unless the file can do it in one access.
  virtual void ReadRun(int32_t first, int count, std::string& buffer);
  // Writes `records` (a whole number of records) as records first, first +
  // 1, ...; as many Write calls, in that order, unless the file can do it
  // in one access.
  virtual void WriteRun(int32_t first, std::string_view records);
  // Size of the file in bytes.
  virtual int64_t Size() = 0;
  // Pushes written data to the OS (called at close and before chaining).
  virtual void Flush() = 0;
  // False for a file that may only be read, whose every write raises 70.
  // Asked before a change that writes several files, so that one of them
  // that cannot be written refuses the change before anything is written.
  virtual bool writable() const = 0;
  // True for a file whose reads are copies from memory already, which a
  // record cache (CacheRecords) would only copy once more.
  virtual bool inMemory() const { return false; }
};

// Sequential reader of the specification and interchange files. Items are
// separated by commas and line ends; a text is either bare (leading and
// trailing blanks dropped) or in double quotes (commas kept).
class TextReader {
 public:
  virtual ~TextReader() = default;
  virtual bool AtEnd() = 0;
  // Next item; raises 62 (input past end) when there is none.
  virtual std::string ReadItem() = 0;
  // Rest of the current line without its line end; raises 62 at the end.
  virtual std::string ReadLine() = 0;
};

// Sequential writer; WriteLine ends each line with CR LF.
class TextWriter {
 public:
  virtual ~TextWriter() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual void WriteLine(std::string_view bytes) = 0;
  virtual void Close() = 0;
};

// An advisory lock on a database, held from open to close.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

class Dos {
 public:
  virtual ~Dos() = default;

  // Opens (creating it when missing, as random files always were) a record file.
  virtual std::unique_ptr<RecordFile> OpenRecords(std::string_view name, int recordLength) = 0;
  // Opens an existing record file; raises 53 when it does not exist.
  virtual std::unique_ptr<RecordFile> OpenExistingRecords(std::string_view name,
                                                          int recordLength) = 0;
  virtual std::unique_ptr<TextReader> OpenInput(std::string_view name) = 0;
  virtual std::unique_ptr<TextWriter> OpenOutput(std::string_view name, bool append) = 0;

  // False for a name that is no valid DOS name (such a file cannot exist).
  virtual bool Exists(std::string_view name) = 0;
  virtual void Delete(std::string_view name) = 0;  // raises 53 when missing
  // Renames a file; raises 75 when `to` exists (another file) or lies on another drive.
  virtual void Rename(std::string_view from, std::string_view to) = 0;
  // Puts the file `from` in the place of `to` on the same drive in one step:
  // `to`, if it exists, is replaced, and a stop at any moment leaves either
  // the old `to` or the whole new one. What was written to `from` reaches
  // the disk before it takes the place. Raises 53 when `from` is missing and
  // 75 across drives or when `to` is no regular file.
  virtual void Replace(std::string_view from, std::string_view to) = 0;
  // Names (base.ext, upper case, sorted) matching a pattern such as "B:*.DEF".
  virtual std::vector<std::string> List(std::string_view pattern) = 0;
  // Free space on a drive ("B:") in kilobytes, capped at 32767.
  virtual int FreeSpace(std::string_view drive) = 0;

  // Takes the advisory lock that guards the database `base` ("B:CUSTOMER").
  // Returns null when another program holds it.
  virtual std::unique_ptr<FileLock> LockDatabase(std::string_view base) = 0;

  // The drive used when a name carries none: the program drive ("A:").
  virtual std::string defaultDrive() const = 0;

  // The time of the last change of the file `name`, in seconds, which
  // tells one version of an input from another; 0 when not known.
  virtual int64_t ModifiedTime(std::string_view name) {
    (void)name;
    return 0;
  }

  // The host directory `drive` ("B:") stands for, to tell the user where
  // files belong; empty when it has none or the Dos keeps files elsewhere.
  virtual std::string DirectoryOf(std::string_view drive) const {
    (void)drive;
    return {};
  }
};

}  // namespace vko
