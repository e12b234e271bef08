// The Dos through which an index rebuild writes its work file.
//
// The work file counts only once Dos::Replace has put it in the index's
// place, and Replace brings it to the disk before the rename (and the
// directory entry after it). A sync of the work file while it is built is
// therefore paid twice: through this Dos the work file's Flush hands its
// writes to the system without waiting for the disk. Every other file, and
// every other call, goes to the Dos below unchanged.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/forwarding_dos.h"

namespace vko {

class WorkFileDos final : public ForwardingDos {
 public:
  // `workFile` is the DOS name of the work file ("B:CUSTOMER.IN$").
  WorkFileDos(Dos& dos, std::string workFile)
      : ForwardingDos(dos), workFile_(std::move(workFile)) {}

  std::unique_ptr<RecordFile> OpenRecords(std::string_view name, int recordLength) override;
  std::unique_ptr<RecordFile> OpenExistingRecords(std::string_view name, int recordLength) override;

 private:
  std::unique_ptr<RecordFile> Unsynced(std::string_view name, std::unique_ptr<RecordFile> file);

  std::string workFile_;
};

}  // namespace vko
