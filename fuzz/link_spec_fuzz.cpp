// Fuzz target: a link specification read against the sample database SHOP
// (sample_database.h). The input is the .LNK file. A link the reader
// accepts must hold only what an export can use (a format and detail file
// that exist, field columns of the master or the link's detail file, at
// most 255 columns), must read back the same from its own encoding, and is
// then exported in key order and in file order, which may refuse it but
// must not fail otherwise.
#include <cstdlib>

#include "engine/definition.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/sample_database.h"
#include "jobs/export/export_format.h"
#include "jobs/export/export_job.h"
#include "jobs/export/link_spec.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"

using namespace vko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryDos dos;
  DatabaseValues db = fuzz::EmptySampleDatabase();
  db.definition = DecodeDefinition(fuzz::SampleFiles().at("DEF"));
  for (const auto& [extension, bytes] : fuzz::SampleFiles())
    dos.SetFile(fuzz::SampleFile(extension), bytes);
  const DatabaseDefinition& def = db.definition;
  try {
    const Result<exporting::LinkSpec> read =
        exporting::ParseLinkSpecText(fuzz::InputView(data, size), "B:T.LNK", def);
    if (!read) return 0;
    const exporting::LinkSpec& spec = read.value();
    fuzz::Require(spec.format >= 1 && spec.format <= exporting::kFormatCount);
    fuzz::Require(spec.detailFile >= 0 && spec.detailFile <= def.detailFileCount);
    fuzz::Require(!spec.columns.empty() && spec.columns.size() <= exporting::kMaxLinkColumns + 1);
    for (const exporting::LinkColumn& c : spec.columns) {
      fuzz::Require(c.code <= def.fieldCount);
      if (c.code > 0) {
        const int file = def.fields[static_cast<size_t>(c.code)].fileNumber;
        fuzz::Require(file == 0 || file == spec.detailFile);
      }
      if (c.code == exporting::kLookupColumn)
        fuzz::Require(c.lookupField >= 1 && !c.lookupTable.empty());
    }
    const Result<exporting::LinkSpec> again =
        exporting::ParseLinkSpecText(exporting::EncodeLinkSpec(spec), "B:T.LNK", def);
    fuzz::Require(again &&
                  exporting::EncodeLinkSpec(again.value()) == exporting::EncodeLinkSpec(spec));

    for (const exporting::RecordSource source :
         {exporting::RecordSource::kKeyOrder, exporting::RecordSource::kFileOrder}) {
      exporting::ExportChoices choices;
      choices.link = spec;
      choices.source = source;
      choices.output = "B:OUT.MRG";
      choices.dates.format = 5;
      choices.dates.today = db.todayDate;
      const Result<exporting::ExportCounts> counts = exporting::RunExport(dos, db, choices);
      if (counts) fuzz::Require(counts.value().rows <= exporting::FormatOf(spec.format).rowLimit);
    }
  } catch (const RunTimeError&) {
  }
  return 0;
}
