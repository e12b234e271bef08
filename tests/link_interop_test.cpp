// Exported files opened by a spreadsheet program: a fixture exported as DIF,
// SYLK, format 1 and format 7, each converted to CSV by Gnumeric's ssconvert,
// and every cell compared with the database's values (numbers as numbers,
// dates as the exported text or the same date in ssconvert's form, accented
// letters as they were in the PC character set, a text's double quotes
// kept). Without ssconvert the test is skipped; CI installs it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "jobs/export/export_test_support.h"
#include "platform/pc_charset.h"
#include "tests/process_runner.h"

namespace vko::exporting {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

bool HaveSsconvert() { return std::system("command -v ssconvert >/dev/null 2>&1") == 0; }
bool HaveLibreOffice() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

// The cells of a CSV text as ssconvert writes it (quotes around cells that
// hold a comma or a quote, a doubled quote inside).
Rows ParseCsv(const std::string& text) {
  Rows rows(1);
  std::string cell;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(cell);
      cell.clear();
    } else if (c == '\n') {
      rows.back().push_back(cell);
      cell.clear();
      rows.emplace_back();
    } else if (c != '\r') {
      cell += c;
    }
  }
  if (!cell.empty() || !rows.back().empty()) {
    rows.back().push_back(cell);
  } else {
    rows.pop_back();
  }
  return rows;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Expected {
  std::string key;
  std::string name;  // UTF-8
  double amount;
  std::string date;  // YYYY-MM-DD, empty for none
};

// "2020-03-01" as exported, or the same date as ssconvert writes a cell it
// took for a date ("2020/03/01").
bool SameDate(const std::string& cell, const std::string& date) {
  if (date.empty()) return cell.find_first_not_of(' ') == std::string::npos;
  const std::string converted =
      date.substr(0, 4) + "/" + date.substr(5, 2) + "/" + date.substr(8, 2);
  return cell == date || cell == converted;
}

TEST(LinkInterop, SpreadsheetsReadTheCellsOfDifSylkAndCsv) {
  if (!HaveSsconvert()) GTEST_SKIP() << "ssconvert (Debian package gnumeric) is not installed";
  testing::SalesExport e;
  vko::testing::AddRecords(
      e.dos, e.common,
      {{{"CARL", "Zo\x89 Caf\x82 ", testing::Number(-3.25), PackDate(99, 12, 31)}, {}},
       {{"DORA", "Say \"hi\"", testing::Number(1), EmptyDate()}, {}}});
  const std::vector<Expected> expected = {
      {"ANNA", "Anna Berg", 12.5, "2020-03-01"},
      {"BERT", "Bert & Co", 7, ""},
      {"CARL", "Zoë Café", -3.25, "1999-12-31"},
      {"DORA", "Say \"hi\"", 1, ""},
  };
  // Year first: a spreadsheet reads DD-MM-YYYY as month first in some
  // locales, YYYY-MM-DD in all.
  e.common.dateFormat = 2;
  // The files as the link module names them, opened as ssconvert finds them
  // (no importer named) with each format's own character set; SYLK in the
  // one Gnumeric reads it in.
  struct Case {
    int format;
    const char* charset;
    const char* file;
    const char* importer;
  };
  const Case cases[] = {
      {5, "", "OUT.DIF", ""},
      {4, "WINDOWS-1252", "sales.slk", ""},
      {1, "", "OUT.MRG", ""},
      {7, "", "OUT.PRN", ""},
      {1, "", "sales1.csv", "-I Gnumeric_stf:stf_csvtab "},
  };
  vko::testing::ScratchDir scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ExportChoices choices =
        e.Choices("SALES," + std::to_string(c.format) + ",1,0,4\r\n1,,\r\n2,,\r\n3,,\r\n4,,\r\n");
    choices.charset = c.charset;
    const std::string bytes = e.Bytes(choices);
    const fs::path in = fs::path(scratch.path()) / c.file;
    const fs::path out = fs::path(scratch.path()) / (std::string(c.file) + ".out.csv");
    std::ofstream(in, std::ios::binary) << bytes;
    const std::string command = "ssconvert " + std::string(c.importer) + "'" + in.string() + "' '" +
                                out.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const Rows rows = ParseCsv(ReadFile(out));
    size_t found = 0;
    for (const Expected& x : expected) {
      for (const std::vector<std::string>& row : rows) {
        if (row.empty() || row[0] != x.key) continue;
        ++found;
        ASSERT_EQ(row.size(), 4u) << x.key;
        EXPECT_EQ(row[1], x.name);
        EXPECT_NEAR(std::strtod(row[2].c_str(), nullptr), x.amount, 1e-9) << row[2];
        EXPECT_TRUE(SameDate(row[3], x.date)) << row[3] << " for " << x.date;
      }
    }
    EXPECT_EQ(found, expected.size());
  }
}

// LibreOffice as a new user has it, in an English and a German locale: the
// CSV formats (under a .csv name, which takes LibreOffice's CSV import) and
// SYLK (under the link module's .MRG name) in their own character sets,
// every accent and quote read right. (LibreOffice reads DIF in the set its
// import dialog offers and, in a German locale, takes no DIF number with a
// decimal point, so DIF is left to the Gnumeric test.)
TEST(LinkInterop, LibreOfficeReadsTheAccentsOfEachFormatsOwnCharacterSet) {
  if (!HaveLibreOffice())
    GTEST_SKIP() << "soffice (Debian package libreoffice-calc) is not installed";
  testing::SalesExport e;
  vko::testing::AddRecords(e.dos, e.common,
                           {{{"CARL", "Zo\x89 Caf\x82 ", testing::Number(-3.25), EmptyDate()}, {}},
                            {{"DORA", "Say \"hi\"", testing::Number(1), EmptyDate()}, {}}});
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"ANNA", "Anna Berg"}, {"BERT", "Bert & Co"}, {"CARL", "Zoë Café"}, {"DORA", "Say \"hi\""}};
  struct Case {
    int format;
    const char* file;
  };
  const Case cases[] = {{1, "sales1.csv"}, {7, "sales7.csv"}, {4, "OUT.MRG"}};
  vko::testing::ScratchDir scratch;
  const fs::path dir(scratch.path());
  for (const char* locale : {"en_US.UTF-8", "de_DE.UTF-8"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(locale) + " " + c.file);
      const fs::path in = dir / c.file;
      const fs::path outDir = dir / "converted";
      fs::remove_all(outDir);
      std::ofstream(in, std::ios::binary)
          << e.Bytes("SALES," + std::to_string(c.format) + ",1,0,2\r\n1,,\r\n2,,\r\n");
      const std::string command = "HOME='" + (dir / "home").string() + "' LANG=" + locale +
                                  " LC_ALL=" + locale +
                                  " soffice --headless --convert-to csv --outdir '" +
                                  outDir.string() + "' '" + in.string() + "' >/dev/null 2>&1";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
      const Rows rows = ParseCsv(ReadFile(outDir / (in.stem().string() + ".csv")));
      size_t found = 0;
      for (const auto& [key, name] : expected) {
        for (const std::vector<std::string>& row : rows) {
          if (row.size() < 2 || row[0] != key) continue;
          ++found;
          EXPECT_EQ(row[1], name);
        }
      }
      EXPECT_EQ(found, expected.size());
    }
  }
}

}  // namespace
}  // namespace vko::exporting
