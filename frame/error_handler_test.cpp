// The error handler's forms beyond module_frame_test.cpp: the older form of
// the link and copy modules, the drive left by the device-error hook, and a
// full disk on a drive other than the data drive.
#include "frame/error_handler.h"

#include <gtest/gtest.h>

#include "frame/frame_fixture.h"
#include "values/text.h"

namespace vko {
namespace {

ModuleSpec Spec(ErrorForm form) {
  ModuleSpec s = FrameFixture::DefaultSpec();
  s.errorForm = form;
  return s;
}

struct Handler : FrameFixture {
  explicit Handler(ErrorForm form = ErrorForm::kStandard) : FrameFixture(" ", Spec(form)) {
    frame.LoadMessages();
  }
  std::string First(int n) { return frame.messages().Get(n).first; }
  std::string Second(int n) { return frame.messages().Get(n).second; }
};

TEST(ErrorHandler, DeviceErrorInBothForms) {
  for (ErrorForm form : {ErrorForm::kStandard, ErrorForm::kOlder}) {
    Handler h(form);
    h.kernel->PrinterOn();
    ErrorHandler(h.frame, RunTimeError{kDeviceError, 1234, 2, "read failed"});
    const std::string drive = h.Second(42) + " C";
    EXPECT_TRUE(h.Shows(form == ErrorForm::kStandard ? drive + ":" : drive + "\n")) << h.Screen();
    EXPECT_TRUE(h.Shows(h.First(20) + " 72 1234"));
    EXPECT_FALSE(h.kernel->printerOn());
    EXPECT_EQ(h.kernel->keysLeft(), 0u);  // waited for the space bar
  }
}

TEST(ErrorHandler, DeviceErrorWithoutADriveNamesTheOneTheHookLeft) {
  Handler h;
  h.kernel->sharedArea().bytes[SharedArea::kErrorDrive] = 1;
  ErrorHandler(h.frame, RunTimeError{kDeviceError, 7, -1, ""});
  EXPECT_TRUE(h.Shows(h.Second(42) + " B:")) << h.Screen();
  EXPECT_EQ(h.kernel->sharedArea().bytes[SharedArea::kErrorDrive], 1);
}

TEST(ErrorHandler, FullDiskInTheOlderFormNamesTheGivenDriveWithoutAdvice) {
  Handler older(ErrorForm::kOlder);
  ErrorHandler(older.frame, RunTimeError{kDiskFull, 55, 0, ""}, "A:");
  EXPECT_TRUE(older.Shows(older.First(23) + "A:")) << older.Screen();
  EXPECT_FALSE(older.Shows(older.First(21)));
  EXPECT_FALSE(older.Shows(older.First(19)));
}

TEST(ErrorHandler, OtherErrorsClearTheScreenFirst) {
  Handler h;
  h.kernel->SetCursor(5, 0);
  h.kernel->ShowText("left over from the module");
  ErrorHandler(h.frame, RunTimeError{kFileNotFound, 4711, -1, ""});
  EXPECT_FALSE(h.Shows("left over"));
  EXPECT_EQ(h.kernel->Row(0) + " ", h.First(19));
  EXPECT_EQ(h.kernel->Row(1), h.First(20) + " 53 4711");
  EXPECT_TRUE(h.kernel->screen().cell(0, 0).highlight);
}

// A file that is a link or cannot be written is named, by its DOS name, on
// the line after the number and place, and the next line says what to do; a
// missing file is named as missing.
TEST(ErrorHandler, ALinkOrAFileThatCannotBeWrittenIsNamed) {
  for (const int number : {kPermissionDenied, kPathFileAccess, kFileNotFound}) {
    Handler h;
    h.dos->SetFile("B:SHOP.DA1", "");
    h.faults->FailFile("B:SHOP.DA1", number);
    RunTimeError error;
    try {
      h.faults->OpenRecords("B:SHOP.DA1", 8)->Write(1, "x");
    } catch (const RunTimeError& e) {
      error = e;
    }
    ASSERT_EQ(error.number, number);
    ErrorHandler(h.frame, error);
    const int said = number == kFileNotFound ? 53 : 28;
    EXPECT_EQ(h.kernel->Row(2), h.First(said) + "B:SHOP.DA1") << h.Screen();
    EXPECT_TRUE(h.kernel->screen().cell(2, 0).highlight);
    if (number == kFileNotFound) continue;
    const std::string remedy = number == kPermissionDenied ? h.First(64) : h.Second(64);
    EXPECT_EQ(TrimRight(h.kernel->Row(3)), TrimRight(remedy)) << h.Screen();
  }
}

TEST(ErrorHandler, SaysInPlainWordsWhatTheErrorConcernsAndWhatMendsIt) {
  const struct {
    RunTimeError error;
    int explained;     // the message of the first plain-words line
    const char* what;  // what follows it
    int mends;         // the message naming the menu line that mends it, or 0
  } cases[] = {
      {{kDeviceError, 9101, 1, "key index damaged", "B:SHOP.INX"}, 40, "B:SHOP.INX", 46},
      {{kDeviceError, 9102, 1, "detail file 1 damaged", "B:SHOP.DA1"}, 40, "B:SHOP.DA1", 43},
      {{kFileNotFound, 9201, -1, "missing", "B:SHOP.INX"}, 53, "B:SHOP.INX", 46},
      {{kDeviceIo, 9301, -1, "no such directory", {}, "/nowhere/list.txt"},
       57,
       "/nowhere/list.txt",
       0},
      {{kDeviceIo, 9302, -1, "no printer destination"}, 48, "", 0},
      {{kDiskNotReady, 9201, 2, "drive directory missing", {}, "/data/c"}, 31, "C: /data/c", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error.detail);
    Handler h;
    ErrorHandler(h.frame, c.error);
    const std::string numberLine =
        h.First(20) + " " + std::to_string(c.error.number) + " " + std::to_string(c.error.place);
    EXPECT_TRUE(h.Shows(numberLine + "\n" + h.First(c.explained) + c.what)) << h.Screen();
    if (c.mends != 0) {
      EXPECT_TRUE(h.Shows(h.First(c.explained) + c.what + "\n" + h.First(c.mends))) << h.Screen();
    }
    // A damaged file on drive B: is told as a device error there.
    if (c.error.number == kDeviceError) {
      EXPECT_TRUE(h.Shows(h.Second(42) + " B:")) << h.Screen();
    }
  }
}

}  // namespace
}  // namespace vko
