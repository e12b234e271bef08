#include "frame/error_handler.h"

#include <string>

#include "platform/message_numbers.h"
#include "values/format_number.h"
#include "values/text.h"

namespace vko {

void RecordDeviceError(SharedArea& shared, const RunTimeError& error) {
  if (error.number != kDeviceError || error.drive < 0 || error.drive > 25) return;
  shared.bytes[SharedArea::kErrorDrive] = static_cast<uint8_t>(error.drive);
  shared.bytes[SharedArea::kErrorFlags] = 0;
  shared.bytes[SharedArea::kErrorCode] = 0;
  shared.bytes[SharedArea::kErrorCode + 1] = 0;
}

namespace {

bool IsIndexFile(std::string_view file) {
  return file.size() > 4 && file.substr(file.size() - 4) == ".INX";
}

// The plain-words lines under the number and place: the file, destination
// or drive the error concerns and, for a damaged or lost database file, the
// menu line that mends it.
void Explain(ModuleFrame& frame, const RunTimeError& error) {
  Kernel& k = frame.kernel();
  auto say = [&](int message, std::string_view what) {
    k.NewLine();
    frame.ShowMessage(message);
    k.ShowText(what);
  };
  switch (error.number) {
    case kFileNotFound:
      if (error.file.empty()) return;
      say(msg::kFileMissing, error.file);
      if (IsIndexFile(error.file)) say(msg::kIndexRebuildMends, "");
      return;
    case kDeviceIo:
      if (error.where.empty()) {
        say(msg::kNoPrinter, "");
      } else {
        say(msg::kPrinterFails, error.where);
      }
      return;
    case kDiskNotReady:
      if (error.drive < 0 || error.drive > 25) return;
      say(msg::kDriveDirectoryMissing,
          std::string(1, static_cast<char>('A' + error.drive)) + ": " + error.where);
      return;
    case kDeviceError:
      if (error.file.empty()) return;
      say(msg::kFileDamaged, error.file);
      say(IsIndexFile(error.file) ? msg::kIndexRebuildMends : msg::kRecoverMends, "");
      return;
    default: return;
  }
}

}  // namespace

void ErrorHandler(ModuleFrame& frame, const RunTimeError& error, std::string_view fullDiskDrive) {
  Kernel& k = frame.kernel();
  const bool older = frame.spec().errorForm == ErrorForm::kOlder;
  k.PrinterOff();
  // A frozen screen (unattended run) would hide the report.
  k.UnfreezeScreen();
  if (error.number == kDeviceError) {
    SharedArea& shared = k.sharedArea();
    RecordDeviceError(shared, error);
    const char letter = static_cast<char>('A' + shared.bytes[SharedArea::kErrorDrive] % 26);
    std::string text = frame.GetMessage(msg::kFieldNotInFile).second + " " + letter;
    if (!older) text += ":";
    k.NewLine();
    k.HighlightOn();
    k.ShowText(text);
    k.HighlightOff();
    k.NewLine();
    k.NewLine();
  } else {
    k.ClearScreen();
  }
  if (!older) k.DiscardPendingInput();
  k.HighlightOn();
  if (error.number == kDiskFull) {
    frame.ShowMessage(msg::kDiskFull);
    // The drive the error names is the one that is full (a work drive, say),
    // else the data drive.
    std::string drive(fullDiskDrive);
    if (drive.empty() && error.drive >= 0 && error.drive < 26) {
      drive = std::string(1, static_cast<char>('A' + error.drive)) + ":";
    }
    k.ShowText(drive.empty() ? std::string_view(frame.common().dataDrive) : drive);
    if (!older) {
      k.NewLine();
      frame.ShowMessage(msg::kMakeRoom);
    }
  } else {
    frame.ShowMessage(msg::kErrorMet);
    k.NewLine();
    k.ShowText(frame.GetMessage(msg::kErrorNumberAndPlace).first + NumberText(error.number, 0) +
               NumberText(error.place, 0));
    // A file that cannot be written, or that is a link, is one the user can
    // set right once it is named.
    const bool aboutFile = error.number == kPermissionDenied || error.number == kPathFileAccess;
    if (aboutFile && !error.file.empty()) {
      k.NewLine();
      frame.ShowMessage(msg::kFileConcerned);
      k.ShowText(error.file);
      const MessageParts remedy = frame.GetMessage(msg::kFileRemedy);
      k.NewLine();
      k.ShowText(TrimRight(error.number == kPermissionDenied ? remedy.first : remedy.second));
    }
    Explain(frame, error);
  }
  k.HighlightOff();
  if (older) {
    k.NewLine();
    k.NewLine();
    frame.WaitSpace();
  } else {
    k.NewLine();
    frame.WaitSpace();
    k.NewLine();
    k.NewLine();
  }
}

}  // namespace vko
