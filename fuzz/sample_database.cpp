/*
 * Builds the SHOP database in memory and hands its files, whole or mixed with input bytes, to the
 * fuzz targets. A definition filled in from a field table is written out beside a master file and
 * an index, then the engine adds and deletes records in them. The resulting bytes are kept for the
 * life of the program, and the records targets take definition and index from there. Contents
 * depend only on the table and the loop counters, so each build starts from the same values.
 */
#include "fuzz/sample_database.h"

#include <stdexcept>
#include <vector>

#include "engine/create_index.h"
#include "engine/definition.h"
#include "engine/engine.h"
#include "fuzz/fuzz_files.h"
#include "values/dates.h"
#include "values/mbf.h"
#include "values/value_codec.h"

namespace vko::fuzz {
namespace {

struct Field {
  int file;
  int width;
  char type;
  const char* name;
};

// Rows must stay grouped by file, master first: EmptySampleDatabase derives field counts and first
// fields from their order.
constexpr Field kFields[] = {
    {0, 6, 'C', "KEY"},   {0, 12, 'C', "NAME"}, {0, 8, '2', "BALANCE"},
    {0, 3, 'D', "SINCE"}, {1, 3, 'D', "ODATE"}, {1, 8, 'C', "ITEM"},
    {1, 8, '0', "QTY"},   {2, 10, 'C', "NOTE"}, {3, 8, '2', "AMOUNT"},
};
// One letter per detail file, read at k - 1, so file 3 gets 'D'.
constexpr char kChainOrders[] = "AED";

std::string Number(double v) {
  const std::optional<std::string> bytes = EncodeMbf(v);
  if (!bytes) throw std::logic_error("sample number out of range");
  return *bytes;
}

// PackDate counts years from 1900, so 2026 is passed as 126.
std::string Date(int year, int month, int day) { return PackDate(year - 1900, month, day); }

// For i = 0, 1, 2, 3 the number n is 1, 8, 15, 2, giving keys K1010, K1080, K1150, K1020. From i =
// 20 on the keys would repeat.
void AddEntry(Engine& e, int i) {
  // Keys in a scrambled order: 7 is prime to kSampleEntries.
  const int n = (i * 7) % kSampleEntries + 1;
  const std::string key = "K" + std::to_string(1000 + n * 10);
  e.FindByKey(key);
  e.ClearMaster();
  e.SetFieldBytes(1, key);
  e.SetFieldBytes(2, "Customer " + std::to_string(n));
  e.SetFieldBytes(3, Number(n * 12.5 - 40));
  e.SetFieldBytes(4, n % 5 == 0 ? std::string(3, '\0') : Date(1990 + n, n % 12 + 1, n + 3));
  e.AddMaster();
}

// Adds to the master record the engine currently holds. The values must follow the file's field
// order and not be empty, since the first one is also given to PrepareDetail.
void AddDetail(Engine& e, int k, const std::vector<std::string>& values) {
  e.SelectDetailFile(k);
  e.PrepareDetail(values[0]);
  const int first = e.definition().detail[k].firstField;
  for (size_t v = 0; v < values.size(); ++v)
    e.SetFieldBytes(first + static_cast<int>(v), values[v]);
  e.LinkDetail();
}

void AddDetails(Engine& e, int i) {
  const int orders = i % 4;
  for (int o = 0; o < orders; ++o) {
    // Years wrap at 6, so dates do not always rise: i = 11 gives 2025, 2021, 2023, and later
    // orders belong before the first.
    AddDetail(
        e, 1,
        {Date(2020 + (i + 2 * o) % 6, o + 1, 10 + i), "ITEM" + std::to_string(o), Number(o + 1)});
  }
  if (i % 3 != 1) AddDetail(e, 2, {"note " + std::to_string(i)});
  if (i % 3 == 0) AddDetail(e, 2, {"call back"});
  for (int p = 0; p < i % 3; ++p) AddDetail(e, 3, {Number((i * 13 + p * 7) % 50 + 0.25)});
}

// Deletes the head of chain k of master r, when it has one.
void DeleteHead(Engine& e, int r, int k) {
  e.ReadMaster(static_cast<int16_t>(r));
  e.SelectDetailFile(k);
  e.FirstDetail();
  if (e.detail().valid()) e.DeleteDetail();
}

}  // namespace

std::string SampleFile(std::string_view extension) {
  return DatabaseFile(std::string("B:") + kSampleName, extension);
}

DatabaseValues EmptySampleDatabase() {
  DatabaseValues db;
  db.dataDrive = "B:";
  db.databaseName = kSampleName;
  db.todayDate = Date(2026, 12, 24);
  DatabaseDefinition& def = db.definition;
  def.defName = kSampleName;
  def.databaseTitle = "Sample shop";
  def.createdDate = Date(2025, 1, 1);
  def.changedDate = def.createdDate;
  def.password = "        ";
  def.fieldCount = static_cast<int>(std::size(kFields));
  def.detailFileCount = kSampleDetailFiles;
  // Starts at 1 + 6 * 3 = 19; the loop below adds the storage width of each master field.
  def.masterRecordLength = static_cast<int16_t>(1 + 6 * def.detailFileCount);
  for (int k = 1; k <= def.detailFileCount; ++k) {
    def.detail[k].chainOrder = kChainOrders[k - 1];
    def.detail[k].detailRecordLength = 7;
  }
  for (int f = 1; f <= def.fieldCount; ++f) {
    const Field& spec = kFields[f - 1];
    FieldDef& fd = def.fields[f];
    fd.fileNumber = spec.file;
    fd.width = spec.width;
    fd.type = spec.type;
    fd.name = spec.name;
    if (fd.fileNumber == 0) {
      def.masterFieldCount = f;
      def.masterRecordLength = static_cast<int16_t>(def.masterRecordLength + StorageWidth(fd));
    } else {
      DetailFileDef& d = def.detail[fd.fileNumber];
      // A count of zero marks the file's first field: ODATE, field 5, sets firstField for file 1.
      if (d.detailFieldCount == 0) d.firstField = f;
      d.detailFieldCount += 1;
      d.detailRecordLength = static_cast<int16_t>(d.detailRecordLength + StorageWidth(fd));
    }
  }
  return db;
}

DatabaseValues WriteSampleDatabase(MemoryDos& dos, int entries) {
  DatabaseValues db = EmptySampleDatabase();
  WriteDefinition(dos, db);
  dos.OpenRecords(SampleFile(kMasterExtension), db.definition.masterRecordLength);
  CreateIndex(dos, SampleFile(kIndexExtension), db.definition.fields[1].width);
  Engine e(dos, db);
  if (e.OpenDatabase() != OpenStatus::Opened) throw std::logic_error("sample database not opened");
  for (int i = 0; i < entries; ++i) {
    AddEntry(e, i);
    AddDetails(e, i);
  }
  // Record 2 is deleted last because another record then takes its number.
  if (entries >= 3) {
    DeleteHead(e, 1, 1);
    DeleteHead(e, 3, 2);
    DeleteHead(e, 2, 3);
    e.ReadMaster(2);
    e.DeleteMaster();
  }
  e.CloseDatabase();
  return db;
}

const std::map<std::string, std::string>& SampleFiles() {
  // Built on the first call; if that throws, the next call tries again.
  static const std::map<std::string, std::string> files = [] {
    MemoryDos dos;
    WriteSampleDatabase(dos, kSampleEntries);
    std::map<std::string, std::string> out;
    for (const char* ext : {"DEF", "DA0", "INX", "DA1", "DA2", "DA3"}) {
      out[ext] = dos.FileBytes(SampleFile(ext));
    }
    return out;
  }();
  return files;
}

// Detail counters start at bytes 2, 8 and 14, so the last ends at 20, kCounterBytes.
std::string EncodeCounters(const DatabaseDefinition& def) {
  std::string b(kCounterBytes, '\0');
  PutInt16(b, 0, def.masterCount);
  for (int k = 1; k <= kSampleDetailFiles; ++k) {
    const size_t at = static_cast<size_t>(2 + 6 * (k - 1));
    PutInt16(b, at, def.detail[k].detailCount);
    PutInt16(b, at + 2, def.detail[k].highestRecord);
    PutInt16(b, at + 4, def.detail[k].freeHead);
  }
  return b;
}

void DecodeCounters(std::string_view bytes, DatabaseDefinition& def) {
  // A counter cut in half is skipped: 9 bytes set masterCount and file 1's three counters, nothing
  // more.
  auto get = [&](size_t at, int16_t& v) {
    if (at + 2 <= bytes.size()) v = GetInt16(bytes, at);
  };
  get(0, def.masterCount);
  for (int k = 1; k <= kSampleDetailFiles; ++k) {
    const size_t at = static_cast<size_t>(2 + 6 * (k - 1));
    get(at, def.detail[k].detailCount);
    get(at + 2, def.detail[k].highestRecord);
    get(at + 4, def.detail[k].freeHead);
  }
}

DatabaseValues PlaceRecordsInput(MemoryDos& dos, std::string_view input) {
  const auto parts = SplitFiles(input, 2 + kSampleDetailFiles);
  DatabaseValues db = EmptySampleDatabase();
  // Starting from the full sample leaves its real counters in force when the input has no counter
  // part.
  db.definition = DecodeDefinition(SampleFiles().at("DEF"));
  if (parts[0]) DecodeCounters(*parts[0], db.definition);
  dos.SetFile(SampleFile("DEF"), EncodeDefinition(db.definition));
  dos.SetFile(SampleFile("INX"), SampleFiles().at("INX"));
  PlaceFile(dos, SampleFile("DA0"), parts[1]);
  for (int k = 1; k <= kSampleDetailFiles; ++k) {
    // Part 0 is the counters and part 1 the master, so detail file k is part 1 + k.
    PlaceFile(dos, SampleFile(DetailExtension(k)), parts[static_cast<size_t>(1 + k)]);
  }
  return db;
}

}  // namespace vko::fuzz
