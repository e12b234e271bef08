// The restructure tests' database: SHOP with a master record of three
// fields and two detail files, holding values in every field, chains of
// several records and a free detail record.
//
//   master   1 KEY C4, 2 AMOUNT number (2 decimals), 3 CITY C6
//   file 1   4 NOTE C3, 5 SIZE C4 (ascending on NOTE)
//   file 2   6 WHEN date (entry order)
//
// ANNA (12.50, OSLO) owns DDD, BBB, FFF in file 1 and one date in file 2;
// BERT (3.00, ROMA) owns XXX; CARL (0, LIMA) owned ZZZ, deleted, so that
// record 4 of file 1 is free.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/extract_builder.h"
#include "jobs/mask/mask_file.h"
#include "jobs/restructure/restructure.h"
#include "jobs/restructure/working_definition.h"
#include "tests/support/database_builder.h"
#include "values/dates.h"
#include "values/value_codec.h"

namespace vko::testing {
using namespace restructure;

inline const std::string kToday = std::string("\x7E\x0C\x18", 3);  // 2026-12-24

inline std::string NumberBytes(double value) {
  std::string bytes(8, '\0');
  PutNumber(bytes, 0, value);
  return bytes;
}

inline void AddMasterWith(Engine& e, const std::string& key, double amount,
                          const std::string& city) {
  e.FindByKey(key);
  e.ClearMaster();
  e.SetFieldBytes(1, key);
  e.SetFieldNumber(2, amount);
  e.SetFieldBytes(3, city);
  e.AddMaster();
}

inline void LinkWith(Engine& e, int r, int k, const std::vector<std::string>& values) {
  e.ReadMaster(static_cast<int16_t>(r));
  e.SelectDetailFile(k);
  const int first = e.definition().detail[static_cast<size_t>(k)].firstField;
  e.PrepareDetail(values.front());
  for (size_t i = 0; i < values.size(); ++i) {
    e.SetFieldBytes(first + static_cast<int>(i), values[i]);
  }
  e.LinkDetail();
}

inline void BuildShop(Dos& dos) {
  MakeDatabase(dos, "SHOP",
               {{0, 4, 'C', "KEY"},
                {0, 8, '2', "AMOUNT"},
                {0, 6, 'C', "CITY"},
                {1, 3, 'C', "NOTE"},
                {1, 4, 'C', "SIZE"},
                {2, 10, 'D', "WHEN"}},
               "AE");
  WithDatabase(dos, "SHOP", [](Engine& e) {
    AddMasterWith(e, "ANNA", 12.5, "OSLO");
    AddMasterWith(e, "BERT", 3, "ROMA");
    AddMasterWith(e, "CARL", 0, "LIMA");
    LinkWith(e, 1, 1, {"DDD", "d"});
    LinkWith(e, 2, 1, {"XXX", "x"});
    LinkWith(e, 1, 1, {"BBB", "b"});
    LinkWith(e, 3, 1, {"ZZZ", "z"});
    LinkWith(e, 1, 1, {"FFF", "f"});
    LinkWith(e, 1, 2, {PackDate(2026, 12, 1)});
    Unlink(e, 3, 1, "ZZZ");
  });
  if (auto* logged = dynamic_cast<FaultDos*>(&dos)) logged->writes.clear();
}

// The restructure of SHOP that `edit` makes to the working copy, with the
// fields of detail file `file` (0: the master record) the ones changed.
template <typename Edit>
Restructure PlanFor(Dos& dos, int file, Edit edit) {
  const DatabaseDefinition def = LoadDefinition(dos, "B:SHOP.DEF");
  WorkingDefinition w = StartWorking(def);
  SelectFile(w, file);
  edit(w);
  return PlanOf(def, w, kToday);
}

inline void PutFile(Dos& dos, const std::string& name, std::string_view bytes) {
  const auto out = dos.OpenOutput(name, false);
  out->Write(bytes);
  out->Close();
}

// The files beside SHOP that name its fields, laid out as another program
// might (bare and quoted texts, LF and CR LF line ends):
//   SHOPL.LNK   CSV of KEY, CITY and NOTE with detail file 1
//   SHOPC.CPY   KEY, AMOUNT added to, CITY set
//   SHOP.MSK    the default mask, with LF line ends
//   BYNOTE      a detail extract on NOTE; BYCITY a master extract on CITY
inline const std::vector<std::string> kShopSpecs = {"B:SHOPL.LNK",  "B:SHOPC.CPY",  "B:SHOP.MSK",
                                                    "B:BYNOTE.EXT", "B:BYNOTE.BRW", "B:BYCITY.EXT",
                                                    "B:BYCITY.BRW"};

inline void WriteShopSpecs(Dos& dos) {
  PutFile(dos, "B:SHOPL.LNK", "SHOP,1,1,1,3\n1,Key,\"\"\n3,City,\n4,\"Note\",\"\"\n");
  PutFile(dos, "B:SHOPC.CPY", "\"SHOP\",1,0,1,2,1,2,5,3\r\n1,=\r\n2,\"+\"\r\n3,=\r\n");
  DatabaseValues db;
  db.databaseName = "SHOP";
  db.definition = LoadDefinition(dos, "B:SHOP.DEF");
  db.todayDate = kToday;
  const auto mask = mask::WriteDefaultMask(dos, "B:SHOP.MSK", db.definition, "SHOP", 80, 25, "");
  if (!mask) throw std::runtime_error(mask.problem());
  {
    // Written with LF line ends, as another mask maker may.
    std::string bytes;
    const auto file = dos.OpenExistingRecords("B:SHOP.MSK", 1);
    file->ReadRun(1, static_cast<int>(file->Size()), bytes);
    std::string lf;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] != '\r' || i + 1 >= bytes.size() || bytes[i + 1] != '\n') lf += bytes[i];
    }
    PutFile(dos, "B:SHOP.MSK", lf);
  }
  for (const auto& [name, field] : {std::pair{"BYNOTE", 4}, std::pair{"BYCITY", 3}}) {
    ExtractRequest request;
    request.name = name;
    request.sortField = field;
    const Result<ExtractMade> made = MakeExtract(dos, db, request);
    if (!made) throw std::runtime_error(made.problem());
  }
  if (auto* logged = dynamic_cast<FaultDos*>(&dos)) logged->writes.clear();
}

// The bytes of each of SHOP's specifications ("" for one not there).
inline std::vector<std::string> ShopSpecBytes(FaultDos& dos) {
  std::vector<std::string> bytes;
  for (const std::string& name : kShopSpecs) {
    bytes.push_back(dos.Exists(name) ? dos.Bytes(name.substr(2)) : std::string());
  }
  return bytes;
}

// A field name padded as stored.
inline std::string Padded(std::string name) {
  name.resize(16, '.');
  return name;
}

}  // namespace vko::testing
