// Session form of the common block.
//
// Layout: "VKOC", a version byte (2), then every field in declaration order:
// integers as 4 bytes little-endian, texts as a 4-byte length and their
// bytes. The definition follows with its header values, the eight detail
// file entries (1..8) and the ninety field entries (1..90), then the six
// reserved numbers. Deserialization checks every length against the bytes
// that are left, so a truncated or foreign file is refused, never misread.
//
// The password is not in it: in its place an integer says whether the
// database has one (1) or not (0), and the definition read back holds
// kPasswordWithheld or kNoPassword. The session file lies outside the data
// directory and may outlive its run, so it holds nothing that the
// definition file guards.
#include "frame/common_block.h"

#include <cstdint>
#include <type_traits>

namespace vko {
namespace {

constexpr char kMagic[] = "VKOC";
constexpr uint8_t kVersion = 2;

class Writer {
 public:
  void Int(int64_t v) {
    const auto u = static_cast<uint32_t>(static_cast<int32_t>(v));
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
  }
  void Text(const std::string& s) {
    Int(static_cast<int64_t>(s.size()));
    out += s;
  }
  void Password(const std::string& password) { Int(password != kNoPassword ? 1 : 0); }
  std::string out;
};

class Reader {
 public:
  explicit Reader(const std::string& bytes) : in(bytes) {}
  template <typename T>
  void Int(T& v) {
    if (pos + 4 > in.size()) {
      ok = false;
      return;
    }
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
      u |= static_cast<uint32_t>(static_cast<uint8_t>(in[pos + i])) << (8 * i);
    pos += 4;
    v = static_cast<T>(static_cast<int32_t>(u));
  }
  void Char(char& c) {
    int v = 0;
    Int(v);
    c = static_cast<char>(v);
  }
  void Text(std::string& s) {
    uint32_t n = 0;
    Int(n);
    if (!ok || n > in.size() - pos) {
      ok = false;
      return;
    }
    s = in.substr(pos, n);
    pos += n;
  }
  void Password(std::string& password) {
    int given = 0;
    Int(given);
    if (given != 0 && given != 1) ok = false;
    password = std::string(given == 1 ? kPasswordWithheld : kNoPassword);
  }
  const std::string& in;
  size_t pos = 0;
  bool ok = true;
};

template <typename IO, typename Block, typename Def>
void Fields(IO& io, Block& b, Def& d) {
  for (int i = 1; i <= 12; ++i) io.Text(b.monthNames[static_cast<size_t>(i)]);
  io.Text(b.todayDate);
  io.Int(b.screenRows);
  io.Int(b.screenColumns);
  io.Int(b.printWidth);
  io.Int(b.pageLength);
  io.Text(b.driveLetters);
  io.Text(b.defaultDrive);
  io.Int(b.dateFormat);
  io.Text(b.escapeMarker);
  io.Text(b.noKeyMarker);
  io.Text(b.listingLead);
  io.Int(b.moduleEntry);
  io.Int(b.restartFlag);
  io.Text(b.dataDrive);
  io.Text(b.databaseName);
  io.Text(b.unattendedBanner);
  io.Text(b.wildcardChar);
  io.Text(b.secondLeadChar);
  io.Text(b.formulaChar);
  io.Text(b.programDrive);
  io.Text(b.menuState);

  io.Text(d.defName);
  io.Text(d.databaseTitle);
  io.Text(d.createdDate);
  io.Text(d.changedDate);
  io.Int(d.headerWord);
  io.Int(d.masterCount);
  io.Int(d.fieldCount);
  io.Int(d.detailFileCount);
  io.Int(d.changeCounter);
  io.Text(d.modifiedFlag);
  io.Int(d.masterRecordLength);
  io.Int(d.masterFieldCount);
  io.Password(d.password);
  for (size_t k = 1; k <= kMaxDetailFiles; ++k) {
    auto& e = d.detail[k];
    io.Int(e.firstField);
    io.Int(e.detailFieldCount);
    io.Int(e.detailRecordLength);
    if constexpr (std::is_same_v<IO, Writer>) {
      io.Int(e.chainOrder);
    } else {
      io.Char(e.chainOrder);
    }
    io.Int(e.reserved);
    io.Int(e.detailCount);
    io.Int(e.highestRecord);
    io.Int(e.freeHead);
  }
  for (size_t f = 1; f <= kMaxFields; ++f) {
    auto& e = d.fields[f];
    io.Int(e.fileNumber);
    io.Int(e.width);
    if constexpr (std::is_same_v<IO, Writer>) {
      io.Int(e.type);
    } else {
      io.Char(e.type);
    }
    io.Text(e.name);
  }
  for (auto& r : d.defReals) io.Text(r);
}

// The numbers that size the screen and the printed page and choose the date
// format lie where the programs put them; beyond that they would make a
// module allocate or loop without bound.
bool InRange(const CommonBlock& b) {
  return b.screenRows >= kMinScreenRows && b.screenRows <= kMaxScreenRows &&
         b.screenColumns >= kMinScreenColumns && b.screenColumns <= kMaxScreenColumns &&
         b.printWidth >= 1 && b.printWidth <= kMaxPrintWidth && b.pageLength >= 1 &&
         b.pageLength <= kMaxPageLength && b.dateFormat >= 0 && b.dateFormat <= 5;
}

// The definition's counts, numbers and widths are single bytes in its file;
// a block holding larger ones was never read from a file, and sums over them
// could overflow.
bool FitsDefinitionFile(const DatabaseDefinition& d) {
  auto byte = [](int v) { return v >= 0 && v <= 255; };
  if (!byte(d.fieldCount) || !byte(d.detailFileCount) || !byte(d.masterFieldCount)) return false;
  for (size_t k = 1; k <= kMaxDetailFiles; ++k) {
    if (!byte(d.detail[k].firstField) || !byte(d.detail[k].detailFieldCount)) return false;
  }
  for (size_t f = 1; f <= kMaxFields; ++f) {
    if (!byte(d.fields[f].fileNumber) || !byte(d.fields[f].width)) return false;
  }
  return true;
}

}  // namespace

std::string SerializeCommonBlock(const CommonBlock& block) {
  Writer w;
  w.out = kMagic;
  w.out.push_back(static_cast<char>(kVersion));
  Fields(w, block, block.definition);
  return w.out;
}

bool DeserializeCommonBlock(const std::string& bytes, CommonBlock& out) {
  if (bytes.size() < 5 || bytes.compare(0, 4, kMagic) != 0 ||
      static_cast<uint8_t>(bytes[4]) != kVersion) {
    return false;
  }
  Reader r(bytes);
  r.pos = 5;
  CommonBlock block;
  Fields(r, block, block.definition);
  if (!r.ok || r.pos != bytes.size()) return false;
  if (!InRange(block) || !FitsDefinitionFile(block.definition)) return false;
  out = std::move(block);
  return true;
}

}  // namespace vko
