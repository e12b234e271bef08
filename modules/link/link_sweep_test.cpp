// Menu L stopped at each of its writes (killed there, or the write failing
// with a full disk or a device error, and every write after it): the
// output's name holds the old file or the whole new one, never a part. The
// work file such a run could not delete goes at the next run, which writes
// the whole file.
#include <gtest/gtest.h>

#include <iostream>

#include "frame/frame_fixture.h"
#include "frame/recording_chainer.h"
#include "modules/link/link_module.h"
#include "modules/link/link_test_support.h"
#include "platform/virtual_kernel.h"
#include "tests/support/fault_sweep.h"

namespace vko::link {
namespace {

using vko::testing::FaultDos;

constexpr const char* kOld = "an older export";
// CSV, file order, the data drive, OUT, the old file replaced, then the
// transfer step left with Esc (after an error's key wait as well).
constexpr const char* kKeys = "CSV{Enter}NN{Enter}OUT{Enter}Y {Esc} {Esc}";

// SALES with enough masters for the output to be written in several pieces.
struct Fixture {
  MemoryDos dos{"AB", 'A'};
  CommonBlock common = testing::MakeSales(dos);
  Fixture() {
    std::vector<vko::testing::MasterSpec> masters;
    for (int i = 0; i < 2500; ++i) {
      char key[16];
      std::snprintf(key, sizeof key, "K%03d", i);
      masters.push_back({{key, "Some name ", exporting::testing::Number(i), EmptyDate()}, {}});
    }
    vko::testing::AddRecords(dos, common, masters);
    common.definition = LoadDefinition(dos, "B:SALES.DEF");
    dos.SetFile("A:VKOMESS.DAM", BuiltMessageFile());
    dos.SetFile("B:CSV.LNK", "SALES,1,1,0,3\r\n1,,\r\n2,,\r\n3,,\r\n");
    dos.SetFile("B:OUT.MRG", kOld);
  }
};

const Fixture& Built() {
  static const Fixture* fixture = new Fixture;
  return *fixture;
}

void Build(FaultDos& dos) {
  for (const std::string& name : Built().dos.AllFiles()) {
    dos.memory.SetFile(name, Built().dos.FileBytes(name));
  }
}

void RunMenuL(Dos& dos) {
  CommonBlock common = Built().common;
  vko::testing::ScriptWithPoll keys(kKeys, 0, 0);
  RecordingPrinter printer;
  vko::testing::ScreenLog log;
  VirtualKernel kernel(dos, common.screenRows, common.screenColumns, keys,
                       std::vector<Display*>{&log}, printer);
  RecordingChainer chainer;
  ModuleContext context{kernel, dos, common, chainer, "", ""};
  ModuleFrame frame(context, kLinkModuleSpec);
  RunLink(frame);
}

std::vector<std::string> WorkFiles(FaultDos& dos) { return dos.List("B:VKO?????.$$$"); }

TEST(LinkSweep, TheOutputIsTheOldFileOrTheWholeNewOne) {
  FaultDos clean;
  Build(clean);
  RunMenuL(clean);
  const std::string whole = clean.Bytes("OUT.MRG");
  ASSERT_GT(whole.size(), 64u * 1024) << "the export should take several writes";
  ASSERT_EQ(WorkFiles(clean), std::vector<std::string>{});

  const int points = vko::testing::RunFaultSweep(
      {Build, RunMenuL, [&](FaultDos& dos, const vko::testing::SweepPoint& point) {
         ASSERT_TRUE(dos.Exists("B:OUT.MRG")) << point.Name();
         const std::string now = dos.Bytes("OUT.MRG");
         EXPECT_TRUE(now == kOld || now == whole)
             << point.Name() << ": OUT.MRG holds " << now.size() << " of " << whole.size()
             << " bytes";
         RunMenuL(dos);
         EXPECT_EQ(WorkFiles(dos), std::vector<std::string>{}) << point.Name();
         EXPECT_EQ(dos.Bytes("OUT.MRG"), whole) << point.Name();
       }});
  EXPECT_GT(points, 6);
  std::cout << "menu L: " << points << " interrupted writes swept\n";
}

}  // namespace
}  // namespace vko::link
