/*
 * Writes a copy specification and a delimited input that matches it, for trying an import into the
 * demo database. The specification lists which field each input column goes to and how, and the
 * rows are then built with their values in that same order. Two rows use keys of customers already
 * in the database, got by running the generator again, and two use new keys.
 */
#include "tools/vkotool/demo_import.h"

#include <string>

#include "jobs/import/copy_spec.h"
#include "tools/vkotool/demo_data.h"

namespace vko {
using namespace importing;

namespace {

// Field numbers of the demo description (tools/vkotool/samples/customer.txt).
enum : int {
  kCustno = 1,
  kName = 2,
  kCity = 5,
  kBalance = 11,
  kOrderDate = 14,
  kItem = 15,
  kQuantity = 16,
  kAmount = 17
};

void WriteFile(Dos& dos, const std::string& name, const std::string& bytes) {
  const std::unique_ptr<TextWriter> out = dos.OpenOutput(name, false);
  out->Write(bytes);
  out->Close();
}

}  // namespace

void WriteDemoImport(Dos& dos, std::string_view drive) {
  CopySpec spec;
  spec.databaseName = "CUSTOMER";
  spec.format = 1;
  spec.detailFile = 1;
  spec.dateFormat = 5;
  // The order of these pairs is the order of the values in each row below. The balance has '+' and
  // is added to what is held; the others have '='.
  for (const auto& [field, op] : std::initializer_list<std::pair<int, char>>{{kCustno, '='},
                                                                             {kName, '='},
                                                                             {kCity, '='},
                                                                             {kBalance, '+'},
                                                                             {kOrderDate, '='},
                                                                             {kItem, '='},
                                                                             {kQuantity, '='},
                                                                             {kAmount, '='}}) {
    spec.columns.push_back({field, op, 0});
  }
  const std::string base = std::string(drive) + std::string(kDemoImportName);
  WriteFile(dos, base + ".CPY", EncodeCopySpec(spec));

  // Customers are generated one after another and shuffled afterwards, so a run of 2 yields the
  // same two that a run of 320 makes first, though at other places in its list.
  const std::vector<DemoCustomer> known = MakeDemoCustomers(2, kDemoSeed);
  const auto row = [](const std::string& custno, const std::string& name, const std::string& city,
                      const char* rest) {
    // The quotes let a value hold a comma, as the names do. Quotes inside a value are not escaped,
    // so the texts must not contain any.
    return "\"" + custno + "\",\"" + name + "\",\"" + city + "\"," + rest + "\r\n";
  };
  std::string input;
  input += row(known[0].custno, known[0].name, known[0].city,
               "120.00,\"02-01-2026\",\"Desk lamp\",2,120.00");
  input += row(known[1].custno, known[1].name, known[1].city,
               "35.50,\"03-01-2026\",\"Printer paper, box\",1,35.50");
  // Generated numbers end at 111840 at the latest, so 990001 and 990002 cannot meet an existing
  // key.
  input +=
      row("990001", "Harbour Books Ltd", "Bergen", "899.00,\"05-01-2026\",\"Bookcase\",1,899.00");
  input +=
      row("990002", "Lindqvist, Maja", "Uppsala", "64.00,\"07-01-2026\",\"Notebooks\",8,64.00");
  WriteFile(dos, base + ".MRG", input);
}

}  // namespace vko
