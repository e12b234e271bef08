/*
 * Writes the demo database through the engine and makes its name-sorted extract. WriteDemoDatabase
 * parses the description, creates empty files, opens them with an Engine and hands each generated
 * customer to AddCustomer, which adds the entry and then its orders and notes. WriteDemoExtract
 * works later on the finished database and reads its definition from the drive. A mistake in the
 * built-in data raises a logic_error, while trouble with the files is a run-time error or a
 * Problem.
 */
#include "tools/vkotool/demo_database.h"

#include <stdexcept>
#include <vector>

#include "engine/create_database.h"
#include "engine/definition.h"
#include "engine/engine.h"
#include "engine/extract_builder.h"
#include "platform/error_places.h"
#include "platform/run_time_error.h"
#include "tools/vkotool/description.h"
#include "values/database_ref.h"
#include "values/mbf.h"

namespace vko {
namespace {

// Field numbers of the demo description.
enum DemoField {
  // The names without a value count on from 1, so their order must be that of the field lines in
  // kDemoDescription; kOrderDate comes out as 14 and kNoteDate as 18.
  kCustNo = 1,
  kName,
  kStreet,
  kZip,
  kCity,
  kCountry,
  kPhone,
  kSince,
  kCredit,
  kDiscount,
  kBalance,
  kRate,
  kFactor,
  kOrderDate,
  kItem,
  kQuantity,
  kAmount,
  kNoteDate,
  kNote,
};

// Number fields are set as encoded bytes and not as digits, so each numeric value passes through
// here on its way to SetFieldBytes.
std::string Number(double v) {
  const std::optional<std::string> bytes = EncodeMbf(v);
  if (!bytes) throw std::logic_error("demo number out of range");
  return *bytes;
}

void AddCustomer(Engine& e, const DemoCustomer& c) {
  if (e.FindByKey(c.custno).found) return;  // the numbers are unique; never twice
  e.SetFieldBytes(kCustNo, c.custno);
  e.SetFieldBytes(kName, c.name);
  e.SetFieldBytes(kStreet, c.street);
  e.SetFieldBytes(kZip, c.zip);
  e.SetFieldBytes(kCity, c.city);
  e.SetFieldBytes(kCountry, c.country);
  e.SetFieldBytes(kPhone, c.phone);
  e.SetFieldBytes(kSince, c.since);
  e.SetFieldBytes(kCredit, Number(c.credit));
  e.SetFieldBytes(kDiscount, Number(c.discount));
  e.SetFieldBytes(kBalance, Number(c.balance));
  e.SetFieldBytes(kRate, Number(c.rate));
  e.SetFieldBytes(kFactor, Number(c.factor));
  // The entry has to exist before its orders and notes, which are linked to it below.
  e.AddMaster();

  // Detail files count from 1 in the order of the description: 1 holds the orders, 2 the notes.
  e.SelectDetailFile(1);
  for (const DemoOrder& o : c.orders) {
    // A full file ends the orders of this customer without an error; the entry stays and its notes
    // are still tried.
    if (e.PrepareDetail(o.date).status == StatusFileFull) break;
    e.SetFieldBytes(kOrderDate, o.date);
    e.SetFieldBytes(kItem, o.item);
    e.SetFieldBytes(kQuantity, Number(o.quantity));
    e.SetFieldBytes(kAmount, Number(o.amount));
    e.LinkDetail();
  }
  e.SelectDetailFile(2);
  for (const DemoNote& n : c.notes) {
    if (e.PrepareDetail(n.date).status == StatusFileFull) break;
    e.SetFieldBytes(kNoteDate, n.date);
    e.SetFieldBytes(kNote, n.text);
    e.LinkDetail();
  }
}

}  // namespace

std::string WriteDemoDatabase(Dos& dos, std::string_view drive, int customers) {
  const std::string today = TodayStoredDate();
  const DescriptionResult parsed = ParseDescription(kDemoDescription, "demo", today);
  if (!parsed.ok) throw std::logic_error(parsed.error);
  const Description& d = parsed.description;
  CreateDatabase(dos, drive, d.databaseName, d.definition);

  DatabaseValues common;
  common.dataDrive = std::string(drive);
  common.databaseName = d.databaseName;
  common.todayDate = today;
  common.definition = d.definition;
  try {
    Engine e(dos, common);
    // Raised inside the try block, so that the new files are removed in this case too.
    if (e.OpenDatabase() != OpenStatus::Opened) {
      Raise(kPermissionDenied, place::kToolDemoInUse, "the new demo database is in use");
    }
    for (const DemoCustomer& c : MakeDemoCustomers(customers, kDemoSeed)) AddCustomer(e, c);
    e.CloseDatabase();
  } catch (const RunTimeError&) {
    // The Engine was local to the try block and is already destroyed here, before its files are
    // deleted.
    const DatabaseRef db(common);
    std::vector<std::string> names = {db.File(kDefinitionExtension), db.File(kIndexExtension),
                                      db.File(kMasterExtension)};
    // Runs over the detail files the definition declares, two for the demo.
    for (int k = 1; k <= common.definition.detailFileCount; ++k) {
      names.push_back(db.File(DetailExtension(k)));
    }
    for (const std::string& name : names) {
      try {
        if (dos.Exists(name)) dos.Delete(name);
      } catch (const RunTimeError&) {
        // the first error is the one to report
      }
    }
    // Passes on the error that led here, as any raised while deleting was dealt with inside the
    // loop.
    throw;
  }
  return d.databaseName;
}

Result<std::string> WriteDemoExtract(Dos& dos, std::string_view drive) {
  DatabaseValues db;
  db.dataDrive = std::string(drive);
  db.databaseName = std::string(kDemoDatabaseName);
  db.todayDate = TodayStoredDate();
  if (ReadDefinition(dos, db) != DefinitionStatus::Ok) {
    return Problem{"the demo database cannot be read"};
  }
  ExtractRequest request;
  request.name = std::string(kDemoExtractName);
  // Sorting by the name field is what gives the extract its order.
  request.sortField = kName;
  const Result<ExtractMade> made = MakeExtract(dos, db, request);
  if (!made) return Problem{made.problem()};
  return request.name;
}

}  // namespace vko
