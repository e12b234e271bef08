// Test database builder: small, new, consistent databases made through the
// engine's own writers, on any Dos (mostly the fault-injecting FaultDos,
// whose log of record writes serves the write-order checks), and the few
// steps a module takes to fill them.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/chains.h"
#include "engine/create_index.h"
#include "engine/definition.h"
#include "engine/engine.h"
#include "platform/dos.h"
#include "tests/support/fault_dos.h"
#include "values/database_ref.h"

namespace vko::testing {

struct FieldSpec {
  int file;  // 0 master, k detail file k
  int width;
  char type;
  std::string name;
};

// Lays out `def`'s tables for `fields` (master fields first, then each
// detail file's run, names as given) and one chain order letter per detail
// file: the counts, each detail file's first field, and the record lengths.
inline void LayOutFields(DatabaseDefinition& def, const std::vector<FieldSpec>& fields,
                         const std::string& chainOrders) {
  def.fieldCount = static_cast<int>(fields.size());
  def.detailFileCount = static_cast<int>(chainOrders.size());
  for (int k = 1; k <= def.detailFileCount; ++k) {
    def.detail[k].chainOrder = chainOrders[static_cast<size_t>(k - 1)];
    def.detail[k].detailRecordLength = 7;
  }
  def.masterRecordLength = static_cast<int16_t>(MasterFieldsAt(def.detailFileCount));
  for (size_t i = 0; i < fields.size(); ++i) {
    const int f = static_cast<int>(i) + 1;
    FieldDef& fd = def.fields[f];
    fd.fileNumber = fields[i].file;
    fd.width = fields[i].width;
    fd.type = fields[i].type;
    fd.name = fields[i].name;
    const int width = StorageWidth(fd);
    if (fd.fileNumber == 0) {
      def.masterFieldCount = f;
      def.masterRecordLength = static_cast<int16_t>(def.masterRecordLength + width);
    } else {
      DetailFileDef& d = def.detail[fd.fileNumber];
      if (d.detailFieldCount == 0) d.firstField = f;
      d.detailFieldCount += 1;
      d.detailRecordLength = static_cast<int16_t>(d.detailRecordLength + width);
    }
  }
}

// A consistent new database `name` on B: with the given fields (master
// fields first, then each detail file's run) and one chain order letter per
// detail file. The write log starts empty.
inline DatabaseValues MakeDatabase(Dos& dos, const std::string& name,
                                   const std::vector<FieldSpec>& fields,
                                   const std::string& chainOrders = "") {
  DatabaseValues common;
  common.dataDrive = "B:";
  common.databaseName = name;
  common.todayDate = std::string("\x7E\x0C\x16", 3);  // 2026-12-22
  DatabaseDefinition& def = common.definition;
  def.defName = name;
  def.databaseTitle = "Test database";
  def.createdDate = std::string("\x7D\x01\x01", 3);  // 2025-01-01
  def.changedDate = def.createdDate;
  def.password = "        ";
  LayOutFields(def, fields, chainOrders);
  WriteDefinition(dos, common);
  const DatabaseRef db(common);
  dos.OpenRecords(db.File(kMasterExtension), def.masterRecordLength);
  CreateIndex(dos, db.File(kIndexExtension), def.fields[1].width);
  if (auto* logged = dynamic_cast<FaultDos*>(&dos)) logged->writes.clear();
  return common;
}

// SHOP: KEY (C 4) and AMOUNT (2) in the master; detail file 1 "A" on NOTE
// (C 3), 2 "E" on TEXT (C 2), 3 "A" on QTY (0), 4 "D" on WHEN (D).
inline DatabaseValues MakeShop(Dos& dos) {
  return MakeDatabase(dos, "SHOP",
                      {{0, 4, 'C', "KEY"},
                       {0, 8, '2', "AMOUNT"},
                       {1, 3, 'C', "NOTE"},
                       {2, 2, 'C', "TEXT"},
                       {3, 6, '0', "QTY"},
                       {4, 8, 'D', "WHEN"}},
                      "AEAD");
}

// Adds a master record with `key` the way a module does; returns its number.
inline int AddEntry(Engine& e, const std::string& key) {
  e.FindByKey(key);
  e.ClearMaster();
  e.SetFieldBytes(1, key);
  e.AddMaster();
  return e.masterRecord();
}

// Links a record whose first field is `value` (storage form) under master r.
inline void Link(Engine& e, int r, int k, const std::string& value) {
  e.ReadMaster(static_cast<int16_t>(r));
  e.SelectDetailFile(k);
  e.PrepareDetail(value);
  e.SetFieldBytes(e.definition().detail[k].firstField, value);
  e.LinkDetail();
}

// Deletes the first record of chain k of master r whose first field is
// `value` (storage form); false when the chain holds none.
inline bool Unlink(Engine& e, int r, int k, const std::string& value) {
  e.ReadMaster(static_cast<int16_t>(r));
  e.SelectDetailFile(k);
  for (e.FirstDetail(); e.detail().valid(); e.NextDetail()) {
    if (e.FieldBytes(e.definition().detail[k].firstField) == value) {
      e.DeleteDetail();
      return true;
    }
  }
  return false;
}

// The first-field values of chain k of master r, head to tail.
inline std::vector<std::string> Chain(Engine& e, int r, int k) {
  e.ReadMaster(static_cast<int16_t>(r));
  e.SelectDetailFile(k);
  e.FirstDetail();
  std::vector<std::string> values;
  while (e.detail().valid()) {
    values.emplace_back(e.FieldBytes(e.definition().detail[k].firstField));
    e.NextDetail();
  }
  return values;
}

// Opens the database `name` on B:, runs `change` on it and closes it.
inline void WithDatabase(Dos& dos, const std::string& name,
                         const std::function<void(Engine&)>& change) {
  DatabaseValues db;
  db.databaseName = name;
  if (ReadDefinition(dos, db) != DefinitionStatus::Ok) {
    throw std::runtime_error(name + " cannot be opened");
  }
  Engine e(dos, db);
  if (e.OpenDatabase() != OpenStatus::Opened) throw std::runtime_error(name + " cannot be opened");
  change(e);
  e.CloseDatabase();
}

// SHOP with ANNA (detail file 1, in ascending order: BBB DDD FFF, entered as
// DDD, BBB, FFF; detail file 2, in entry order: t2 t1), BERT (XXX in file 1,
// between ANNA's records) and CARL, whose one record in file 1 was deleted,
// so that file 1 has a free record and file 2 none.
inline void MakeChainedShop(Dos& dos) {
  MakeShop(dos);
  WithDatabase(dos, "SHOP", [](Engine& e) {
    for (const char* key : {"ANNA", "BERT", "CARL"}) AddEntry(e, key);
    Link(e, 1, 1, "DDD");
    Link(e, 2, 1, "XXX");
    Link(e, 1, 1, "BBB");
    Link(e, 3, 1, "ZZZ");
    Link(e, 1, 1, "FFF");
    Link(e, 1, 2, "t1");
    Link(e, 1, 2, "t2");
    Unlink(e, 3, 1, "ZZZ");
  });
  if (auto* logged = dynamic_cast<FaultDos*>(&dos)) logged->writes.clear();
}

// SHOP with `count` master records K002, K004, ... in that order.
inline void MakeKeyedShop(Dos& dos, int count) {
  MakeShop(dos);
  WithDatabase(dos, "SHOP", [count](Engine& e) {
    for (int i = 1; i <= count; ++i) AddEntry(e, "K" + std::to_string(1000 + 2 * i).substr(1));
  });
  if (auto* logged = dynamic_cast<FaultDos*>(&dos)) logged->writes.clear();
}

}  // namespace vko::testing
