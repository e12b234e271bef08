/*
 * Runs the chosen statistics report on the screen or the printer and turns its outcome into a
 * ReportEnd for the caller. RunReport picks one of three functions. The entry listing and the dump
 * hand a request with page shape, date style and message texts to the report code, which writes
 * its lines to a sink; the definition report manages without a request. A printed report turns the
 * printer on once the user has not backed out, and off again before it returns.
 */
#include "modules/statistics/report_dialogue.h"

#include "frame/date_entry.h"
#include "frame/definition_listing.h"
#include "jobs/reports/statistics_reports.h"
#include "modules/statistics/report_sinks.h"
#include "modules/statistics/statistics_messages.h"
#include "platform/message_numbers.h"

namespace vko::statistics {
namespace {

using namespace statistics_messages;

reports::ReportTexts Texts(ModuleFrame& frame) {
  reports::ReportTexts texts;
  texts.page = frame.GetMessage(kPage).first;
  texts.masterRecord = frame.GetMessage(msg::kMasterRecord).first;
  texts.noRecords = frame.GetMessage(kNoRecords).first;
  texts.detailFile = frame.GetMessage(msg::kDetailFile).first;
  texts.chainHeading = frame.GetMessage(kChainHeading).first;
  texts.linksHeading = frame.GetMessage(kLinksHeading).first;
  texts.chainOrder = frame.GetMessage(kChainOrder).first;
  texts.recordCount = frame.GetMessage(kRecordCount).first;
  texts.highestRecord = frame.GetMessage(kHighestRecord).first;
  texts.freeHead = frame.GetMessage(kFreeHead).first;
  return texts;
}

// The page shape has to belong to the sink that receives the lines, so `printer` must be the same
// choice by which the caller picks the sink.
reports::ReportRequest Request(ModuleFrame& frame, bool printer) {
  const CommonBlock& common = frame.common();
  reports::ReportRequest request;
  request.page = printer ? PrinterReportSink::Shape(common) : ScreenReportSink::Shape(common);
  request.dates = DateStyleOf(common);
  request.texts = Texts(frame);
  return request;
}

// Runs `report` on the printer or on the screen.
template <typename RunOn>
reports::ReportResult OnSink(ModuleFrame& frame, bool printer, RunOn report) {
  // The sink lives only for this call, and `report` takes it by its base class, so one lambda
  // serves both devices.
  if (printer) {
    PrinterReportSink sink(frame);
    return report(sink);
  }
  ScreenReportSink sink(frame);
  return report(sink);
}

// There is no source value for kBack, because Esc at the ready question is settled in this file
// before a report starts.
ReportEnd EndOf(reports::ReportEnd end) {
  switch (end) {
    case reports::ReportEnd::kDone: return ReportEnd::kDone;
    case reports::ReportEnd::kAborted: return ReportEnd::kAborted;
    case reports::ReportEnd::kRefused: return ReportEnd::kRefused;
  }
  return ReportEnd::kDone;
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
  // Shown before PrinterOn, so that the hint appears on the screen and not on the paper.
  frame.ShowMessage(msg::kWorking);
  k.NewLine();
  k.PrinterOn();
  return true;
}

ReportEnd DefinitionReport(ModuleFrame& frame, bool printer) {
  Kernel& k = frame.kernel();
  const DatabaseDefinition& def = frame.common().definition;
  if (printer) {
    if (!PrintDefinition(frame, def)) return ReportEnd::kBack;
    k.PrinterOn();
  } else {
    ListDefinition(frame, def, false);
    frame.WaitSpace();
  }
  frame.NewLines(2);
  // Without detail files there is no table to add, and the listing alone is the complete report.
  if (def.detailFileCount == 0) {
    k.PrinterOff();
    return ReportEnd::kDone;
  }
  if (!printer) {
    k.ClearScreen();
    frame.ShowTitle();
    frame.NewLines(2);
  }
  const reports::ReportTexts texts = Texts(frame);
  (void)OnSink(frame, printer, [&](reports::ReportSink& sink) {
    return reports::DetailFileTable(def, texts, sink);
  });
  frame.NewLines(2);
  if (printer) {
    k.PrinterOff();
  } else {
    frame.WaitSpace();
  }
  return ReportEnd::kDone;
}

ReportEnd EntryListing(ModuleFrame& frame, const ReportChoice& choice) {
  if (choice.printer && !ReadyPrinter(frame)) return ReportEnd::kBack;
  reports::ReportRequest request = Request(frame, choice.printer);
  request.include = choice.include;
  const reports::ReportResult result =
      OnSink(frame, choice.printer, [&](reports::ReportSink& sink) {
        return reports::EntryListing(frame.dos(), DatabaseRef(frame.block()), request, sink);
      });
  frame.kernel().PrinterOff();
  // Only a complete screen listing waits here, so that its last lines can be read; an aborted or
  // refused one returns at once.
  if (result.end == reports::ReportEnd::kDone && !choice.printer) {
    frame.NewLines(2);
    frame.WaitSpace();
  }
  return EndOf(result.end);
}

ReportEnd Dump(ModuleFrame& frame) {
  // The printer is fixed both in the sink and in the request, so the two agree without looking at
  // the choice.
  if (!ReadyPrinter(frame)) return ReportEnd::kBack;
  PrinterReportSink sink(frame);
  const reports::ReportResult result =
      reports::Dump(frame.dos(), DatabaseRef(frame.block()), Request(frame, true), sink);
  frame.kernel().PrinterOff();
  return EndOf(result.end);
}

}  // namespace

ReportEnd RunReport(ModuleFrame& frame, const ReportChoice& choice) {
  switch (choice.report) {
    case Report::kDefinition: return DefinitionReport(frame, choice.printer);
    case Report::kEntries: return EntryListing(frame, choice);
    case Report::kDump: return Dump(frame);
  }
  return ReportEnd::kDone;
}

}  // namespace vko::statistics
