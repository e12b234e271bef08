// Fuzz target: the key index. The input is the index file of SHOP (the
// sample database, whose other files are sound). The index is walked from
// the first key to the end, searched for every key of SHOP, for prefixes
// and for keys it cannot hold, first through the engine and then on its own
// cursor with whatever key length its header gives, where a key is then
// inserted and deleted and the result walked again.
#include <cstdlib>

#include "engine/definition.h"
#include "engine/engine.h"
#include "engine/key_index.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/sample_database.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"

using namespace vko;

namespace {

const std::vector<std::string>& SearchKeys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k;
    for (int n = 1; n <= fuzz::kSampleEntries + 1; ++n)
      k.push_back("K" + std::to_string(1000 + n * 10));
    for (const char* extra : {"", "K1*", "*", "K1055", "ZZZZZZ", "\xff\xff\xff\xff\xff\xff"}) {
      k.emplace_back(extra);
    }
    return k;
  }();
  return keys;
}

// A walk returns each live key once; a sound tree of n nodes holds at most
// 16 keys a node (the walk limit of key_index.h bounds the visits).
int64_t KeyLimit(int64_t nodes) { return 16 * (18 * nodes + 64); }
int64_t KeyLimit(const IndexCursor& c) { return KeyLimit(int64_t{c.lastNode}); }

// The engine walks no node beyond the end of its index file of `bytes`.
void WalkEngine(Engine& e, size_t bytes) {
  const int64_t nodes =
      static_cast<int64_t>(bytes) / IndexRecordLength(e.definition().fields[1].width) + 1;
  e.FirstKey();
  for (int64_t steps = 0; !e.keyPosition().atEnd; ++steps) {
    if (steps > KeyLimit(nodes)) std::abort();
    try {
      e.ReadMaster(e.masterRecord());
    } catch (const RunTimeError&) {
    }
    e.NextKey();
  }
}

void WalkCursor(IndexCursor& c) {
  int16_t record = 0;
  FirstKey(c, 1, record);
  for (int64_t steps = 0; !c.atEnd; ++steps) {
    if (steps > KeyLimit(c)) std::abort();
    NextKey(c, record);
  }
}

void Search(IndexCursor& c, const std::string& key, bool wildcard, int width) {
  c.searchKey = key;
  c.wildcardAllowed = wildcard;
  int16_t record = 0;
  FindByKey(c, width, record);
  for (int i = 0; i < 3 && !c.atEnd; ++i) NextKey(c, record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& sample = fuzz::SampleFiles();
  MemoryDos dos;
  for (const auto& [ext, bytes] : sample) dos.SetFile(fuzz::SampleFile(ext), bytes);
  dos.SetFile(fuzz::SampleFile(kIndexExtension), std::string(fuzz::InputView(data, size)));
  DatabaseValues db = fuzz::EmptySampleDatabase();
  db.definition = DecodeDefinition(sample.at("DEF"));

  {
    Engine e(dos, db);
    try {
      if (e.OpenDatabase() == OpenStatus::Opened) {
        WalkEngine(e, size);
        for (const std::string& key : SearchKeys()) {
          if (!e.FindByKey(key, true).atEnd) e.NextKey();
        }
        e.CloseDatabase();
      }
    } catch (const RunTimeError&) {
    }
  }

  const std::string name = fuzz::SampleFile(kIndexExtension);
  IndexCursor c;
  try {
    OpenIndex(c, dos, name);
    WalkCursor(c);
    for (const std::string& key : SearchKeys()) Search(c, key, true, c.keyLength);
    c.searchKey = "K1055";
    c.compareLength = c.keyLength;
    int16_t record = 0;
    FindKey(c, record);
    if (IndexHasRoom(c)) InsertKey(c, 7);
    c.searchKey = SearchKeys()[3];
    FindKey(c, record);
    if (c.found) DeleteKey(c);
    CloseIndex(c);
    OpenIndex(c, dos, name);
    WalkCursor(c);
    ReleaseIndex(c);
  } catch (const RunTimeError&) {
    ReleaseIndex(c);
  }
  return 0;
}
