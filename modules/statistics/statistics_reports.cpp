/*
 * Produces the three reports. The definition report writes its table straight to the kernel, while
 * the entry listing and the dump write through a ReportPage and read through a ReadOnlyEngine.
 * Those two open the database before the page begins, so a refused open prints no heading. An
 * aborted page makes them turn the printer off and return kAborted.
 */
#include "modules/statistics/statistics_reports.h"

#include <algorithm>

#include "engine/chains.h"
#include "engine/read_only.h"
#include "frame/definition_listing.h"
#include "platform/message_numbers.h"
#include "modules/statistics/report_page.h"
#include "modules/statistics/statistics_messages.h"

namespace vko::statistics {
namespace {

using namespace statistics_messages;

constexpr std::string_view kSeparator = "  ";

// A number wider than the column is kept whole and pushes the rest of the line right: 7 in width 5
// gets four blanks, 123456 stays as it is.
std::string RightAligned(long n, size_t width) {
  std::string text = std::to_string(n);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string LeftAligned(std::string text, size_t width) {
  // The max keeps resize from cutting a text that is already longer than the width.
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

// Asks for the printer to be made ready, then turns it on with the
// interruption hint on the screen; false on Esc.
bool ReadyPrinter(ModuleFrame& frame) {
  Kernel& k = frame.kernel();
  k.ClearScreen();
  k.NewLine();
  frame.ShowMessage(msg::kReadyToPrint);
  frame.NewLines(2);
  if (frame.WaitSpaceOrEsc() == 0) return false;
  frame.NewLines(2);
  frame.ShowMessage(msg::kWorking);
  k.NewLine();
  // The printer goes on last, so the prompt and the status text stay off the paper.
  k.PrinterOn();
  return true;
}

ReportEnd DefinitionReport(ModuleFrame& frame, bool printer) {
  Kernel& k = frame.kernel();
  const DatabaseDefinition& def = frame.common().definition;
  if (printer) {
    if (!PrintDefinition(frame, def)) return ReportEnd::kBack;
    // Turned on for the lines that follow the listing; both returns below turn it off again.
    k.PrinterOn();
  } else {
    ListDefinition(frame, def, false);
    frame.WaitSpace();
  }
  frame.NewLines(2);
  // Without detail files the table would have labels but no columns, so the report ends here.
  if (def.detailFileCount == 0) {
    k.PrinterOff();
    return ReportEnd::kDone;
  }
  if (!printer) {
    k.ClearScreen();
    frame.ShowTitle();
    frame.NewLines(2);
  }
  const int labels[] = {msg::kDetailFile, kChainOrder, kRecordCount, kHighestRecord, kFreeHead};
  size_t labelWidth = 0;
  // The labels come from the message file, so the column is measured from the longest one.
  for (const int m : labels) labelWidth = std::max(labelWidth, frame.GetMessage(m).first.size());
  for (const int m : labels) {
    std::string row = LeftAligned(frame.GetMessage(m).first, labelWidth);
    for (int d = 1; d <= def.detailFileCount; ++d) {
      const DetailFileDef& file = def.detail[d];
      switch (m) {
        case msg::kDetailFile: row += RightAligned(d, 7); break;
        // Six blanks and the one-letter order fill the same seven places as the numbers in the
        // other rows.
        case kChainOrder: row += std::string(6, ' ') + file.chainOrder; break;
        case kRecordCount: row += RightAligned(file.detailCount, 7); break;
        case kHighestRecord: row += RightAligned(file.highestRecord, 7); break;
        default: row += RightAligned(file.freeHead, 7); break;
      }
    }
    k.ShowText(row);
    k.NewLine();
    if (m == msg::kDetailFile) k.NewLine();
  }
  frame.NewLines(2);
  if (printer) {
    k.PrinterOff();
  } else {
    frame.WaitSpace();
  }
  return ReportEnd::kDone;
}


// Walks the master records in key order and, under each, the chains of the included detail files.
// Record 2 with key K1 is therefore listed before record 1 with key K2.
ReportEnd EntryListing(ModuleFrame& frame, const ReportChoice& choice) {
  Kernel& k = frame.kernel();
  const CommonBlock& common = frame.common();
  const DatabaseDefinition& def = common.definition;
  if (choice.printer && !ReadyPrinter(frame)) return ReportEnd::kBack;
  ReadOnlyEngine engine(frame.dos(), DatabaseRef(frame.block()));
  if (engine.Open() != OpenStatus::Opened) {
    // ReadyPrinter may already have turned the printer on, and the refusal message must not be
    // printed.
    k.PrinterOff();
    return ReportEnd::kRefused;
  }
  for (int d = 1; d <= def.detailFileCount; ++d) {
    // The listing loop skips files by this same test, so it does not read from a file that was
    // left unopened.
    if (choice.include[static_cast<size_t>(d)]) engine.OpenDetail(d);
  }
  ReportPage page(frame, choice.printer);
  page.Begin();
  const std::string recordLabel = frame.GetMessage(msg::kMasterRecord).first;
  const std::string none = frame.GetMessage(kNoRecords).first;
  // Joins the test for an abort with turning the printer off, so the early returns below need no
  // step of their own for it.
  const auto aborted = [&] {
    if (!page.aborted()) return false;
    k.PrinterOff();
    return true;
  };
  for (KeyPosition at = engine.FirstKey(); !at.atEnd; at = engine.NextKey()) {
    engine.ReadMaster(at.record);
    page.Show(recordLabel);
    for (int f = 1; f <= def.masterFieldCount; ++f) {
      page.FieldItem(f, engine.FieldBytes(f));
      if (aborted()) return ReportEnd::kAborted;
    }
    page.NewLine();
    if (aborted()) return ReportEnd::kAborted;
    for (int d = 1; d <= def.detailFileCount; ++d) {
      if (!choice.include[static_cast<size_t>(d)]) continue;
      const DetailFileDef& file = def.detail[d];
      const std::string label = LeftAligned(std::to_string(d) + ":", kLabelWidth);
      engine.FirstDetail(d);
      // No valid record straight after FirstDetail means this master record has none in the file.
      if (!engine.detail(d).valid()) {
        page.Show(label + none);
        page.NewLine();
        if (aborted()) return ReportEnd::kAborted;
        continue;
      }
      bool first = true;
      for (; engine.detail(d).valid(); engine.NextDetail(d)) {
        // The label stands before the first record only; later ones get as many blanks, so their
        // items line up.
        page.Show(first ? label : std::string(kLabelWidth, ' '));
        first = false;
        // Field numbers run on through the whole database: with four master fields and two in file
        // 1, file 2 starts at field 7.
        for (int f = file.firstField; f < file.firstField + file.detailFieldCount; ++f) {
          page.FieldItem(f, engine.FieldBytes(f));
          if (aborted()) return ReportEnd::kAborted;
        }
        page.NewLine();
        if (aborted()) return ReportEnd::kAborted;
      }
    }
    page.NewLine();
    if (aborted()) return ReportEnd::kAborted;
  }
  k.PrinterOff();
  // The menu clears the screen, so without this wait the last page would vanish at once.
  if (!choice.printer) {
    frame.NewLines(2);
    frame.WaitSpace();
  }
  engine.Close();
  return ReportEnd::kDone;
}

// Goes through each file by record number, not by key or chain, and prints the links as they are
// stored.
ReportEnd Dump(ModuleFrame& frame) {
  Kernel& k = frame.kernel();
  const CommonBlock& common = frame.common();
  const DatabaseDefinition& def = common.definition;
  if (!ReadyPrinter(frame)) return ReportEnd::kBack;
  ReadOnlyEngine engine(frame.dos(), DatabaseRef(frame.block()));
  if (engine.Open() != OpenStatus::Opened) {
    k.PrinterOff();
    return ReportEnd::kRefused;
  }
  ReportPage page(frame, true);
  page.Begin();
  const size_t keyWidth = static_cast<size_t>(def.fields[1].width);
  // The 8 matches what stands before the key on a master line: one status character, five places
  // for the number and two blanks.
  std::string line(keyWidth + 8, ' ');
  const std::string fileWord = frame.GetMessage(msg::kDetailFile).first;
  for (int d = 1; d <= def.detailFileCount; ++d) {
    // 17 is the width of one file's group below: two blanks and three numbers of five places.
    line += LeftAligned(std::string(kSeparator) + "  " + fileWord + std::to_string(d), 17);
  }
  page.Show(line);
  page.NewLine();
  line.assign(keyWidth + 8, ' ');
  const std::string chainHeading = frame.GetMessage(kChainHeading).first;
  for (int d = 1; d <= def.detailFileCount; ++d) line += chainHeading.substr(0, 17);
  page.Show(line);
  page.NewLine();
  const auto stopped = [&] {
    page.Interruption();
    return page.aborted();
  };
  bool aborted = false;
  for (int16_t r = 1; r <= def.masterCount && !aborted; ++r) {
    engine.ReadMaster(r);
    std::string_view key = engine.FieldBytes(1);
    line = std::string(1, engine.masterBytes()[kStatusAt]) + RightAligned(r, 5) +
           std::string(kSeparator) + std::string(key);
    for (int d = 1; d <= def.detailFileCount; ++d) {
      const ChainEnds ends = GetChainEnds(engine.masterBytes(), d);
      line += std::string(kSeparator) + RightAligned(ends.head, 5) + RightAligned(ends.tail, 5) +
              RightAligned(ends.count, 5);
    }
    page.Show(line);
    page.NewLine();
    // The page's own abort is tested first, so a report that has already ended does not poll for
    // another key.
    aborted = page.aborted() || stopped();
  }
  for (int d = 1; d <= def.detailFileCount && !aborted; ++d) {
    const DetailFileDef& file = def.detail[d];
    const FieldDef& firstField = def.fields[static_cast<size_t>(file.firstField)];
    engine.OpenDetail(d);
    for (int i = 0; i < 3 && !page.aborted(); ++i) page.NewLine();
    page.Show(fileWord + std::to_string(d));
    page.NewLine();
    // The width is measured on a zero-filled value of the field and limited to 20, so it is known
    // before any record is read. A 10-character field gives 10, a 30-character one gives 20.
    const size_t textWidth = std::min<size_t>(
        FieldText(firstField, std::string(static_cast<size_t>(StorageWidth(firstField)), '\0'),
                  common).size(), 20);
    // The 10 covers the status character, the five-place number and the two separators around the
    // text.
    page.Show(std::string(textWidth + 10, ' ') + frame.GetMessage(kLinksHeading).first);
    page.NewLine();
    aborted = page.aborted();
    for (int16_t n = 1; n <= file.highestRecord && !aborted; ++n) {
      engine.ReadDetailRecord(d, n);
      const std::string_view record = engine.detailBytes(d);
      std::string text = FieldText(firstField, engine.FieldBytes(file.firstField), common);
      // Cuts or pads the text to the measured width, which keeps the link columns under their
      // heading.
      text.resize(textWidth, ' ');
      const DetailLinks links = GetDetailLinks(record);
      // In a chain from record 3 to record 2, both owned by master 2, record 3 shows -1, 2, 2 and
      // record 2 shows 3, -1, 2.
      line = std::string(1, record[kStatusAt]) + RightAligned(n, 5) + std::string(kSeparator) +
             text + std::string(kSeparator) + RightAligned(links.previous, 5) +
             RightAligned(links.next, 5) + RightAligned(GetDetailOwner(record), 5) +
             std::string(kSeparator);
      page.Show(line);
      page.NewLine();
      aborted = page.aborted() || stopped();
    }
  }
  // The loops stop through the aborted flag instead of returning, so a finished and an aborted
  // dump both close the engine and turn the printer off here.
  engine.Close();
  if (!aborted) k.NewLine();
  k.PrinterOff();
  return aborted ? ReportEnd::kAborted : ReportEnd::kDone;
}

}  // namespace

ReportEnd RunReport(ModuleFrame& frame, const ReportChoice& choice) {
  switch (choice.report) {
    case Report::kDefinition: return DefinitionReport(frame, choice.printer);
    case Report::kEntries: return EntryListing(frame, choice);
    case Report::kDump: return Dump(frame);
  }
  // Reached only when the choice matches none of the cases above; nothing is printed then.
  return ReportEnd::kDone;
}

}  // namespace vko::statistics
