// Test support for the quick module's dialogue tests: a small database on an
// in-memory Dos, the module run with a key script, and readers of what it
// left on disk.
//
// The database QT ("Quick test") on B:
//   master      1 KEY C 8   2 NAME C 12   3 BORN D 10   4 COUNT 0 5   5 PRICE 2 9
//   detail 1 A  6 ODATE D 10   7 ITEM C 10   8 QTY 0 4
//   detail 2 E  9 NOTE C 20
#pragma once

#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/create_index.h"
#include "engine/definition.h"
#include "engine/engine.h"
#include "engine/repair/check_database.h"
#include "frame/date_entry.h"
#include "frame/frame_fixture.h"
#include "modules/quick/quick_module.h"
#include "platform/hand_down.h"
#include "platform/key_script.h"
#include "platform/memory_dos.h"
#include "platform/printer.h"
#include "platform/screen.h"
#include "platform/virtual_kernel.h"
#include "tests/support/module_run.h"
#include "values/mbf.h"

namespace vko::quick::testing {

using Field = vko::testing::FieldSpec;
using vko::testing::AddRecords;
using vko::testing::MasterSpec;
using vko::testing::ModuleRunParts;

inline const std::vector<Field>& FixtureFields() {
  static const std::vector<Field> fields = {
      {0, 8, 'C', "KEY"},   {0, 12, 'C', "NAME"}, {0, 10, 'D', "BORN"},
      {0, 5, '0', "COUNT"}, {0, 9, '2', "PRICE"}, {1, 10, 'D', "ODATE"},
      {1, 10, 'C', "ITEM"}, {1, 4, '0', "QTY"},   {2, 20, 'C', "NOTE"}};
  return fields;
}

// Writes a new, empty database and returns the common block naming it.
inline CommonBlock MakeFixture(Dos& dos, const std::vector<Field>& fields = FixtureFields(),
                               const std::string& orders = "AE") {
  CommonBlock common;
  common.dataDrive = "B:";
  common.databaseName = "QT";
  common.todayDate = PackDate(126, 12, 22);
  common.dateFormat = 0;
  common.printWidth = 60;
  common.pageLength = 20;
  DatabaseDefinition& def = common.definition;
  def.defName = "QT      ";
  def.databaseTitle = "Quick test";
  def.databaseTitle.resize(30, ' ');
  def.createdDate = def.changedDate = common.todayDate;
  def.password = "        ";
  vko::testing::DefineDatabase(dos, common, fields, orders, '.');
  return common;
}

inline std::string Number(double v) { return *EncodeMbf(v); }

// One run of the module on the fixture.
class QuickRun : public ModuleRunParts {
 public:
  uint8_t runMode = 0;  // the run mode flags of the shared area

  QuickRun() {
    common = MakeFixture(dos);
    dos.SetFile("A:VKOMESS.DAM", BuiltMessageFile());
  }

  // Runs the module with `script`, which should end by leaving the main
  // menu (Esc); the transfer step is then answered with Esc (the menu program).
  int Run(const std::string& script, int pollAt = 0, char pollKey = 0) {
    return Start(script + "{Esc}", pollAt, pollKey);
  }
  // Runs the module with `script` alone, whose keys run out where it ends;
  // `atEnd` is called then.
  int RunOutOfKeys(const std::string& script, std::function<void()> atEnd) {
    return Start(script, 0, 0, std::move(atEnd));
  }

  // The module ended in the transfer step, which started the menu program.
  bool WentToMenu() const { return chainer.started == std::vector<std::string>{"VKO.EXE"}; }
  // The error handler reported a run-time error.
  bool SawError() const { return log.Saw("The program met an error"); }

  void ExpectClean() {
    const CheckReport report = CheckDatabase(dos, "B:", "QT");
    for (const std::string& p : report.problems) ADD_FAILURE() << p;
  }

  // Every master record in key order, each as its field values shown in
  // text form (numbers as their value, dates as D-M-Y), joined by "|".
  std::vector<std::string> Masters() { return Walk(0); }
  // The records of detail file k under the master with `key`, in chain order.
  std::vector<std::string> Details(const std::string& key, int k) {
    std::vector<std::string> out;
    Engine engine(dos, common);
    engine.OpenDatabase();
    if (engine.FindByKey(key).found) {
      engine.ReadMaster(engine.masterRecord());
      engine.SelectDetailFile(k);
      const DetailFileDef& d = common.definition.detail[k];
      for (engine.FirstDetail(); engine.detail().valid(); engine.NextDetail()) {
        out.push_back(Values(engine, d.firstField, d.firstField + d.detailFieldCount - 1));
      }
    }
    engine.CloseDatabase();
    return out;
  }

 private:
  int Start(const std::string& script, int pollAt, char pollKey,
            std::function<void()> atEnd = nullptr) {
    NewKernel(script, pollAt, pollKey, common.screenRows, common.screenColumns);
    keys->atEnd = std::move(atEnd);
    kernel->sharedArea().bytes[SharedArea::kRunModeFlags] = runMode;
    ModuleContext context{*kernel, faults, common, chainer};
    ModuleFrame frame(context, kQuickSpec);
    const int status = RunQuick(frame);
    if (EnvironmentSetting("QUICK_DUMP")) {
      for (size_t i = 0; i < log.screens.size(); ++i) {
        std::cerr << "---- screen " << i << "\n" << log.screens[i];
      }
    }
    return status;
  }

  std::vector<std::string> Walk(int) {
    std::vector<std::string> out;
    Engine engine(dos, common);
    engine.OpenDatabase();
    for (KeyPosition at = engine.FirstKey(); !at.atEnd; at = engine.NextKey()) {
      engine.ReadMaster(at.record);
      out.push_back(Values(engine, 1, common.definition.masterFieldCount));
    }
    engine.CloseDatabase();
    return out;
  }

  std::string Values(Engine& engine, int first, int last) {
    std::string out;
    for (int f = first; f <= last; ++f) {
      const FieldDef& fd = common.definition.fields[f];
      const std::string_view bytes = engine.FieldBytes(f);
      if (f > first) out += "|";
      if (fd.type == 'C') {
        out += std::string(bytes.substr(0, bytes.find_last_not_of(' ') + 1));
      } else if (fd.type == 'D') {
        const DateParts d = UnpackDate(bytes);
        out += d.year == 0 ? "-"
                           : std::to_string(d.day) + "." + std::to_string(d.month) + "." +
                                 std::to_string(1900 + d.year);
      } else {
        std::ostringstream os;
        os << DecodeMbf(bytes);
        out += os.str();
      }
    }
    return out;
  }
};

}  // namespace vko::quick::testing
