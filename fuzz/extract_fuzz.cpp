// Fuzz target: an extract and its browse index beside the sample database
// SHOP (sample_database.h). The input is the extract file, then the browse
// index (fuzz_files.h). An extract the reader accepts must name only records
// the database has, which are then read through the read-only engine as the
// link and browse modules read them, and must encode to an extract that
// reads back the same; an accepted browse index must hold one key of the key
// length per 128 entries. An extract judged still right (engine/
// extract_currency.h) must name only records the database has as well.
#include <cstdlib>

#include "engine/browse_index.h"
#include "engine/extract.h"
#include "engine/extract_currency.h"
#include "engine/read_only.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/sample_database.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"

using namespace vko;

namespace {

void ReadEntries(MemoryDos& dos, DatabaseValues& db, const Extract& x) {
  const DatabaseDefinition& def = db.definition;
  const int k = x.header.detailFile;
  const FieldDef& sort = def.fields[static_cast<size_t>(x.header.sortField)];
  ReadOnlyEngine e(dos, db);
  try {
    if (e.Open() != OpenStatus::Opened) return;
    const auto key = [&] {
      const std::string form = SortKeyForm(
          sort.type, KeyCharacters(e.FieldBytes(x.header.sortField), x.header), x.header);
      fuzz::Require(static_cast<int>(form.size()) == x.header.keyLength);
    };
    for (const ExtractEntry& entry : x.entries) {
      fuzz::Require(entry.master >= 1 && entry.master <= def.masterCount);
      e.ReadMaster(entry.master);
      if (k == 0) key();
      if (entry.detail == -1) continue;
      fuzz::Require(k >= 1 && entry.detail >= 1 &&
                    entry.detail <= def.detail[static_cast<size_t>(k)].highestRecord);
      e.ReadDetailRecord(k, entry.detail);
      key();
    }
  } catch (const RunTimeError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = fuzz::SplitFiles(fuzz::InputView(data, size), 2);
  MemoryDos dos;
  DatabaseValues db = fuzz::EmptySampleDatabase();
  db.definition = DecodeDefinition(fuzz::SampleFiles().at("DEF"));
  for (const auto& [extension, bytes] : fuzz::SampleFiles())
    dos.SetFile(fuzz::SampleFile(extension), bytes);
  fuzz::PlaceFile(dos, "B:SEL.EXT", parts[0]);
  fuzz::PlaceFile(dos, "B:SEL.BRW", parts[1]);
  try {
    const Result<CheckedExtract> checked = ReadCheckedExtract(dos, "B:SEL.EXT", db, DateStyle{});
    if (checked && !checked.value().outOfDate) {
      fuzz::Require(CheckEntryRanges("B:SEL.EXT", checked.value().extract, db).ok());
    }
    const Result<ExtractHeader> header = ReadExtractHeader(dos, "B:SEL.EXT");
    const Result<Extract> x = ReadExtract(dos, "B:SEL.EXT", db);
    if (!x) return 0;
    fuzz::Require(header && header.value().BelongsTo(db.databaseName));
    fuzz::Require(x.value().size() == x.value().header.entryCount());
    ReadEntries(dos, db, x.value());

    dos.SetFile("B:AGAIN.EXT", EncodeExtract(x.value()));
    const Result<Extract> again = ReadExtract(dos, "B:AGAIN.EXT", db);
    fuzz::Require(again && again.value().entries == x.value().entries &&
                  again.value().header.options == x.value().header.options);

    const Result<BrowseIndex> index = ReadBrowseIndex(dos, "B:SEL.BRW", x.value().header);
    if (!index) return 0;
    fuzz::Require(index.value().size() == BrowseIndexRecords(x.value().size()));
    for (const std::string& key : index.value().keys) {
      fuzz::Require(static_cast<int>(key.size()) == x.value().header.keyLength);
    }
  } catch (const RunTimeError&) {
  }
  return 0;
}
