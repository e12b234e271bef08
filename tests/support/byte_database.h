// Test database built byte by byte at the offsets of the file formats,
// without the engine's writers, so that the tests of the check, recovery and
// the index rebuild can damage any byte of it. It is built on drive B of an
// in-memory Dos; its files can be taken out and put back as a map (name
// without drive -> bytes).
//
// The database TEST: master fields KEY (C 6) and AMOUNT (2); detail file 1
// in ascending order of DATE (D) with NOTE (C 4); detail file 2 in entry
// order with TEXT (C 5). Master keys go into a one- or two-level index.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/chains.h"
#include "engine/definition.h"
#include "platform/compare_form.h"
#include "platform/memory_dos.h"

namespace vko::testing {

// The files of drive B, by name without the drive ("TEST.DEF" -> bytes).
using FileMap = std::map<std::string, std::string>;

inline FileMap FilesOf(const MemoryDos& dos) {
  FileMap files;
  for (const std::string& name : dos.AllFiles()) {
    if (name.rfind("B:", 0) == 0) files[name.substr(2)] = dos.FileBytes(name);
  }
  return files;
}

// Makes drive B hold exactly `files`.
inline void SetFiles(MemoryDos& dos, const FileMap& files) {
  for (const auto& [name, bytes] : FilesOf(dos)) {
    if (files.count(name) == 0) dos.Delete("B:" + name);
  }
  for (const auto& [name, bytes] : files) dos.SetFile("B:" + name, bytes);
}

// Changes the files of drive B through their map.
inline void EditFiles(MemoryDos& dos, const std::function<void(FileMap&)>& edit) {
  FileMap files = FilesOf(dos);
  edit(files);
  SetFiles(dos, files);
}

// Changes the bytes of one file of drive B ("TEST.DEF").
inline void EditFile(MemoryDos& dos, const std::string& name,
                     const std::function<void(std::string&)>& edit) {
  std::string bytes = dos.FileBytes("B:" + name);
  edit(bytes);
  dos.SetFile("B:" + name, std::move(bytes));
}

inline void PutI16(std::string& b, size_t at, int v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

inline int GetI16(const std::string& b, size_t at) {
  return static_cast<int16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

// Microsoft Binary Format, for exactly representable test values.
inline std::string Mbf(double v) {
  std::string b(8, '\0');
  if (v == 0) return b;
  int e = 0;
  const double m = std::frexp(std::fabs(v), &e);  // 0.5 <= m < 1
  const auto bits = static_cast<uint64_t>(std::ldexp(m, 56));
  for (int i = 0; i < 6; ++i) b[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  b[6] = static_cast<char>(((bits >> 48) & 0x7F) | (v < 0 ? 0x80 : 0));
  b[7] = static_cast<char>(e + 128);
  return b;
}

inline std::string Pad(std::string_view s, size_t n) {
  std::string out(s.substr(0, n));
  out.resize(n, ' ');
  return out;
}

struct DetailRow {
  int owner;          // master record number
  std::string value;  // first field, storage form
  std::string rest;   // further fields, storage form
};

// Record lengths of TEST: master 1 + 12 + 6 + 8 = 27; detail 1: 7 + 3 + 4 = 14
// (7 + 8 + 4 = 19 with a number first); detail 2: 7 + 5 = 12. The key length
// is 6, so index nodes are 162 bytes.
inline constexpr int kMasterLength = 27;
inline constexpr int kDetail2Length = 12;
inline constexpr int kKeyLength = 6;
inline constexpr int kNodeLength = 16 * kKeyLength + 66;

class TestDatabase {
 public:
  // Master keys in record order; the index is built over them.
  std::vector<std::string> keys;
  // Rows of each detail file in chain order per owner; record numbers are
  // given out in the order listed, so chains interleave in the file.
  std::vector<DetailRow> rows[3];
  // Records appended to each detail file as its free list, in list order.
  int freeRecords[3] = {0, 0, 0};
  char flag = '0';
  // Type of the first field of detail file 1: 'D', or a digit for a number.
  char detail1Type = 'D';

  int Detail1Length() const { return detail1Type == 'D' ? 14 : 19; }

  // The files of TEST, by name.
  FileMap Files() const {
    FileMap files;
    files["TEST.DEF"] = Definition();
    files["TEST.DA0"].clear();
    files["TEST.DA1"].clear();
    files["TEST.DA2"].clear();
    std::vector<std::string> masters;
    for (const std::string& k : keys) {
      std::string m(kMasterLength, '\0');
      m[kStatusAt] = kLiveRecord;
      for (int f = 1; f <= 2; ++f) {
        PutI16(m, ChainSlotAt(f) + kChainHead, -1);
        PutI16(m, ChainSlotAt(f) + kChainTail, -1);
        PutI16(m, ChainSlotAt(f) + kChainCount, 0);
      }
      m.replace(MasterFieldsAt(2), 6, Pad(k, 6));
      m.replace(MasterFieldsAt(2) + 6, 8, Mbf(12.5 * static_cast<double>(masters.size() + 1)));
      masters.push_back(m);
    }
    for (int f = 1; f <= 2; ++f) {
      const int length = f == 1 ? Detail1Length() : kDetail2Length;
      std::string& file = files[DatabaseFile("TEST", DetailExtension(f))];
      std::vector<int> last(keys.size() + 1, -1);
      int n = 0;
      for (const DetailRow& row : rows[f]) {
        ++n;
        std::string r(length, ' ');
        PutI16(r, kPreviousAt, last[row.owner]);
        PutI16(r, kNextAt, -1);
        PutI16(r, kOwnerAt, row.owner);
        r.replace(kDetailFieldsAt, row.value.size() + row.rest.size(), row.value + row.rest);
        file += r;
        std::string& m = masters[row.owner - 1];
        const size_t slot = ChainSlotAt(f);
        if (last[row.owner] < 1) {
          PutI16(m, slot + kChainHead, n);
        } else {
          PutI16(file, static_cast<size_t>(last[row.owner] - 1) * length + kNextAt, n);
        }
        PutI16(m, slot + kChainTail, n);
        PutI16(m, slot + kChainCount, GetI16(m, slot + kChainCount) + 1);
        last[row.owner] = n;
      }
      for (int i = 0; i < freeRecords[f]; ++i) {
        ++n;
        std::string r(length, ' ');
        r[kStatusAt] = kFreeRecord;
        PutI16(r, kPreviousAt, -1);
        PutI16(r, kNextAt, i + 1 < freeRecords[f] ? n + 1 : -1);
        PutI16(r, kOwnerAt, 1);
        file += r;
      }
    }
    std::string& master = files["TEST.DA0"];
    for (const std::string& m : masters) master += m;
    std::string gone(kMasterLength, ' ');
    gone[kStatusAt] = kFreeRecord;
    master += gone;  // a vacated slot after the last record
    files["TEST.INX"] = Index();
    return files;
  }

  // Puts the files of TEST on drive B of `dos`.
  void Build(MemoryDos& dos) const {
    for (const auto& [name, bytes] : Files()) dos.SetFile("B:" + name, bytes);
  }

  std::string Definition() const {
    std::string d(kDefReals, ' ');  // records 1-33
    d.replace(kDefName, 8, "TEST    ");
    d.replace(kDefTitle, 30, Pad("Test database", 30));
    d.replace(kDefCreatedDate, 3, std::string("\x7E\x01\x02", 3));
    d.replace(kDefChangedDate, 3, std::string("\x7E\x01\x02", 3));
    PutI16(d, kDefHeaderWord, 0);
    PutI16(d, kDefMasterCount, static_cast<int>(keys.size()));
    d[kDefFieldCount] = 5;
    d[kDefDetailFileCount] = 2;
    PutI16(d, kDefChangeCounter, 7);
    d[kDefModifiedFlag] = flag;
    PutI16(d, kDefMasterRecordLength, kMasterLength);
    d[kDefMasterFieldCount] = 2;
    d.replace(kDefPassword, 8, "KOVRA   ");
    const struct {
      int first, count, length;
      char order;
    } files[2] = {{3, 2, Detail1Length(), 'A'}, {5, 1, kDetail2Length, 'E'}};
    for (int k = 1; k <= 2; ++k) {
      const size_t at = DetailEntryAt(k);
      const int live = static_cast<int>(rows[k].size());
      d[at + kDetailFirstField] = static_cast<char>(files[k - 1].first);
      d[at + kDetailFieldCount] = static_cast<char>(files[k - 1].count);
      PutI16(d, at + kDetailRecordLength, files[k - 1].length);
      d[at + kDetailChainOrder] = files[k - 1].order;
      PutI16(d, at + kDetailReserved, 0);
      PutI16(d, at + kDetailCount, live);
      PutI16(d, at + kDetailHighestRecord, live + freeRecords[k]);
      PutI16(d, at + kDetailFreeHead, freeRecords[k] > 0 ? live + 1 : -1);
    }
    const struct {
      int file, width;
      char type;
      const char* name;
    } fields[5] = {{0, 6, 'C', "KEY"},
                   {0, 10, '2', "AMOUNT"},
                   {1, 10, detail1Type, "DATE"},
                   {1, 4, 'C', "NOTE"},
                   {2, 5, 'C', "TEXT"}};
    for (int f = 0; f < 5; ++f) {
      const size_t at = FieldEntryAt(f + 1);
      d[at + kFieldFileNumber] = static_cast<char>(fields[f].file);
      d[at + kFieldWidth] = static_cast<char>(fields[f].width);
      d[at + kFieldType] = fields[f].type;
      std::string name = fields[f].name;
      name.resize(kFieldNameLength, '.');
      d.replace(at + kFieldName, kFieldNameLength, name);
    }
    return d;
  }

  // Leaves of up to 8 keys under one root when more than 16 keys are given.
  std::string Index() const {
    std::vector<std::pair<std::string, int>> sorted;
    for (size_t i = 0; i < keys.size(); ++i)
      sorted.emplace_back(Pad(keys[i], 6), static_cast<int>(i + 1));
    const auto form = [](std::string k) {
      ApplyCompareForm(k, 2);
      return k;
    };
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const auto& a, const auto& b) { return form(a.first) < form(b.first); });
    std::vector<std::string> nodes;
    const auto emptyNode = [] {
      std::string n(kNodeLength, '\0');
      for (int i = 0; i < 16; ++i)
        n.replace(static_cast<size_t>(i) * (kKeyLength + 4), kKeyLength,
                  std::string(kKeyLength, '\xFF'));
      return n;
    };
    const auto put = [](std::string& n, int slot, const std::pair<std::string, int>& e, int child) {
      const size_t at = static_cast<size_t>(slot) * (kKeyLength + 4);
      n.replace(at, kKeyLength, e.first);
      PutI16(n, at + kKeyLength, e.second);
      PutI16(n, at + kKeyLength + 2, child);
    };
    int root = 2;
    if (sorted.size() <= 16) {
      std::string n = emptyNode();
      for (size_t i = 0; i < sorted.size(); ++i) put(n, static_cast<int>(i), sorted[i], 0);
      nodes.push_back(n);
    } else {
      // node 2 is the root; leaves follow from node 3
      std::string r = emptyNode();
      nodes.push_back(r);
      size_t i = 0;
      int slot = 0;
      while (i < sorted.size()) {
        std::string leaf = emptyNode();
        int s = 0;
        while (s < 8 && i < sorted.size()) put(leaf, s++, sorted[i++], 0);
        if (sorted.size() - i == 1) put(leaf, s++, sorted[i++], 0);  // no lone separator
        nodes.push_back(leaf);
        const int leafNode = static_cast<int>(nodes.size()) + 1;
        if (i < sorted.size()) {
          put(nodes[0], slot++, sorted[i++], leafNode);
        } else {
          PutI16(nodes[0], static_cast<size_t>(slot) * (kKeyLength + 4) + kKeyLength + 2, leafNode);
        }
      }
    }
    std::string header(kNodeLength, ' ');
    header[0] = static_cast<char>(kKeyLength);
    PutI16(header, kKeyLength, static_cast<int>(nodes.size()) + 1);
    PutI16(header, kKeyLength + 2, root);
    std::string out = header;
    for (const std::string& n : nodes) out += n;
    return out;
  }
};

inline std::string Date(int year, int month, int day) {
  return std::string{static_cast<char>(year - 1900), static_cast<char>(month),
                     static_cast<char>(day)};
}

// Three masters, chains in both files and a free record in each:
//   detail 1: record 1 (ADAMS 1990-01-05), 2 (ADAMS 1991-02-01), 3 (CLARK), 4 (ADAMS 1992), 5 free
//   detail 2: record 1 (BAKER), 2 (BAKER), 3 free, 4 free
inline TestDatabase SmallDatabase() {
  TestDatabase t;
  t.keys = {"ADAMS", "BAKER", "CLARK"};
  t.rows[1] = {{1, Date(1990, 1, 5), "ab  "},
               {1, Date(1991, 2, 1), "cd  "},
               {3, Date(1985, 7, 7), "ef  "},
               {1, Date(1992, 3, 3), "gh  "}};
  t.rows[2] = {{2, "one  ", ""}, {2, "two  ", ""}};
  t.freeRecords[1] = 1;
  t.freeRecords[2] = 2;
  return t;
}

}  // namespace vko::testing
