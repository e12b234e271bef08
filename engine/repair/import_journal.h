// The journal of an import, NAME.IM$ beside the database: how far the
// import got, and the bytes the input record in hand has changed so far, so
// that every input record is in the files wholly or not at all, and a run
// that stopped can go on after the last whole record instead of applying
// the input a second time.
//
// The file is a record file of L bytes a record (L in the header):
//
//   record 1, the header      record 2 + i, the i-th image of the record in hand
//   0   4  "VKIM"             0   4  "VKIG"
//   4   4  L                  4   4  attempt (the header's when written)
//   8   4  input records      8   4  input record (committed + 1)
//          wholly done       12   1  the file: 0 definition, 1 master, 1 + k detail k
//  12   4  attempt           13   1  1 when the slot lay beyond the end of its file
//  16   8  input size (-1:   14   2  the file's record length
//          not known)        16   4  the slot (record number)
//  24   8  input time        20 ...  the bytes the slot held before
//  32  12  specification
//  44 ...  input name
//
// All numbers little-endian. Before the first write of the record in hand to
// a slot of the definition, master or a detail file, the slot's old bytes
// are written as an image; the commit of an input record is one write, the
// header with the new count. The key index is not journaled: recovery
// rebuilds it from the master file. An image counts only while its attempt
// and input record are the header's attempt and count + 1, so images of a
// record already committed, and of an attempt given up, are passed over.
//
// Recovery (RollBackImport) writes the valid images back, newest first, and
// leaves the database marked for its usual rebuild: the files are then those
// of the last whole input record.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "platform/forwarding_dos.h"
#include "values/database_definition.h"

namespace vko {

inline constexpr std::string_view kImportJournalExtension = "IM$";

// Which input a run reads: its name as the user gave it, its size and time
// (size -1 when not known, as for a pipe), and the copy specification.
struct ImportInput {
  std::string name;
  int64_t size = -1;
  int64_t time = 0;
  std::string spec;
  // The same input and specification, and one that can be told again.
  bool SameAs(const ImportInput& other) const {
    return size >= 0 && name == other.name && size == other.size && time == other.time &&
           spec == other.spec;
  }
};

struct ImportProgress {
  bool present = false;
  ImportInput input;
  int committed = 0;  // input records wholly done
};

// The journal of the database `base` ("B:SHOP") as it stands.
ImportProgress ReadImportProgress(Dos& dos, const std::string& base);

// The journal of one run. dos() is the Dos its engine writes through; Start
// (once the database is open and locked) writes the header: `committed`
// input records are done already (a run going on after a stop) or none.
class ImportJournal {
 public:
  ImportJournal(Dos& dos, const std::string& base, const DatabaseDefinition& def);
  ~ImportJournal();
  ImportJournal(const ImportJournal&) = delete;
  ImportJournal& operator=(const ImportJournal&) = delete;

  Dos& dos();
  void Start(const ImportInput& input, int committed);
  // Input record `record` is wholly in the files.
  void Commit(int record);
  // The run ended with the database closed: with the whole input read the
  // journal goes; else it stays, saying how far the run got.
  void Settle(bool wholeInput);

  // For the journaling Dos: the slot `slot` of file `code` is about to be
  // written; its old bytes are taken first, once per input record.
  void Before(int code, int32_t slot, RecordFile& file);
  // The file code of a DOS name, or -1 for a file that is not journaled.
  int CodeOf(std::string_view name) const;

 private:
  void WriteHeader();

  Dos& dos_;
  std::string base_;
  std::string name_;
  int length_;
  ImportInput input_;
  int committed_ = 0;
  int attempt_ = 0;
  int images_ = 0;
  bool started_ = false;
  std::set<std::pair<int, int32_t>> taken_;
  std::unique_ptr<RecordFile> file_;
  std::unique_ptr<Dos> journaling_;
};

// Recovery's part: the images of an input record the import had in hand
// when it stopped are written back and the database is marked for the
// rebuild that follows. Says in plain words how far the import got (nothing
// when there is no journal, or the database was closed after it).
std::vector<std::string> RollBackImport(Dos& dos, const std::string& base);

}  // namespace vko
