// The engine's working state, private to the engine: one EngineState per
// module program, from OpenDatabase to CloseDatabase, with the key index
// cursor inside it. Callers see it through the engine's calls.
//
// Record numbers are 16-bit and count from 1; a link value below 1 means
// "no such record". Results of chain operations are left in `status`, of
// index operations in the cursor's `found` and `atEnd`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/cursors.h"
#include "platform/dos.h"

namespace vko {

inline constexpr int kIndexLevels = 20;

// Finds and lists read the master file in key order, all over the file: its
// record cache holds the whole master file of 32767 records of up to 64
// bytes.
inline constexpr size_t kMasterCacheBytes = size_t{2} << 20;

struct IndexPathEntry {
  int16_t node = 0;
  int slot = 0;
};

struct IndexCursor {
  // False in the engine without the key index: opening, closing, searching,
  // walking and inserting then do nothing and the index file is not touched.
  bool enabled = true;

  int keyLength = 0;
  int16_t rootNode = 0;
  int16_t lastNode = 0;
  std::string highValue;

  int16_t cursorNode = 0;
  int cursorSlot = 0;
  int depth = 0;
  std::array<IndexPathEntry, kIndexLevels + 1> path{};  // levels 1..20

  int16_t savedNode = 0;
  int savedDepth = 0;
  std::array<IndexPathEntry, kIndexLevels + 1> savedPath{};
  // The last search that ran to its end, and the node writes made before it:
  // the same search again with no node written since would end the same way.
  uint64_t nodeWrites = 0;
  uint64_t writesAtOpen = 0;  // nodeWrites when the index was opened
  uint64_t searchedAtWrites = 0;
  std::string searchedKey;
  int searchedLength = -1;  // -1: no search since the open
  int matchDepth = 0;

  std::string searchKey;
  int compareLength = 0;
  bool wildcardAllowed = false;
  bool found = false;
  bool atEnd = false;
  bool boundCheck = false;

  // Set when damage was found: CloseIndex then writes nothing.
  bool damaged = false;
  // The DOS name of the index file, named when damage is raised.
  std::string fileName;
  // Nodes read since the last search began; a walk of a sound tree reads
  // each node at most once on the way down and once from each child.
  int64_t walkReads = 0;

  std::unique_ptr<RecordFile> file;
  std::string buffer;     // the record of cursorNode
  int64_t fileNodes = 0;  // records known to lie within the file
};

struct EngineState {
  int16_t masterRecord = 0;
  bool masterDirty = false;
  int16_t dirtyRecord = 0;
  int detailFile = 0;
  int16_t detailRecord = -1;
  int16_t previousRecord = -1;
  int16_t nextRecord = -1;
  int status = StatusOk;
  std::string chainValue;
  int requestedFile = 0;
  int firstOfFile = 0;
  int lastOfFile = 0;

  IndexCursor index;

  std::string masterBuffer;
  std::string detailBuffer;
};

}  // namespace vko
