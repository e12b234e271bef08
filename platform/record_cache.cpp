// The record cache (pages, modes and write-back order in record_cache.h).
#include "platform/record_cache.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/run_time_error.h"

namespace vko {
namespace {

constexpr size_t kPageBytes = 8 * 1024;

class CachedRecords final : public RecordFile {
 public:
  CachedRecords(std::unique_ptr<RecordFile> file, WriteBack mode, size_t capacityBytes)
      : file_(std::move(file)),
        mode_(mode),
        length_(static_cast<size_t>(file_->recordLength())),
        perPage_(std::max<size_t>(1, kPageBytes / std::max<size_t>(length_, 1))),
        pageBytes_(perPage_ * length_),
        slots_(std::max<size_t>(1, std::max(capacityBytes, pageBytes_) / pageBytes_)),
        size_(file_->Size()),
        fileSize_(size_) {}

  // The usual read, of a held page of the table into a buffer of the
  // record length, is a lookup and one copy; everything else goes the
  // general way, kept apart so that this one needs no stack frame.
  void Read(int32_t n, std::string& buffer) override {
    if (n >= 1 && buffer.size() == length_) {
      const Spot spot = SpotOf(n);
      if (spot.page < static_cast<int64_t>(table_.size())) {
        if (const int slot = table_[static_cast<size_t>(spot.page)]; slot >= 0) {
          Page& page = held_[static_cast<size_t>(slot)];
          page.used = ++clock_;
          std::memcpy(buffer.data(), page.bytes.data() + spot.within * length_, length_);
          return;
        }
      }
    }
    ReadFetching(n, buffer);
  }

  // The usual deferred write, of a whole record into a held page of the
  // table, goes straight into the page; everything else the general way.
  void Write(int32_t n, std::string_view buffer) override {
    if (n >= 1 && mode_ == WriteBack::Deferred && buffer.size() >= length_ && !failure_ &&
        file_->writable()) {
      const Spot spot = SpotOf(n);
      if (spot.page < static_cast<int64_t>(table_.size())) {
        if (const int slot = table_[static_cast<size_t>(spot.page)]; slot >= 0) {
          Page& page = held_[static_cast<size_t>(slot)];
          page.used = ++clock_;
          std::memcpy(page.bytes.data() + spot.within * length_, buffer.data(), length_);
          MarkDirty(page, spot.within);
          size_ = std::max(size_, End(n));
          return;
        }
      }
    }
    WriteGeneral(n, buffer);
  }

  int recordLength() const override { return static_cast<int>(length_); }
  int64_t Size() override { return size_; }
  bool writable() const override { return file_->writable(); }

  void Flush() override {
    if (failure_) throw *failure_;
    WriteHeld();
    file_->Flush();
  }

 private:
  // Every write Write does not take straight into a page: AtOnce, short
  // buffers, pages not held, numbers the file refuses, a failed write-back.
  [[gnu::noinline]] void WriteGeneral(int32_t n, std::string_view buffer) {
    if (failure_) throw *failure_;
    if (n < 1 || mode_ == WriteBack::AtOnce || !file_->writable()) {
      file_->Write(n, buffer);  // raises for a bad number or a read-only file
      if (n < 1) return;
      fileSize_ = std::max(fileSize_, End(n));
      const Spot spot = SpotOf(n);
      if (const int slot = SlotOf(spot.page); slot >= 0) {
        Put(held_[static_cast<size_t>(slot)], spot.within, buffer);
      }
    } else {
      const Spot spot = SpotOf(n);
      Page& page = Fetch(spot.page);
      Put(page, spot.within, buffer);
      MarkDirty(page, spot.within);
    }
    size_ = std::max(size_, End(n));
  }

  struct Page {
    int64_t number = -1;
    std::string bytes;
    std::vector<bool> dirty;  // records written since the last write-back
    size_t dirtyCount = 0;
    uint64_t used = 0;
  };

  // Pages below this number are found through a table indexed by page
  // number, grown as far as the file is used: the files of a database are
  // dense and small, so the table stays short. Pages beyond it (a record
  // number far past anything a database holds) go through a map.
  static constexpr int64_t kTablePages = int64_t{1} << 16;

  // Where record n (n >= 1) lies: its page and its place in the page, by
  // one division of 32-bit numbers, which costs less than two of 64 bits.
  struct Spot {
    int64_t page;
    size_t within;
  };
  Spot SpotOf(int32_t n) const {
    const auto i = static_cast<uint32_t>(n - 1);
    const auto per = static_cast<uint32_t>(perPage_);
    const uint32_t p = i / per;
    return {p, i - p * per};
  }
  int64_t End(int32_t n) const { return static_cast<int64_t>(n) * static_cast<int64_t>(length_); }

  // The slot in held_ that holds page p, or -1.
  int SlotOf(int64_t p) const {
    if (p < kTablePages) {
      return p < static_cast<int64_t>(table_.size()) ? table_[static_cast<size_t>(p)] : -1;
    }
    const auto it = far_.find(p);
    return it == far_.end() ? -1 : it->second;
  }

  void SetSlot(int64_t p, int slot) {
    if (p < kTablePages) {
      if (p >= static_cast<int64_t>(table_.size())) table_.resize(static_cast<size_t>(p) + 1, -1);
      table_[static_cast<size_t>(p)] = slot;
    } else if (slot < 0) {
      far_.erase(p);
    } else {
      far_[p] = slot;
    }
  }

  [[gnu::noinline]] void ReadFetching(int32_t n, std::string& buffer) {
    if (n < 1) return file_->Read(n, buffer);  // raises as the file does
    const Spot spot = SpotOf(n);
    const Page& page = Fetch(spot.page);
    AssignRecord(buffer, page.bytes.data() + spot.within * length_, length_);
  }

  // Page p, read from the file when it is not held.
  Page& Fetch(int64_t p) {
    if (const int slot = SlotOf(p); slot >= 0) {
      Page& page = held_[static_cast<size_t>(slot)];
      page.used = ++clock_;
      return page;
    }
    Page& page = held_[static_cast<size_t>(FreeSlot())];
    const auto first = static_cast<int32_t>(p * static_cast<int64_t>(perPage_) + 1);
    if (static_cast<int64_t>(first - 1) * static_cast<int64_t>(length_) < fileSize_) {
      // The last page may reach past the highest record number there is.
      const int64_t count =
          std::min<int64_t>(static_cast<int64_t>(perPage_), int64_t{INT32_MAX} - first + 1);
      file_->ReadRun(first, static_cast<int>(count), page.bytes);
      page.bytes.resize(pageBytes_, '\0');
    } else {
      page.bytes.assign(pageBytes_, '\0');  // wholly beyond the end of the file
    }
    page.dirty.assign(perPage_, false);
    page.dirtyCount = 0;
    page.number = p;
    page.used = ++clock_;
    SetSlot(p, static_cast<int>(&page - held_.data()));
    return page;
  }

  // A record into its place in its page, cut or blank-padded as the file
  // stores it.
  void Put(Page& page, size_t within, std::string_view buffer) {
    char* at = page.bytes.data() + within * length_;
    const size_t count = std::min(buffer.size(), length_);
    std::memcpy(at, buffer.data(), count);
    if (count < length_) std::memset(at + count, ' ', length_ - count);
  }

  // A slot for one more page: a new one while the capacity allows, else the
  // one of the page used longest ago, whose held records (with every other
  // held record) are written back first.
  int FreeSlot() {
    if (held_.size() < slots_) {
      held_.emplace_back();
      return static_cast<int>(held_.size() - 1);
    }
    size_t oldest = 0;
    for (size_t s = 1; s < held_.size(); ++s) {
      if (held_[s].used < held_[oldest].used) oldest = s;
    }
    if (held_[oldest].dirtyCount > 0) WriteHeld();
    SetSlot(held_[oldest].number, -1);
    held_[oldest].number = -1;
    return static_cast<int>(oldest);
  }

  // A held record written since the last write-back; dirtyPages_ counts
  // the pages holding any.
  void MarkDirty(Page& page, size_t within) {
    if (page.dirty[within]) return;
    page.dirty[within] = true;
    if (page.dirtyCount++ == 0) ++dirtyPages_;
  }

  // Every held record to the file, ascending, adjacent records in one access.
  void WriteHeld() {
    if (dirtyPages_ == 0) return;
    std::vector<Page*> order;
    for (Page& page : held_) {
      if (page.dirtyCount > 0) order.push_back(&page);
    }
    std::sort(order.begin(), order.end(),
              [](const Page* a, const Page* b) { return a->number < b->number; });
    try {
      for (Page* held : order) {
        Page& page = *held;
        const auto base = static_cast<int32_t>(page.number * static_cast<int64_t>(perPage_) + 1);
        size_t i = 0;
        while (i < perPage_) {
          if (!page.dirty[i]) {
            ++i;
            continue;
          }
          size_t j = i;
          while (j < perPage_ && page.dirty[j]) ++j;
          file_->WriteRun(base + static_cast<int32_t>(i),
                          std::string_view(page.bytes).substr(i * length_, (j - i) * length_));
          fileSize_ = std::max(fileSize_, End(base + static_cast<int32_t>(j - 1)));
          for (size_t r = i; r < j; ++r) page.dirty[r] = false;
          page.dirtyCount -= j - i;
          i = j;
        }
        --dirtyPages_;
      }
    } catch (const RunTimeError& e) {
      failure_ = e;
      throw;
    }
  }

  std::unique_ptr<RecordFile> file_;
  WriteBack mode_;
  size_t length_;
  size_t perPage_;                        // records a page
  size_t pageBytes_;                      // perPage_ x length_
  size_t slots_;                          // pages the capacity holds
  int64_t size_;                          // the size the file has with every write made
  int64_t fileSize_;                      // the size the file itself has
  std::vector<Page> held_;                // the pages held, at most slots_
  std::vector<int> table_;                // page number -> slot, -1 when not held
  std::unordered_map<int64_t, int> far_;  // the same for pages from kTablePages on
  size_t dirtyPages_ = 0;
  uint64_t clock_ = 0;
  std::optional<RunTimeError> failure_;
};

}  // namespace

std::unique_ptr<RecordFile> CacheRecords(std::unique_ptr<RecordFile> file, WriteBack mode,
                                         size_t capacityBytes) {
  if (mode == WriteBack::AtOnce && file->inMemory()) return file;
  return std::make_unique<CachedRecords>(std::move(file), mode, capacityBytes);
}

}  // namespace vko
