#include "engine/key_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "engine/create_index.h"
#include "engine/definition.h"
#include "platform/compare_form.h"
#include "platform/error_places.h"
#include "platform/record_cache.h"
#include "platform/run_time_error.h"
#include "values/value_codec.h"

namespace vko {
namespace {

const uint8_t* const kForm2 = CompareFormTable(2);

// The first place in [from, end) where x and y differ, or `end`. Eight
// bytes are compared at a time; the lowest differing byte of a word is the
// first in memory on a little-endian machine, the highest on a big-endian one.
[[gnu::always_inline]] inline size_t FirstDifference(const uint8_t* x, const uint8_t* y,
                                                     size_t from, size_t end) {
  size_t i = from;
  for (; i + 8 <= end; i += 8) {
    uint64_t u, v;
    std::memcpy(&u, x + i, 8);
    std::memcpy(&v, y + i, 8);
    if (const uint64_t d = u ^ v; d != 0) {
      const int bit =
          std::endian::native == std::endian::little ? std::countr_zero(d) : std::countl_zero(d);
      return i + static_cast<size_t>(bit / 8);
    }
  }
  for (; i < end; ++i) {
    if (x[i] != y[i]) return i;
  }
  return end;
}

// The comparison of the first `la` bytes of x with the first `lb` of y.
// Only bytes that differ need their comparison form: equal bytes have equal
// forms, and a pair of bytes whose forms are equal (a letter and its other
// case) lets the search for a difference go on behind it.
[[gnu::always_inline]] inline int CompareBytes(const uint8_t* x, size_t la, const uint8_t* y,
                                               size_t lb) {
  const size_t common = std::min(la, lb);
  for (size_t i = FirstDifference(x, y, 0, common); i < common;
       i = FirstDifference(x, y, i + 1, common)) {
    const uint8_t fx = kForm2[x[i]];
    const uint8_t fy = kForm2[y[i]];
    if (fx != fy) return fx < fy ? -1 : 1;
  }
  if (la == lb) return 0;
  return la < lb ? -1 : 1;
}

// CompareKeys, inlined into the searches of this file.
[[gnu::always_inline]] inline int Compare(std::string_view a, std::string_view b, int length) {
  const size_t n = static_cast<size_t>(std::max(length, 0));
  return CompareBytes(reinterpret_cast<const uint8_t*>(a.data()), std::min(n, a.size()),
                      reinterpret_cast<const uint8_t*>(b.data()), std::min(n, b.size()));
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
  return c.cursorNode >= 2 &&
         c.buffer.size() == static_cast<size_t>(IndexRecordLength(c.keyLength));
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

// Every byte of `key` is 255, tested a word at a time.
bool AllHigh(std::string_view key) {
  const size_t n = key.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, key.data() + i, 8);
    if (word != ~uint64_t{0}) return false;
  }
  for (; i < n; ++i) {
    if (static_cast<uint8_t>(key[i]) != 0xFF) return false;
  }
  return true;
}

// key == c.highValue (KL bytes of 255).
bool IsHighValue(const IndexCursor& c, std::string_view key) {
  return key.size() == c.highValue.size() && AllHigh(key);
}

// The child and record fields of the node in the buffer, read without the
// bounds checks of NodeChild and NodeRecord: a node read always fills the
// buffer to the record length, which holds child 0..16 and record 0..15.
int16_t ChildAt(const IndexCursor& c, int slot) {
  return LoadInt16(c.buffer.data() + ChildOffset(c, slot));
}
int16_t RecordAt(const IndexCursor& c, int slot) {
  return LoadInt16(c.buffer.data() + RecordOffset(c, slot));
}

int RecordLength(const IndexCursor& c) { return IndexRecordLength(c.keyLength); }

// The checks of ReadNode that fail only on a damaged index, out of the way
// of the reads of a sound one.
[[gnu::cold, gnu::noinline]] void CheckNodeNumber(IndexCursor& c, int node) {
  if (node < 2 || node > c.lastNode) {
    Damaged(c, kPlaceNodeRange,
            "node " + std::to_string(node) + " outside 2.." + std::to_string(c.lastNode));
  }
  c.fileNodes = c.file->Size() / RecordLength(c);
  if (node > c.fileNodes) {
    Damaged(c, kPlaceNodeBeyondEnd,
            "node " + std::to_string(node) + " lies beyond the end of the file");
  }
}

[[gnu::cold, gnu::noinline, noreturn]] void LongWalk(IndexCursor& c) {
  Damaged(c, kPlaceLongWalk, "a walk reads nodes over and over (nodes with several parents)");
}

void ReadNode(IndexCursor& c, int node) {
  if (node < 2 || node > c.lastNode || node > c.fileNodes) [[unlikely]] {
    CheckNodeNumber(c, node);
  }
  // Nodes shared by several parents (no cycle, so the depth limit does not
  // stop it) would make a walk re-read them over and over: far more reads
  // than a sound tree of lastNode nodes can cause are a damaged index.
  if (++c.walkReads > 18 * int64_t{c.lastNode} + 64) [[unlikely]]
    LongWalk(c);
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
  const int child = ChildAt(c, c.cursorSlot);
  c.cursorSlot = 0;
  ReadNode(c, child);
}

void Ascend(IndexCursor& c) {
  const IndexPathEntry up = c.path[c.depth];
  c.depth -= 1;
  c.cursorSlot = up.slot;
  ReadNode(c, up.node);
}

constexpr size_t kMaxKeyLength = 255;

// A key, its master record and the children on either side of it, on its way
// into a node.
struct Entry {
  std::array<char, kMaxKeyLength> bytes;  // keyLength of them used
  size_t length = 0;
  int16_t record = 0;
  int16_t left = 0;
  int16_t right = 0;

  std::string_view key() const { return {bytes.data(), length}; }
  // `text` cut or blank-padded to `keyLength` bytes, as the node stores it.
  void SetKey(std::string_view text, size_t keyLength) {
    const size_t count = std::min(text.size(), keyLength);
    std::memcpy(bytes.data(), text.data(), count);
    if (count < keyLength) std::memset(bytes.data() + count, ' ', keyLength - count);
    length = keyLength;
  }
};

// A node spread out to the 17 slots and 18 children of an insertion, in
// the node's own layout: slot i (0..16) at (KL + 4) x i holds key i, its
// record and child i (the child before key i); child 17 follows slot 16. A
// node's record is slots 0..15 and then child 16, so slots 0..15 move
// between the two in one copy.
class WideNode {
 public:
  explicit WideNode(const IndexCursor& c)
      : keyLength_(static_cast<size_t>(c.keyLength)), slot_(keyLength_ + 4) {}

  char* Key(int i) { return bytes_.data() + slot_ * static_cast<size_t>(i); }
  const char* Key(int i) const { return bytes_.data() + slot_ * static_cast<size_t>(i); }
  std::string_view KeyView(int i) const { return {Key(i), keyLength_}; }
  char* Record(int i) { return Key(i) + keyLength_; }
  char* Child(int i) { return i == 17 ? Key(17) : Key(i) + keyLength_ + 2; }

  // The node in `node`, with a blank 17th key and children 16 and 17 of 0.
  void Spread(const std::string& node) {
    std::memcpy(bytes_.data(), node.data(), 16 * slot_);
    std::memset(Key(16), ' ', keyLength_);
    StoreInt16(Record(16), 0);
    std::memcpy(Child(16), node.data() + 16 * slot_, 2);
    StoreInt16(Child(17), 0);
  }
  // Every key the high value, every record and child 0.
  void Empty() {
    for (int i = 0; i < 17; ++i) {
      std::memset(Key(i), '\xFF', keyLength_);
      StoreInt16(Record(i), 0);
      StoreInt16(Child(i), 0);
    }
    StoreInt16(Child(17), 0);
  }
  // Slots 0..15 and child 16 into `node`.
  void Gather(std::string& node) {
    std::memcpy(node.data(), bytes_.data(), 16 * slot_);
    std::memcpy(node.data() + 16 * slot_, Child(16), 2);
  }

  // Puts `e` before the first key not below it (the 17th place when every
  // key is below it); true when a real key now fills the 17th place (the
  // node overflowed).
  bool Insert(const Entry& e) {
    const int length = static_cast<int>(keyLength_);
    int p = 16;
    for (int i = 0; i < 16; ++i) {
      if (Compare(KeyView(i), e.key(), length) >= 0) {
        p = i;
        break;
      }
    }
    if (p < 16) {
      std::memcpy(Child(17), Child(16), 2);
      std::memmove(Key(p + 1), Key(p), slot_ * static_cast<size_t>(16 - p));
    }
    std::memcpy(Key(p), e.bytes.data(), keyLength_);
    StoreInt16(Record(p), e.record);
    StoreInt16(Child(p), e.left);
    StoreInt16(Child(p + 1), e.right);
    return !AllHigh(KeyView(16));
  }

  // One half of a split into `node`: slots first..first + 7 become slots
  // 0..7 and `child` child 8; the slots after them are free.
  void Half(std::string& node, int first, int child) {
    std::memcpy(node.data(), Key(first), 8 * slot_);
    std::memset(node.data() + 8 * slot_, '\xFF', 8 * slot_);
    for (int i = 8; i < 16; ++i) {
      char* at = node.data() + slot_ * static_cast<size_t>(i) + keyLength_;
      std::memset(at, 0, 4);  // record and child
    }
    std::memcpy(node.data() + slot_ * 8 + keyLength_ + 2, Child(child), 2);
    StoreInt16(node.data() + 16 * slot_, 0);
  }

 private:
  size_t keyLength_;
  size_t slot_;
  std::array<char, 17 * (kMaxKeyLength + 4) + 2> bytes_;
};

// Puts `e` into the node in the buffer when the node has room (its slot 15
// is free): the slots from e's place on move up by one, leaving the bytes
// WideNode::Insert and Gather leave, without spreading the node out.
// False, with the buffer unchanged, when the node is full.
bool InsertInPlace(IndexCursor& c, const Entry& e) {
  if (!IsHighValue(c, NodeKey(c, 15))) return false;
  // The first slot whose key is not below e's, found by halving: the keys
  // of a node are in order, and a free slot holds the high value, which no
  // key exceeds, so slot 15 ends the search at the latest.
  const auto* node = reinterpret_cast<const uint8_t*>(c.buffer.data());
  const auto* key = reinterpret_cast<const uint8_t*>(e.bytes.data());
  const auto length = static_cast<size_t>(c.keyLength);
  int p = 0, high = 15;
  while (p < high) {
    const int mid = (p + high) / 2;
    if (CompareBytes(node + SlotOffset(c, mid), length, key, length) >= 0) {
      high = mid;
    } else {
      p = mid + 1;
    }
  }
  const int16_t lastChild = NodeChild(c, 15);
  char* slots = c.buffer.data();
  std::memmove(slots + SlotOffset(c, p + 1), slots + SlotOffset(c, p),
               SlotOffset(c, 15) - SlotOffset(c, p));
  StoreInt16(slots + ChildOffset(c, 16), lastChild);
  std::memcpy(slots + SlotOffset(c, p), e.bytes.data(), e.length);
  StoreInt16(slots + RecordOffset(c, p), e.record);
  StoreInt16(slots + ChildOffset(c, p), e.left);
  StoreInt16(slots + ChildOffset(c, p + 1), e.right);
  return true;
}

}  // namespace

int CompareKeys(std::string_view a, std::string_view b, int length) {
  return Compare(a, b, length);
}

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
  c.writesAtOpen = c.nodeWrites;
  std::unique_ptr<RecordFile> file;
  if (expectedKeyLength > 0) {
    // The key length the definition gives is nearly always the file's: the
    // file is opened once, with the node length of that key length, and
    // its first byte checked there.
    file =
        CacheRecords(dos.OpenExistingRecords(name, IndexRecordLength(expectedKeyLength)), writes);
    file->Read(1, c.buffer);
    if (static_cast<uint8_t>(c.buffer[0]) == expectedKeyLength) {
      c.keyLength = expectedKeyLength;
    } else {
      file.reset();
    }
  }
  if (!file) {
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
      Damaged(c, kPlaceKeyLengthField,
              "key length " + std::to_string(c.keyLength) + " differs from the key field's width " +
                  std::to_string(expectedKeyLength));
    }
    file = CacheRecords(dos.OpenExistingRecords(name, RecordLength(c)), writes);
  }
  c.file = std::move(file);
  c.file->Read(1, c.buffer);
  c.highValue.assign(static_cast<size_t>(c.keyLength), '\xFF');
  c.rootNode = NodeChild(c, 0);
  c.lastNode = NodeRecord(c, 0);
  c.fileNodes = c.file->Size() / RecordLength(c);
  if (c.lastNode < 2 || c.lastNode > c.fileNodes || c.rootNode < 2 || c.rootNode > c.lastNode) {
    Damaged(c, kPlaceHeader,
            "root node " + std::to_string(c.rootNode) + ", last node " +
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
  // Damaged, or opened by a session that wrote no node: the file stays as it
  // was found (the header among it), with nothing to flush.
  if (c.damaged || c.nodeWrites == c.writesAtOpen) {
    ReleaseIndex(c);
    return;
  }
  c.buffer.resize(static_cast<size_t>(RecordLength(c)), '\0');
  c.buffer.replace(
      0, static_cast<size_t>(c.keyLength),
      PadText(std::string(1, static_cast<char>(c.keyLength)), static_cast<size_t>(c.keyLength)));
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

// The search key's side of the comparisons of one search: the lengths
// Compare would work out at each call, worked out once, as neither the key
// nor the compared length changes during a search. A node in the buffer
// always has its full length.
class SearchKey {
 public:
  explicit SearchKey(const IndexCursor& c)
      : bytes_(reinterpret_cast<const uint8_t*>(c.searchKey.data())),
        length_(std::min(Length(c), c.searchKey.size())),
        nodeLength_(std::min(Length(c), static_cast<size_t>(c.keyLength))),
        slotBytes_(static_cast<size_t>(c.keyLength) + 4) {}

  int Against(const IndexCursor& c, int slot) const {
    const auto* node = reinterpret_cast<const uint8_t*>(c.buffer.data());
    return CompareBytes(bytes_, length_, node + slotBytes_ * static_cast<size_t>(slot),
                        nodeLength_);
  }

 private:
  static size_t Length(const IndexCursor& c) {
    return static_cast<size_t>(std::max(c.compareLength, 0));
  }

  const uint8_t* bytes_;
  size_t length_;
  size_t nodeLength_;
  size_t slotBytes_;
};

void Search(IndexCursor& c, int16_t& masterRecord) {
  enum Step { Scan, Next, Child, Descent, Leaf };
  const SearchKey key(c);
  c.walkReads = 0;
  c.depth = 0;
  c.atEnd = false;
  c.matchDepth = 0;
  ReadNode(c, c.rootNode);
  c.cursorSlot = 0;
  Step step = Scan;
  bool entered = true;  // a node was entered: the insertion point moves to it
  int cmp = 0;          // the search key against the key at the cursor
  for (;;) {
    switch (step) {
      case Scan: {
        if (entered) {
          c.savedNode = c.cursorNode;
          c.savedDepth = c.depth;
          // Only the levels above the cursor count: deeper entries are left
          // from earlier walks and are written before they are read again.
          // A search enters the root and then one level deeper at a time,
          // and the levels above stay as the last entry saved them, so only
          // this level is new.
          c.savedPath[c.depth] = c.path[c.depth];
          entered = false;
          // The slots before the first key not below the search key would
          // each step on to the next: the keys of a node are in order, so
          // that slot is found by halving. Its comparison is the one made
          // when the upper end last moved to it.
          int low = 0, high = 16, atHigh = 0;
          while (low < high) {
            const int mid = (low + high) / 2;
            const int r = key.Against(c, mid);
            if (r > 0) {
              low = mid + 1;
            } else {
              high = mid;
              atHigh = r;
            }
          }
          c.cursorSlot = low;
          if (low == 16) {
            step = Child;
            break;
          }
          cmp = atHigh;
        } else {
          cmp = key.Against(c, c.cursorSlot);
        }
        if (cmp < 0) {
          step = Child;
        } else if (cmp > 0) {
          step = Next;
        } else if (ChildAt(c, c.cursorSlot) != 0) {
          step = Descent;
        } else if (RecordAt(c, c.cursorSlot) != 0) {
          c.found = true;
          masterRecord = RecordAt(c, c.cursorSlot);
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
      case Child: step = ChildAt(c, c.cursorSlot) == 0 ? Leaf : Descent; break;
      case Descent:
        // Below slot 16, cmp is the comparison with the key at the cursor:
        // a descent follows the scan of that very slot.
        if (c.cursorSlot != 16 && cmp == 0 && RecordAt(c, c.cursorSlot) != 0) {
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
          masterRecord = RecordAt(c, c.cursorSlot);
          return;
        }
        c.boundCheck = true;
        NextKey(c, masterRecord);
        c.boundCheck = false;
        c.found = !c.atEnd && key.Against(c, c.cursorSlot) == 0;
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
        while (ChildAt(c, c.cursorSlot) != 0) Descend(c);
        step = Check;
        break;
      case Check:
        if (c.cursorSlot == 16 || IsHighValue(c, NodeKey(c, c.cursorSlot))) {
          step = EndOfNode;
          break;
        }
        if (c.boundCheck && Compare(c.searchKey, NodeKey(c, c.cursorSlot), c.compareLength) < 0) {
          c.atEnd = true;
          return;
        }
        if (RecordAt(c, c.cursorSlot) == 0) {
          step = Advance;
          break;
        }
        c.atEnd = false;
        masterRecord = RecordAt(c, c.cursorSlot);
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
  // The levels below the saved depth are written by a descent before any
  // walk reads them.
  for (int level = 0; level <= c.savedDepth; ++level) c.path[level] = c.savedPath[level];
  // The search usually ends on the node it inserts into, which the buffer
  // then holds as the file does.
  if (c.cursorNode != c.savedNode) ReadNode(c, c.savedNode);
  const auto keyLength = static_cast<size_t>(c.keyLength);
  Entry e;
  e.SetKey(c.searchKey, keyLength);
  e.record = masterRecord;
  Entry middle;
  WideNode n(c);
  int target = c.cursorNode;
  for (;;) {
    if (InsertInPlace(c, e)) {
      WriteNode(c, target);
      return;
    }
    n.Spread(c.buffer);
    if (!n.Insert(e)) {
      n.Gather(c.buffer);
      WriteNode(c, target);
      return;
    }
    // Split 8 / 1 / 8: slot 8 moves up between the target and a new node.
    std::memcpy(middle.bytes.data(), n.Key(8), keyLength);
    middle.length = keyLength;
    middle.record = LoadInt16(n.Record(8));
    middle.left = static_cast<int16_t>(target);
    middle.right = static_cast<int16_t>(c.lastNode + 1);
    n.Half(c.buffer, 0, 8);
    WriteNode(c, target);

    n.Half(c.buffer, 9, 17);
    c.lastNode += 1;
    WriteNode(c, c.lastNode);

    if (c.depth == 0) {
      c.lastNode += 1;
      target = c.lastNode;
      c.rootNode = c.lastNode;
      n.Empty();
      n.Insert(middle);
      n.Gather(c.buffer);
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
