#include "engine/key_index.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "values/value_codec.h"
#include "engine/create_index.h"
#include "engine/definition.h"
#include "platform/compare_form.h"
#include "platform/record_cache.h"
#include "platform/run_time_error.h"
#include "platform/error_places.h"

namespace vko {
namespace {

const uint8_t* const kForm2 = CompareFormTable(2);

// CompareKeys, inlined into the searches of this file.
[[gnu::always_inline]] inline int Compare(std::string_view a, std::string_view b, int length) {
  const size_t n = static_cast<size_t>(std::max(length, 0));
  const size_t la = std::min(n, a.size());
  const size_t lb = std::min(n, b.size());
  const size_t common = std::min(la, lb);
  const auto* x = reinterpret_cast<const uint8_t*>(a.data());
  const auto* y = reinterpret_cast<const uint8_t*>(b.data());
  for (size_t i = 0; i < common; ++i) {
    if (x[i] == y[i]) continue;  // equal bytes have equal forms
    const uint8_t fx = kForm2[x[i]];
    const uint8_t fy = kForm2[y[i]];
    if (fx != fy) return fx < fy ? -1 : 1;
  }
  if (la == lb) return 0;
  return la < lb ? -1 : 1;
}



// Places of the index's run-time errors.
constexpr int kPlaceNodeRange = place::kIndexNodeRange;
constexpr int kPlaceNodeBeyondEnd = place::kIndexNodeBeyondEnd;
constexpr int kPlaceKeyLengthZero = place::kIndexKeyLengthZero;
constexpr int kPlaceKeyLengthField = place::kIndexKeyLengthField;
constexpr int kPlaceHeader = place::kIndexHeader;
constexpr int kPlaceTooDeep = place::kIndexTooDeep;
constexpr int kPlaceIndexFull = place::kIndexFull;
constexpr int kPlaceNotOpen = place::kIndexNotOpen;
constexpr int kPlaceNoPosition = place::kIndexNoPosition;
constexpr int kPlaceLongWalk = place::kIndexLongWalk;

// Every operation on the nodes needs the open file; a call after the close
// (an exit path, a misuse) is a run-time error, never a read through nothing.
void RequireOpen(const IndexCursor& c) {
  if (!c.file) Raise(kBadFileNumber, kPlaceNotOpen, "the key index is not open");
}

// The cursor is on a node once a search has run since the index was opened.
bool HasPosition(const IndexCursor& c) {
  return c.cursorNode >= 2 && c.buffer.size() == static_cast<size_t>(IndexRecordLength(c.keyLength));
}

[[noreturn]] void Damaged(IndexCursor& c, int place, const std::string& detail) {
  c.damaged = true;
  RaiseDamaged(place, c.fileName, "key index damaged: " + detail);
}

size_t SlotOffset(const IndexCursor& c, int slot) {
  return static_cast<size_t>((c.keyLength + 4) * slot);
}
size_t RecordOffset(const IndexCursor& c, int slot) {
  return SlotOffset(c, slot) + static_cast<size_t>(c.keyLength);
}
size_t ChildOffset(const IndexCursor& c, int slot) {
  // Child 16 sits right after slot 15, where slot 16's key would begin.
  return slot == 16 ? SlotOffset(c, 16) : RecordOffset(c, slot) + 2;
}

void SetRecord(IndexCursor& c, int slot, int16_t record) {
  PutInt16(c.buffer, RecordOffset(c, slot), record);
}

bool IsHighValue(const IndexCursor& c, std::string_view key) { return key == c.highValue; }

int RecordLength(const IndexCursor& c) { return IndexRecordLength(c.keyLength); }

void ReadNode(IndexCursor& c, int node) {
  if (node < 2 || node > c.lastNode) {
    Damaged(c, kPlaceNodeRange, "node " + std::to_string(node) + " outside 2.." +
              std::to_string(c.lastNode));
  }
  if (node > c.fileNodes) {
    c.fileNodes = c.file->Size() / RecordLength(c);
    if (node > c.fileNodes) {
      Damaged(c, kPlaceNodeBeyondEnd, "node " + std::to_string(node) + " lies beyond the end of the file");
    }
  }
  // Nodes shared by several parents (no cycle, so the depth limit does not
  // stop it) would make a walk re-read them over and over: far more reads
  // than a sound tree of lastNode nodes can cause are a damaged index.
  if (++c.walkReads > 18 * int64_t{c.lastNode} + 64) {
    Damaged(c, kPlaceLongWalk, "a walk reads nodes over and over (nodes with several parents)");
  }
  c.cursorNode = static_cast<int16_t>(node);
  c.file->Read(node, c.buffer);
}

void WriteNode(IndexCursor& c, int node) {
  ++c.nodeWrites;
  c.file->Write(node, c.buffer);
  c.fileNodes = std::max<int64_t>(c.fileNodes, node);
}

void Descend(IndexCursor& c) {
  if (c.depth >= kIndexLevels) {
    Damaged(c, kPlaceTooDeep, "a path deeper than 20 levels (a cycle of nodes)");
  }
  c.depth += 1;
  c.path[c.depth] = {c.cursorNode, c.cursorSlot};
  const int child = NodeChild(c, c.cursorSlot);
  c.cursorSlot = 0;
  ReadNode(c, child);
}

void Ascend(IndexCursor& c) {
  const IndexPathEntry up = c.path[c.depth];
  c.depth -= 1;
  c.cursorSlot = up.slot;
  ReadNode(c, up.node);
}

// A node spread out with the 17th slot and the 18th child of an insertion.
struct WideNode {
  std::array<std::string, 17> key;
  std::array<int16_t, 17> record{};
  std::array<int16_t, 18> child{};
};

WideNode Spread(const IndexCursor& c) {
  WideNode n;
  for (int i = 0; i < 16; ++i) {
    n.key[i] = std::string(NodeKey(c, i));
    n.record[i] = NodeRecord(c, i);
    n.child[i] = NodeChild(c, i);
  }
  n.key[16] = std::string(static_cast<size_t>(c.keyLength), ' ');
  n.child[16] = NodeChild(c, 16);
  return n;
}

// Writes slots 0..15 and child 16 of `n` into the index buffer.
void Gather(IndexCursor& c, const WideNode& n) {
  for (int i = 0; i < 16; ++i) {
    c.buffer.replace(SlotOffset(c, i), static_cast<size_t>(c.keyLength), n.key[i]);
    PutInt16(c.buffer, RecordOffset(c, i), n.record[i]);
    PutInt16(c.buffer, ChildOffset(c, i), n.child[i]);
  }
  PutInt16(c.buffer, ChildOffset(c, 16), n.child[16]);
}

struct Entry {
  std::string key;
  int16_t record = 0;
  int16_t left = 0;
  int16_t right = 0;
};

// Puts `e` into its place in `n`; true when a real key was pushed into the
// 17th place (the node overflowed).
bool InsertEntry(const IndexCursor& c, WideNode& n, const Entry& e) {
  int p = 16;
  for (int i = 0; i < 16; ++i) {
    if (Compare(n.key[i], e.key, c.keyLength) >= 0) {
      p = i;
      break;
    }
  }
  if (p < 16) {
    n.child[17] = n.child[16];
    for (int i = 15; i >= p; --i) {
      n.key[i + 1] = n.key[i];
      n.record[i + 1] = n.record[i];
      n.child[i + 1] = n.child[i];
    }
  }
  n.key[p] = e.key;
  n.record[p] = e.record;
  n.child[p] = e.left;
  n.child[p + 1] = e.right;
  return !IsHighValue(c, n.key[16]);
}

// Puts `e` into the node in the buffer when the node has room (its slot 15
// is free): the slots from e's place on move up by one, leaving the bytes
// Spread, InsertEntry and Gather leave, without spreading the node out.
// False, with the buffer unchanged, when the node is full.
bool InsertInPlace(IndexCursor& c, const Entry& e) {
  if (!IsHighValue(c, NodeKey(c, 15))) return false;
  // The first slot whose key is not below e's, found by halving: the keys
  // of a node are in order, and a free slot holds the high value, which no
  // key exceeds, so slot 15 ends the search at the latest.
  int p = 0, high = 15;
  while (p < high) {
    const int mid = (p + high) / 2;
    if (Compare(NodeKey(c, mid), e.key, c.keyLength) >= 0) {
      high = mid;
    } else {
      p = mid + 1;
    }
  }
  const int16_t lastChild = NodeChild(c, 15);
  char* slots = c.buffer.data();
  std::memmove(slots + SlotOffset(c, p + 1), slots + SlotOffset(c, p),
               SlotOffset(c, 15) - SlotOffset(c, p));
  PutInt16(c.buffer, ChildOffset(c, 16), lastChild);
  c.buffer.replace(SlotOffset(c, p), static_cast<size_t>(c.keyLength), e.key);
  SetRecord(c, p, e.record);
  PutInt16(c.buffer, ChildOffset(c, p), e.left);
  PutInt16(c.buffer, ChildOffset(c, p + 1), e.right);
  return true;
}

WideNode EmptyWide(const IndexCursor& c) {
  WideNode n;
  for (int i = 0; i < 17; ++i) n.key[i] = c.highValue;
  return n;
}

}  // namespace

int CompareKeys(std::string_view a, std::string_view b, int length) { return Compare(a, b, length); }

std::string_view NodeKey(const IndexCursor& c, int slot) {
  return std::string_view(c.buffer).substr(SlotOffset(c, slot), static_cast<size_t>(c.keyLength));
}
int16_t NodeRecord(const IndexCursor& c, int slot) {
  return GetInt16(c.buffer, RecordOffset(c, slot));
}
int16_t NodeChild(const IndexCursor& c, int slot) {
  return GetInt16(c.buffer, ChildOffset(c, slot));
}

void OpenIndex(IndexCursor& c, Dos& dos, const std::string& name, int expectedKeyLength,
               WriteBack writes) {
  if (!c.enabled) return;
  c.fileName = name;
  c.searchedLength = -1;
  {
    auto first = dos.OpenExistingRecords(name, 1);
    std::string byte;
    first->Read(1, byte);
    c.keyLength = static_cast<uint8_t>(byte[0]);
  }
  if (c.keyLength == 0) {
    Damaged(c, kPlaceKeyLengthZero, "key length 0");
  }
  if (expectedKeyLength > 0 && c.keyLength != expectedKeyLength) {
    Damaged(c, kPlaceKeyLengthField, "key length " + std::to_string(c.keyLength) +
              " differs from the key field's width " + std::to_string(expectedKeyLength));
  }
  c.file = CacheRecords(dos.OpenExistingRecords(name, RecordLength(c)), writes);
  c.file->Read(1, c.buffer);
  c.highValue.assign(static_cast<size_t>(c.keyLength), '\xFF');
  c.rootNode = NodeChild(c, 0);
  c.lastNode = NodeRecord(c, 0);
  c.fileNodes = c.file->Size() / RecordLength(c);
  if (c.lastNode < 2 || c.lastNode > c.fileNodes || c.rootNode < 2 || c.rootNode > c.lastNode) {
    Damaged(c, kPlaceHeader, "root node " + std::to_string(c.rootNode) + ", last node " +
              std::to_string(c.lastNode) + ", " + std::to_string(c.fileNodes) +
              " records in the file");
  }
  c.cursorNode = 0;
  c.cursorSlot = 0;
  c.depth = 0;
  c.savedNode = 0;
}

void CloseIndex(IndexCursor& c) {
  if (!c.enabled || !c.file) return;
  if (c.damaged) {
    ReleaseIndex(c);
    return;
  }
  c.buffer.resize(static_cast<size_t>(RecordLength(c)), '\0');
  c.buffer.replace(0, static_cast<size_t>(c.keyLength),
                   PadText(std::string(1, static_cast<char>(c.keyLength)),
                          static_cast<size_t>(c.keyLength)));
  SetRecord(c, 0, c.lastNode);
  PutInt16(c.buffer, ChildOffset(c, 0), c.rootNode);
  c.file->Write(1, c.buffer);
  c.file->Flush();
  ReleaseIndex(c);
}

void ReleaseIndex(IndexCursor& c) {
  c.file.reset();
  c.cursorNode = 0;
  c.savedNode = 0;
  c.searchedLength = -1;
  c.damaged = false;
  c.highValue.clear();
}

namespace {
void Search(IndexCursor& c, int16_t& masterRecord);
}

void FindKey(IndexCursor& c, int16_t& masterRecord) {
  if (!c.enabled) return;
  RequireOpen(c);
  c.searchedLength = -1;
  Search(c, masterRecord);
  c.searchedKey = c.searchKey;
  c.searchedLength = c.compareLength;
  c.searchedAtWrites = c.nodeWrites;
}

bool SearchStillHolds(const IndexCursor& c) {
  return c.enabled && c.searchedLength >= 0 && c.searchedLength == c.compareLength &&
         c.searchedAtWrites == c.nodeWrites && c.searchedKey == c.searchKey;
}

namespace {

void Search(IndexCursor& c, int16_t& masterRecord) {
  enum Step { Scan, Next, Child, Descent, Leaf };
  c.walkReads = 0;
  c.depth = 0;
  c.atEnd = false;
  c.matchDepth = 0;
  ReadNode(c, c.rootNode);
  c.cursorSlot = 0;
  Step step = Scan;
  bool entered = true;  // a node was entered: the insertion point moves to it
  for (;;) {
    switch (step) {
      case Scan: {
        if (entered) {
          c.savedNode = c.cursorNode;
          c.savedDepth = c.depth;
          // Only the levels above the cursor count: deeper entries are left
          // from earlier walks and are written before they are read again.
          std::copy_n(c.path.begin(), c.depth + 1, c.savedPath.begin());
          entered = false;
          // The slots before the first key not below the search key would
          // each step on to the next: the keys of a node are in order, so
          // that slot is found by halving.
          int low = 0, high = 16;
          while (low < high) {
            const int mid = (low + high) / 2;
            if (Compare(c.searchKey, NodeKey(c, mid), c.compareLength) > 0) {
              low = mid + 1;
            } else {
              high = mid;
            }
          }
          c.cursorSlot = low;
          if (low == 16) {
            step = Child;
            break;
          }
        }
        const int cmp = Compare(c.searchKey, NodeKey(c, c.cursorSlot), c.compareLength);
        if (cmp < 0) {
          step = Child;
        } else if (cmp > 0) {
          step = Next;
        } else if (NodeChild(c, c.cursorSlot) != 0) {
          step = Descent;
        } else if (NodeRecord(c, c.cursorSlot) != 0) {
          c.found = true;
          masterRecord = NodeRecord(c, c.cursorSlot);
          return;
        } else {
          step = Next;
        }
        break;
      }
      case Next:
        c.cursorSlot += 1;
        step = c.cursorSlot <= 15 ? Scan : Child;
        break;
      case Child:
        step = NodeChild(c, c.cursorSlot) == 0 ? Leaf : Descent;
        break;
      case Descent:
        if (c.cursorSlot != 16 &&
            Compare(c.searchKey, NodeKey(c, c.cursorSlot), c.compareLength) == 0 &&
            NodeRecord(c, c.cursorSlot) != 0) {
          c.matchDepth = c.depth + 1;
        }
        Descend(c);
        entered = true;
        step = Scan;
        break;
      case Leaf:
        if (c.matchDepth != 0) {
          c.found = true;
          c.depth = c.matchDepth;
          Ascend(c);
          masterRecord = NodeRecord(c, c.cursorSlot);
          return;
        }
        c.boundCheck = true;
        NextKey(c, masterRecord);
        c.boundCheck = false;
        c.found = !c.atEnd &&
                  Compare(c.searchKey, NodeKey(c, c.cursorSlot), c.compareLength) == 0;
        return;
    }
  }
}

}  // namespace

void NextKey(IndexCursor& c, int16_t& masterRecord) {
  if (!c.enabled) return;
  RequireOpen(c);
  if (!HasPosition(c)) {  // no search yet: there is no next key
    c.atEnd = true;
    return;
  }
  enum Step { Advance, Check, EndOfNode };
  Step step = Advance;
  for (;;) {
    switch (step) {
      case Advance:
        // Past the last slot; also where a walk that reached the end stays
        // when it is asked for the next key again.
        if (c.cursorSlot >= 16) {
          c.cursorSlot = 17;
          step = EndOfNode;
          break;
        }
        c.cursorSlot += 1;
        while (NodeChild(c, c.cursorSlot) != 0) Descend(c);
        step = Check;
        break;
      case Check:
        if (c.cursorSlot == 16 || IsHighValue(c, NodeKey(c, c.cursorSlot))) {
          step = EndOfNode;
          break;
        }
        if (c.boundCheck &&
            Compare(c.searchKey, NodeKey(c, c.cursorSlot), c.compareLength) < 0) {
          c.atEnd = true;
          return;
        }
        if (NodeRecord(c, c.cursorSlot) == 0) {
          step = Advance;
          break;
        }
        c.atEnd = false;
        masterRecord = NodeRecord(c, c.cursorSlot);
        return;
      case EndOfNode:
        if (c.depth == 0) {
          c.atEnd = true;
          return;
        }
        Ascend(c);
        step = Check;
        break;
    }
  }
}

// Room for a split at every level of the saved path and a new root.
bool IndexHasRoom(const IndexCursor& c) {
  return !c.enabled || c.lastNode <= 32767 - 2 * (c.savedDepth + 1);
}

void InsertKey(IndexCursor& c, int16_t masterRecord) {
  if (!c.enabled) return;
  RequireOpen(c);
  if (c.savedNode < 2) Raise(kBadFileNumber, kPlaceNoPosition, "insertion without a search");
  if (!IndexHasRoom(c)) {
    Raise(kDiskFull, kPlaceIndexFull, "key index full: rebuild the index");
  }
  c.depth = c.savedDepth;
  c.path = c.savedPath;
  // The search usually ends on the node it inserts into, which the buffer
  // then holds as the file does.
  if (c.cursorNode != c.savedNode) ReadNode(c, c.savedNode);
  Entry e{PadText(c.searchKey, static_cast<size_t>(c.keyLength)), masterRecord, 0, 0};
  int target = c.cursorNode;
  for (;;) {
    if (InsertInPlace(c, e)) {
      WriteNode(c, target);
      return;
    }
    WideNode n = Spread(c);
    if (!InsertEntry(c, n, e)) {
      Gather(c, n);
      WriteNode(c, target);
      return;
    }
    // Split 8 / 1 / 8: slot 8 moves up between the target and a new node.
    Entry middle{n.key[8], n.record[8], static_cast<int16_t>(target),
                 static_cast<int16_t>(c.lastNode + 1)};
    WideNode left = n;
    left.key[8] = c.highValue;
    left.record[8] = 0;
    for (int i = 9; i < 16; ++i) {
      left.key[i] = c.highValue;
      left.record[i] = 0;
      left.child[i] = 0;
    }
    left.child[16] = 0;
    Gather(c, left);
    WriteNode(c, target);

    WideNode right = EmptyWide(c);
    for (int i = 0; i < 8; ++i) {
      right.key[i] = n.key[9 + i];
      right.record[i] = n.record[9 + i];
      right.child[i] = n.child[9 + i];
    }
    right.child[8] = n.child[17];
    c.lastNode += 1;
    Gather(c, right);
    WriteNode(c, c.lastNode);

    if (c.depth == 0) {
      c.lastNode += 1;
      target = c.lastNode;
      c.rootNode = c.lastNode;
      WideNode root = EmptyWide(c);
      InsertEntry(c, root, middle);
      Gather(c, root);
      c.cursorNode = c.lastNode;
      WriteNode(c, target);
      return;
    }
    target = c.path[c.depth].node;
    c.depth -= 1;
    ReadNode(c, target);
    e = middle;
  }
}

void DeleteKey(IndexCursor& c) {
  if (!c.enabled) return;
  RequireOpen(c);
  if (!HasPosition(c) || c.cursorSlot > 15) {
    Raise(kBadFileNumber, kPlaceNoPosition, "deletion without the cursor on a key");
  }
  bool inner = false;
  for (int i = 0; i <= 16; ++i) inner = inner || NodeChild(c, i) != 0;
  if (inner || (c.cursorSlot == 0 && IsHighValue(c, NodeKey(c, 1)))) {
    SetRecord(c, c.cursorSlot, 0);
    WriteNode(c, c.cursorNode);
    return;
  }
  const size_t from = SlotOffset(c, c.cursorSlot + 1);
  const size_t end = SlotOffset(c, 16);
  c.buffer.replace(SlotOffset(c, c.cursorSlot), end - from, c.buffer.substr(from, end - from));
  c.buffer.replace(SlotOffset(c, 15), static_cast<size_t>(c.keyLength), c.highValue);
  SetRecord(c, 15, 0);
  PutInt16(c.buffer, ChildOffset(c, 15), 0);
  PutInt16(c.buffer, ChildOffset(c, 16), 0);
  WriteNode(c, c.cursorNode);
}

void FindByKey(IndexCursor& c, int keyWidth, int16_t& masterRecord) {
  const auto width = static_cast<size_t>(keyWidth);
  if (c.searchKey.size() < width) c.searchKey.resize(width, ' ');
  c.compareLength = keyWidth;
  if (c.wildcardAllowed) {
    const size_t star = c.searchKey.find('*');
    if (star != std::string::npos) c.compareLength = static_cast<int>(star);
  }
  FindKey(c, masterRecord);
}

void FirstKey(IndexCursor& c, int masterCount, int16_t& masterRecord) {
  if (masterCount == 0) {
    c.found = false;
    c.atEnd = true;
    return;
  }
  c.compareLength = 0;
  FindKey(c, masterRecord);
  c.atEnd = !c.found;
}

void RepointKey(IndexCursor& c, int16_t masterCount, int16_t& masterRecord) {
  if (!c.enabled) return;
  RequireOpen(c);
  const int16_t newRecord = masterRecord;
  c.compareLength = c.keyLength;
  c.atEnd = false;
  FindKey(c, masterRecord);
  if (!c.found) {
    c.atEnd = true;
  } else {
    bool matched = true;
    while (masterRecord != masterCount) {
      NextKey(c, masterRecord);
      if (c.atEnd) {
        matched = false;
        break;
      }
    }
    if (matched) {
      SetRecord(c, c.cursorSlot, newRecord);
      WriteNode(c, c.cursorNode);
    }
  }
  masterRecord = newRecord;
}

}  // namespace vko
