// Fills a database made by `vkotool create` for the export comparison of
// compare.sh: every line KEY,NAME,AMOUNT of a CSV file becomes a master
// record, and each gets two records in detail file 1 (ITEM, QTY), "A" and
// "B" followed by the line number, quantities line % 7 + 1 and line % 5 + 1,
// until the detail file is full (32767 records): what compare.sh gives
// sqlite3 as the same rows. It prints the number of detail records added.
//
//   vko_export_fill DIR BASE ROWS.CSV
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "engine/definition.h"
#include "engine/engine.h"
#include "platform/config.h"
#include "platform/posix_dos.h"
#include "platform/run_time_error.h"
#include "values/mbf.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: vko_export_fill DIR BASE ROWS.CSV\n";
    return 2;
  }
  using namespace vko;
  DriveConfig config;
  config.drives['A'] = argv[1];
  config.drives['B'] = argv[1];
  config.printerFile = "/dev/null";
  std::unique_ptr<Dos> dos = MakePosixDos(config);
  DatabaseValues db;
  db.databaseName = argv[2];
  try {
    if (ReadDefinition(*dos, db) != DefinitionStatus::Ok) {
      std::cerr << "vko_export_fill: cannot read the definition of " << argv[2] << "\n";
      return 1;
    }
    Engine e(*dos, db);
    if (e.OpenDatabase() != OpenStatus::Opened) return 1;
    std::ifstream rows(argv[3]);
    std::string line;
    int n = 0;
    int details = 0;
    bool detailsFull = false;
    const int item = db.definition.detail[1].firstField;
    while (std::getline(rows, line)) {
      ++n;
      const size_t a = line.find(',');
      const size_t b = line.find(',', a + 1);
      e.FindByKey(line.substr(0, a));
      e.SetFieldBytes(1, line.substr(0, a));
      e.SetFieldBytes(2, line.substr(a + 1, b - a - 1));
      e.SetFieldBytes(3, *EncodeMbf(std::stod(line.substr(b + 1))));
      e.AddMaster();
      if (detailsFull) continue;
      e.SelectDetailFile(1);
      for (int d = 0; d < 2 && !detailsFull; ++d) {
        char text[16];
        std::snprintf(text, sizeof text, "%c%07d", d == 0 ? 'A' : 'B', n);
        e.PrepareDetail(text);
        e.SetFieldBytes(item, text);
        e.SetFieldBytes(item + 1, *EncodeMbf(d == 0 ? n % 7 + 1 : n % 5 + 1));
        if (e.LinkDetail().status == StatusFileFull) {
          detailsFull = true;
        } else {
          ++details;
        }
      }
    }
    e.CloseDatabase();
    std::cout << details << "\n";
  } catch (const RunTimeError& error) {
    std::cerr << "vko_export_fill: run-time error " << error.number << " " << error.detail << "\n";
    return 1;
  }
  return 0;
}
