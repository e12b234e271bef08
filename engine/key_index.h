// The key index (".INX"): a balanced multiway tree of fixed-size nodes.
//
// Records of 16 x KL + 66 bytes, numbered from 1. Record 1 is the header:
// byte 0 = KL, bytes 1..KL-1 blanks, then lastNode and rootNode as 16-bit
// integers. Records 2..lastNode are nodes of 16 slots, slot i at (KL+4) x i:
// KL key bytes, the master record number (0 = deleted key) and the child
// holding the keys before key i; child 16 (after key 15) closes the node.
// Empty slots hold the high-value key (KL bytes of 255), 0, 0, except that
// the first empty slot of an inner node carries the child after the last key.
// Keys sort under the comparison form, may repeat, and are deleted lazily;
// nodes are only added at lastNode + 1 and never freed.
//
// A node number outside 2..lastNode or beyond the file's end, a path deeper
// than 20 levels, a key length of 0, or a walk that reads far more nodes than
// the tree holds (nodes with several parents) is a damaged index: run-time
// error 72.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/engine_state.h"
#include "platform/dos.h"
#include "platform/record_cache.h"

namespace vko {

inline constexpr int IndexRecordLength(int keyLength) { return 16 * keyLength + 66; }

// Compares the first `length` bytes of `a` and `b` (a shorter one is cut no
// further) in comparison form mode 2, byte by byte as unsigned values.
int CompareKeys(std::string_view a, std::string_view b, int length);

// Reads KL from byte 0 of the header, then the header itself. When
// `expectedKeyLength` is above 0 a different KL is a damaged index. The
// nodes are read through a record cache; `writes` says when node writes
// reach the file (record_cache.h). Deferred to the close both for a
// database's own index (which counts only after its close update; recovery
// rebuilds it otherwise) and for a work file that takes its place only once
// complete; at once where each write must reach the file as made.
void OpenIndex(IndexCursor& c, Dos& dos, const std::string& name, int expectedKeyLength = 0,
               WriteBack writes = WriteBack::AtOnce);
// Writes KL, lastNode and rootNode into slot 0 of the buffer as it stands,
// writes it as record 1 and closes the file; when no node was written since
// the open, it only closes the file.
void CloseIndex(IndexCursor& c);
// Closes the file without writing anything.
void ReleaseIndex(IndexCursor& c);

// Searches for searchKey cut to compareLength; the leftmost live equal key
// wins. Leaves found, atEnd, the cursor and (when found, or on the next key
// after an unsuccessful search) masterRecord.
void FindKey(IndexCursor& c, int16_t& masterRecord);
// True when the last FindKey was for searchKey cut to compareLength as they
// stand and no node was written since: searching again would change nothing.
bool SearchStillHolds(const IndexCursor& c);
// Moves to the next live key in order.
void NextKey(IndexCursor& c, int16_t& masterRecord);
// Inserts searchKey with masterRecord where the last search ended. Raises
// run-time error 61 before writing anything when the nodes a split might
// need could take lastNode beyond 32767 (IndexHasRoom).
void InsertKey(IndexCursor& c, int16_t masterRecord);
bool IndexHasRoom(const IndexCursor& c);
// Deletes the key at the cursor.
void DeleteKey(IndexCursor& c);
// Finds searchKey's entry pointing to masterCount and points it to
// masterRecord (which it leaves unchanged).
void RepointKey(IndexCursor& c, int16_t masterCount, int16_t& masterRecord);

// The module-level searches without the master flush: FindByKey pads the
// typed key with blanks to `keyWidth` and, when wildcardAllowed, compares
// only what precedes a "*"; FirstKey lands on the first live key, or reports
// atEnd at once when `masterCount` is 0.
void FindByKey(IndexCursor& c, int keyWidth, int16_t& masterRecord);
void FirstKey(IndexCursor& c, int masterCount, int16_t& masterRecord);

// Slot access in the index buffer (tests and the integrity checker).
std::string_view NodeKey(const IndexCursor& c, int slot);
int16_t NodeRecord(const IndexCursor& c, int slot);
int16_t NodeChild(const IndexCursor& c, int slot);  // slot 0..16

}  // namespace vko
