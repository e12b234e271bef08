/*
 * Keeps the old bytes of database slots while an import changes them, and puts them back after a
 * stop. JournalingDos wraps the database's files as they are opened, so that a write reaches
 * ImportJournal::Before, which stores an image, and only then the file itself. Start must have run
 * first, since Before does nothing until then. Start, Commit and Settle rewrite the header, whose
 * attempt and count decide which images are valid. RollBackImport needs no ImportJournal object:
 * it works from the journal file alone.
 */
#include "engine/repair/import_journal.h"

#include <algorithm>
#include <cctype>

#include "engine/chains.h"
#include "engine/definition.h"
#include "values/database_ref.h"

namespace vko {
namespace {

constexpr std::string_view kHeaderMagic = "VKIM";
constexpr std::string_view kImageMagic = "VKIG";
constexpr size_t kInputNameAt = 44;
constexpr size_t kImageBytesAt = 20;
// Leaves at least 300 - 44 = 256 bytes for the input name in the header.
constexpr int kLeastLength = 300;

// Low byte first: 300 (hex 012C) in 4 bytes becomes 2C 01 00 00.
void Put(std::string& b, size_t at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    b[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
uint64_t Get(std::string_view b, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    // Without the unsigned cast, a byte above 7F could be sign-extended and spoil the higher
    // bytes. Negative values come back through the caller's cast: eight FF bytes read as size -1.
    v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
  }
  return v;
}
int32_t Get32(std::string_view b, size_t at) { return static_cast<int32_t>(Get(b, at, 4)); }

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Detail files start at code 2, so code 2 is detail file 1.
std::string ExtensionOf(int code) {
  if (code == 0) return std::string(kDefinitionExtension);
  if (code == 1) return std::string(kMasterExtension);
  return DetailExtension(code - 1);
}

// Takes off the padding WriteHeader adds; blanks that ended the text itself go with it.
std::string TrimBlanks(std::string_view s) {
  const size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

// The header as it stands: its record length (0 when there is no journal)
// and the record itself.
struct Header {
  int length = 0;
  std::string record;
  // These accessors index into the record, so they may be called only when length is not 0.
  int committed() const { return Get32(record, 8); }
  int attempt() const { return Get32(record, 12); }
  ImportInput input() const {
    ImportInput in;
    in.size = static_cast<int64_t>(Get(record, 16, 8));
    in.time = static_cast<int64_t>(Get(record, 24, 8));
    in.spec = TrimBlanks(std::string_view(record).substr(32, 12));
    in.name = TrimBlanks(std::string_view(record).substr(kInputNameAt));
    return in;
  }
};

Header ReadHeader(Dos& dos, const std::string& name) {
  Header h;
  if (!dos.Exists(name)) return h;
  std::string start;
  // The record length is not known yet, so the file is opened with records of 8 bytes, just enough
  // for the magic and the length, and then again with the length found.
  dos.OpenExistingRecords(name, 8)->Read(1, start);
  if (start.substr(0, 4) != kHeaderMagic) return h;
  const int length = Get32(start, 4);
  if (length < kLeastLength || length > 70000) return h;
  dos.OpenExistingRecords(name, length)->Read(1, h.record);
  h.length = length;
  return h;
}

// The journaling Dos: the database's own files are opened through records
// that hand each first write of a slot to the journal first.
class JournalRecords final : public RecordFile {
 public:
  JournalRecords(std::unique_ptr<RecordFile> inner, ImportJournal& journal, int code)
      : inner_(std::move(inner)), journal_(journal), code_(code) {}
  void Read(int32_t n, std::string& buffer) override { inner_->Read(n, buffer); }
  void ReadRun(int32_t first, int count, std::string& buffer) override {
    inner_->ReadRun(first, count, buffer);
  }
  void Write(int32_t n, std::string_view buffer) override {
    // The image has to come first: a stop between the two writes then leaves an image of an
    // unchanged slot, which is harmless to write back. The other way round, the old bytes would be
    // lost.
    journal_.Before(code_, n, *inner_);
    inner_->Write(n, buffer);
  }
  int recordLength() const override { return inner_->recordLength(); }
  int64_t Size() override { return inner_->Size(); }
  void Flush() override { inner_->Flush(); }
  bool writable() const override { return inner_->writable(); }

 private:
  std::unique_ptr<RecordFile> inner_;
  ImportJournal& journal_;
  int code_;
};

class JournalingDos final : public ForwardingDos {
 public:
  JournalingDos(Dos& dos, ImportJournal& journal) : ForwardingDos(dos), journal_(journal) {}
  std::unique_ptr<RecordFile> OpenRecords(std::string_view name, int recordLength) override {
    return Wrap(name, below().OpenRecords(name, recordLength));
  }
  std::unique_ptr<RecordFile> OpenExistingRecords(std::string_view name,
                                                  int recordLength) override {
    return Wrap(name, below().OpenExistingRecords(name, recordLength));
  }

 private:
  std::unique_ptr<RecordFile> Wrap(std::string_view name, std::unique_ptr<RecordFile> file) {
    const int code = journal_.CodeOf(name);
    // Files without a code, such as the key index, are handed back unwrapped.
    if (code < 0) return file;
    return std::make_unique<JournalRecords>(std::move(file), journal_, code);
  }
  ImportJournal& journal_;
};

}  // namespace

ImportProgress ReadImportProgress(Dos& dos, const std::string& base) {
  ImportProgress p;
  const Header h = ReadHeader(dos, DatabaseFile(base, kImportJournalExtension));
  if (h.length == 0) return p;
  p.present = true;
  p.input = h.input();
  p.committed = h.committed();
  return p;
}

ImportJournal::ImportJournal(Dos& dos, const std::string& base, const DatabaseDefinition& def)
    : dos_(dos), base_(base), name_(DatabaseFile(base, kImportJournalExtension)) {
  // A journal record must hold the 20 bytes ahead of an image and the longest record of the
  // database's files. A longest record of 400 gives 420; one of 250 gives 270, which is raised to
  // 300.
  int longest = std::max<int>(kDefinitionRecordLength, def.masterRecordLength);
  for (int k = 1; k <= def.detailFileCount; ++k) {
    longest = std::max<int>(longest, def.detail[k].detailRecordLength);
  }
  length_ = std::max<int>(kLeastLength, static_cast<int>(kImageBytesAt) + longest);
  journaling_ = std::make_unique<JournalingDos>(dos, *this);
}

ImportJournal::~ImportJournal() = default;

Dos& ImportJournal::dos() { return *journaling_; }

int ImportJournal::CodeOf(std::string_view name) const {
  const std::string n = Upper(name);
  if (n == Upper(DatabaseFile(base_, kDefinitionExtension))) return 0;
  for (int code = 1; code <= kMaxDetailFiles + 1; ++code) {
    if (n == Upper(DatabaseFile(base_, ExtensionOf(code)))) return code;
  }
  return -1;
}

void ImportJournal::Start(const ImportInput& input, int committed) {
  const Header old = ReadHeader(dos_, name_);
  // A higher attempt makes images left in the file by the earlier run invalid without erasing
  // them.
  attempt_ = old.length == 0 ? 1 : old.attempt() + 1;
  // With another record length, the old records would not line up with the new ones.
  if (old.length != 0 && old.length != length_) dos_.Delete(name_);
  input_ = input;
  committed_ = committed;
  file_ = dos_.OpenRecords(name_, length_);
  started_ = true;
  WriteHeader();
}

void ImportJournal::WriteHeader() {
  // Blanks first, so that short texts are padded; a specification over 12 bytes, or a name longer
  // than the room left, is cut.
  std::string h(static_cast<size_t>(length_), ' ');
  h.replace(0, 4, kHeaderMagic);
  Put(h, 4, static_cast<uint64_t>(length_), 4);
  Put(h, 8, static_cast<uint64_t>(committed_), 4);
  Put(h, 12, static_cast<uint64_t>(attempt_), 4);
  Put(h, 16, static_cast<uint64_t>(input_.size), 8);
  Put(h, 24, static_cast<uint64_t>(input_.time), 8);
  h.replace(32, 12, (input_.spec + std::string(12, ' ')).substr(0, 12));
  const size_t room = h.size() - kInputNameAt;
  h.replace(kInputNameAt, room, (input_.name + std::string(room, ' ')).substr(0, room));
  file_->Write(1, h);
}

void ImportJournal::Before(int code, int32_t slot, RecordFile& file) {
  // The insert both tests and marks the slot. A second image within the same input record would
  // hold bytes that record had already changed.
  if (!started_ || !taken_.insert({code, slot}).second) return;
  const int length = file.recordLength();
  std::string old;
  file.Read(slot, old);
  // With 100-byte records and a size of 300, slot 3 starts at 200, inside the file, and slot 4 at
  // 300, beyond it.
  const bool beyond = static_cast<int64_t>(slot - 1) * length >= file.Size();
  std::string image(static_cast<size_t>(length_), '\0');
  image.replace(0, 4, kImageMagic);
  Put(image, 4, static_cast<uint64_t>(attempt_), 4);
  Put(image, 8, static_cast<uint64_t>(committed_ + 1), 4);
  image[12] = static_cast<char>(code);
  image[13] = beyond ? 1 : 0;
  Put(image, 14, static_cast<uint64_t>(length), 2);
  Put(image, 16, static_cast<uint64_t>(slot), 4);
  image.replace(kImageBytesAt, old.size(), old);
  file_->Write(2 + images_, image);
  ++images_;
}

void ImportJournal::Commit(int record) {
  committed_ = record;
  // The next images overwrite from journal record 2 on. If record 8 left three images and record 9
  // has written one, the second place still names record 8, and a rollback stops there.
  images_ = 0;
  taken_.clear();
  WriteHeader();
}

void ImportJournal::Settle(bool wholeInput) {
  if (!started_) return;
  if (wholeInput) {
    // The file is closed before it is deleted, and later writes are no longer journaled.
    started_ = false;
    file_.reset();
    dos_.Delete(name_);
    return;
  }
  // What the close wrote is no input record's: its images are given up.
  ++attempt_;
  images_ = 0;
  taken_.clear();
  WriteHeader();
  file_->Flush();
}

std::vector<std::string> RollBackImport(Dos& dos, const std::string& base) {
  const std::string name = DatabaseFile(base, kImportJournalExtension);
  const Header h = ReadHeader(dos, name);
  if (h.length == 0) return {};
  const std::string definition = DatabaseFile(base, kDefinitionExtension);
  DatabaseDefinition def = LoadDefinition(dos, definition);
  const auto journal = dos.OpenExistingRecords(name, h.length);
  const int64_t records = journal->Size() / h.length;
  std::vector<std::string> images;
  // Valid images lie without a gap from record 2, so the first that does not match ends them.
  for (int32_t r = 2; r <= records; ++r) {
    std::string image;
    journal->Read(r, image);
    if (image.substr(0, 4) != kImageMagic || Get32(image, 4) != h.attempt() ||
        Get32(image, 8) != h.committed() + 1) {
      break;
    }
    images.push_back(std::move(image));
  }
  // No images and no modified flag mean a database that was closed, with nothing to undo or
  // report.
  if (images.empty() && def.modifiedFlag != "1") return {};
  for (auto it = images.rbegin(); it != images.rend(); ++it) {
    const std::string& image = *it;
    const int code = static_cast<unsigned char>(image[12]);
    const int length = static_cast<int>(Get(image, 14, 2));
    // Keeps the extension and the substr below within range; an image that does not fit is passed
    // over.
    if (code > kMaxDetailFiles + 1 || length < 1 ||
        static_cast<size_t>(length) + kImageBytesAt > image.size()) {
      continue;
    }
    // A slot that lay beyond the end of its file is marked vacated: a live
    // record there would be taken by recovery as one to keep, and the
    // master file ends at such a mark.
    std::string bytes = image.substr(kImageBytesAt, static_cast<size_t>(length));
    if (image[13] != 0 && code != 0) bytes[kStatusAt] = kFreeRecord;
    dos.OpenRecords(DatabaseFile(base, ExtensionOf(code)), length)->Write(Get32(image, 16), bytes);
  }
  // Given up: the images are not written back twice.
  std::string header = h.record;
  // Done only after the images are written back: a stop before this point finds them still valid,
  // and writing the same old bytes again changes nothing.
  Put(header, 12, static_cast<uint64_t>(h.attempt() + 1), 4);
  journal->Write(1, header);
  journal->Flush();
  // The rebuild of recovery follows: the index and the counters are taken
  // from the records.
  def = LoadDefinition(dos, definition);
  if (def.modifiedFlag != "1") {
    def.modifiedFlag = "1";
    RewriteCounters(dos, definition, def, {.modifiedFlag = true});
  }
  const ImportInput in = h.input();
  const std::string done = std::to_string(h.committed());
  const std::string next = std::to_string(h.committed() + 1);
  std::string said = "an import of " + in.name + " (copy specification " + in.spec + ") stopped ";
  // With 7 records committed and images found, the text says it stopped in input record 8, that 1
  // to 7 are in, and that the import goes on from 8.
  said += images.empty() ? "after input record " + done
                         : "in input record " + next +
                               "; what it had changed of that record "
                               "was undone";
  said += h.committed() == 0 ? ": no input record is in yet"
                             : ": input records 1 to " + done +
                                   " are in, and a run of the "
                                   "same import goes on from record " +
                                   next;
  return {said};
}

}  // namespace vko
