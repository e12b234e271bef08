/*
 * Holds one table of ready link specifications and writes each as a .LNK file. DemoLinks gives
 * callers the names and descriptions from that table, and WriteDemoLinks turns the same rows into
 * files, so what is announced and what is written agree.
 */
#include "tools/vkotool/demo_links.h"

#include "jobs/export/link_spec.h"

namespace vko {
using namespace exporting;

namespace {

// Fields of the demo description (tools/vkotool/samples/customer.txt).
enum DemoField {
  kCustNo = 1,
  kName = 2,
  kCity = 5,
  kCountry = 6,
  kSince = 8,
  kCredit = 9,
  kBalance = 11,
  kOrderDate = 14,
  kItem = 15,
  kQuantity = 16,
  kAmount = 17,
};

// The views point at string literals, which last as long as the program.
struct LinkText {
  std::string_view name;
  std::string_view description;
  int format;
  bool trim;
  int detail;
  std::vector<int> columns;
};

// Built on the first call and kept, so the reference stays valid. ORDERS names detail file 1
// because its columns include order fields, 14 to 17; the other links have customer fields alone
// and give 0.
const std::vector<LinkText>& Texts() {
  static const std::vector<LinkText> links = {
      {"CUSTCSV",
       "customers as comma-separated values (.MRG)",
       1,
       true,
       0,
       {kCustNo, kName, kCity, kCountry, kSince, kBalance}},
      {"ORDERS",
       "every order with its customer, as DIF (.DIF)",
       5,
       true,
       1,
       {kCustNo, kName, kOrderDate, kItem, kQuantity, kAmount}},
      {"CUSTSYLK",
       "customers as a SYLK spreadsheet (.MRG, the first 252)",
       4,
       true,
       0,
       {kCustNo, kName, kCity, kCredit, kBalance}},
      {"CUSTLIST",
       "a printable list with headings (.PRN)",
       6,
       true,
       0,
       {kCustNo, kName, kCity, kBalance}},
      {"CUSTTBL",
       "a lookup table of customer names and cities (.TBL)",
       8,
       false,
       0,
       {kCustNo, kName, kCity}},
  };
  return links;
}

}  // namespace

const std::vector<DemoLink>& DemoLinks() {
  // The lambda runs once, on the first call; later calls return the same list.
  static const std::vector<DemoLink> links = [] {
    std::vector<DemoLink> out;
    for (const LinkText& t : Texts()) out.push_back({t.name, t.description});
    return out;
  }();
  return links;
}

void WriteDemoLinks(Dos& dos, std::string_view drive) {
  for (const LinkText& t : Texts()) {
    exporting::LinkSpec spec;
    spec.databaseName = "CUSTOMER";
    spec.format = t.format;
    spec.trim = t.trim;
    spec.detailFile = t.detail;
    // Columns go into the specification in the order of the table row.
    for (int code : t.columns) {
      exporting::LinkColumn column;
      column.code = code;
      spec.columns.push_back(column);
    }
    std::unique_ptr<TextWriter> writer =
        dos.OpenOutput(std::string(drive) + std::string(t.name) + ".LNK", false);
    writer->Write(exporting::LinkSpecText(spec));
    writer->Close();
  }
}

}  // namespace vko
