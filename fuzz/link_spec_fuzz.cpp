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
#include "modules/link/export_format.h"
#include "modules/link/export_job.h"
#include "modules/link/link_spec.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"

using namespace vko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryDos dos;
  DatabaseValues db = fuzz::EmptySampleDatabase();
  db.definition = DecodeDefinition(fuzz::SampleFiles().at("DEF"));
  for (const auto& [extension, bytes] : fuzz::SampleFiles()) dos.SetFile(fuzz::SampleFile(extension), bytes);
  const DatabaseDefinition& def = db.definition;
  try {
    const Result<link::LinkSpec> read =
        link::ParseLinkSpecText(fuzz::InputView(data, size), "B:T.LNK", def);
    if (!read) return 0;
    const link::LinkSpec& spec = read.value();
    fuzz::Require(spec.format >= 1 && spec.format <= link::kFormatCount);
    fuzz::Require(spec.detailFile >= 0 && spec.detailFile <= def.detailFileCount);
    fuzz::Require(!spec.columns.empty() && spec.columns.size() <= link::kMaxLinkColumns + 1);
    for (const link::LinkColumn& c : spec.columns) {
      fuzz::Require(c.code <= def.fieldCount);
      if (c.code > 0) {
        const int file = def.fields[static_cast<size_t>(c.code)].fileNumber;
        fuzz::Require(file == 0 || file == spec.detailFile);
      }
      if (c.code == link::kLookupColumn) fuzz::Require(c.lookupField >= 1 && !c.lookupTable.empty());
    }
    const Result<link::LinkSpec> again =
        link::ParseLinkSpecText(link::EncodeLinkSpec(spec), "B:T.LNK", def);
    fuzz::Require(again && link::EncodeLinkSpec(again.value()) == link::EncodeLinkSpec(spec));

    for (const link::RecordSource source :
         {link::RecordSource::kKeyOrder, link::RecordSource::kFileOrder}) {
      link::ExportChoices choices;
      choices.link = spec;
      choices.source = source;
      choices.output = "B:OUT.MRG";
      choices.dates.format = 5;
      choices.dates.today = db.todayDate;
      const Result<link::ExportCounts> counts = link::RunExport(dos, db, choices);
      if (counts) fuzz::Require(counts.value().rows <= link::FormatOf(spec.format).rowLimit);
    }
  } catch (const RunTimeError&) {
  }
  return 0;
}
