// A restructure of SHOP brings the files that name its fields along: each
// kind rewritten in step with the new field numbers, or left behind and then
// refused by its reader with the words of what changed.
#include "jobs/restructure/spec_update.h"

#include <gtest/gtest.h>

#include "engine/extract.h"
#include "jobs/export/link_spec.h"
#include "jobs/import/copy_spec.h"
#include "jobs/mask/mask.h"
#include "jobs/restructure/restructure.h"
#include "jobs/restructure/restructure_fixture.h"

namespace vko::restructure {
namespace {

using testing::FaultDos;
using testing::Padded;
using testing::PutFile;

struct Outcome {
  SpecUpdate specs;
  DatabaseValues db;
};

class Recorder : public RestructureObserver {
 public:
  void SpecsBroughtAlong(const SpecUpdate& specs) override { specs_ = specs; }
  SpecUpdate specs_;
};

template <typename Edit>
Outcome Restructured(FaultDos& dos, int file, Edit edit) {
  const Restructure plan = testing::PlanFor(dos, file, edit);
  Recorder recorder;
  const Status done = RunRestructure(dos, "B:", "SHOP", 'B', plan, &recorder);
  EXPECT_TRUE(done) << done.problem();
  Outcome out;
  out.specs = recorder.specs_;
  out.db.databaseName = "SHOP";
  out.db.definition = LoadDefinition(dos, "B:SHOP.DEF");
  out.db.todayDate = testing::kToday;
  return out;
}

void Fixture(FaultDos& dos) {
  testing::BuildShop(dos);
  testing::WriteShopSpecs(dos);
}

std::vector<int> LinkCodes(const exporting::LinkSpec& link) {
  std::vector<int> codes;
  for (const auto& c : link.columns) codes.push_back(c.code);
  return codes;
}

std::vector<int> CopyTargets(const importing::CopySpec& spec) {
  std::vector<int> targets;
  for (const auto& c : spec.columns) targets.push_back(c.target);
  return targets;
}

Result<mask::Mask> ReadMaskFile(FaultDos& dos, const std::string& name,
                                const DatabaseDefinition& def) {
  const auto in = dos.OpenInput(name);
  const Result<mask::MaskHead> head = mask::ReadMaskHead(*in, 25, 80, "SHOP");
  if (!head) return Problem{head.problem()};
  mask::Mask m;
  if (const Status s = ReadMaskBody(*in, head.value(), def, m); !s) return Problem{s.problem()};
  return m;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// Deleting CITY (field 3): the fields of both detail files move down by one.
TEST(SpecUpdate, ADeletedFieldIsRemovedAndTheOthersRenumbered) {
  FaultDos dos;
  Fixture(dos);
  const DatabaseDefinition oldDef = LoadDefinition(dos, "B:SHOP.DEF");
  const Result<mask::Mask> oldMask = ReadMaskFile(dos, "B:SHOP.MSK", oldDef);
  ASSERT_TRUE(oldMask) << oldMask.problem();
  Outcome out = Restructured(dos, 0, [](WorkingDefinition& w) { ASSERT_TRUE(RemoveField(w, 3)); });
  const DatabaseDefinition& def = out.db.definition;

  // The link keeps KEY and NOTE, now field 3; CITY's column is gone.
  const Result<exporting::LinkSpec> link = exporting::ReadLinkSpec(dos, "B:SHOPL.LNK", def);
  ASSERT_TRUE(link) << link.problem();
  EXPECT_EQ(LinkCodes(link.value()), (std::vector<int>{1, 3}));
  EXPECT_EQ(def.fields[3].name, Padded("NOTE"));

  // The copy specification keeps CITY's column, read and ignored.
  Result<importing::CopySpec> copy = importing::LoadCopySpec(dos, "B:SHOPC.CPY");
  ASSERT_TRUE(copy) << copy.problem();
  EXPECT_EQ(CopyTargets(copy.value()), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(copy.value().columns[1].op, '+');
  EXPECT_TRUE(CheckCopySpec(copy.value(), def));

  // The mask: NOTE and WHEN take their old places under their new codes.
  const Result<mask::Mask> now = ReadMaskFile(dos, "B:SHOP.MSK", def);
  ASSERT_TRUE(now) << now.problem();
  for (const auto& [from, to] : {std::pair{1, 1}, {2, 2}, {4, 3}, {5, 4}, {6, 5}}) {
    EXPECT_EQ(now.value().placements[to].row, oldMask.value().placements[from].row) << to;
    EXPECT_EQ(now.value().placements[to].column, oldMask.value().placements[from].column) << to;
  }
  EXPECT_FALSE(now.value().placements[6].placed());
  for (const int code : now.value().inputOrder) EXPECT_TRUE(code <= 5 || code >= 128) << code;

  // BYNOTE follows NOTE; BYCITY was sorted on the deleted field and is refused.
  const Result<Extract> bynote = ReadExtract(dos, "B:BYNOTE.EXT", out.db);
  ASSERT_TRUE(bynote) << bynote.problem();
  EXPECT_EQ(bynote.value().header.sortField, 3);
  const Result<Extract> bycity = ReadExtract(dos, "B:BYCITY.EXT", out.db);
  ASSERT_FALSE(bycity);
  EXPECT_NE(bycity.problem().find("B:BYCITY.EXT was made for another layout"), std::string::npos)
      << bycity.problem();
  EXPECT_NE(bycity.problem().find("field 3"), std::string::npos) << bycity.problem();

  // What the save's last screen lists (each extract with its kept selection).
  EXPECT_EQ(out.specs.updated.size(), 5u) << Joined(out.specs.updated);
  EXPECT_NE(Joined(out.specs.updated).find("BYNOTE.SEL: field numbers moved"), std::string::npos)
      << Joined(out.specs.updated);
  EXPECT_NE(Joined(out.specs.updated).find("SHOPL.LNK: the columns removed: CITY"),
            std::string::npos)
      << Joined(out.specs.updated);
  ASSERT_EQ(out.specs.leftBehind.size(), 2u) << Joined(out.specs.leftBehind);
  EXPECT_NE(out.specs.leftBehind[0].find("BYCITY.EXT: sorted on CITY, which was deleted"),
            std::string::npos)
      << out.specs.leftBehind[0];
}

// What cannot be brought along is left behind, and its reader refuses it
// naming what changed.
TEST(SpecUpdate, WhatCannotBeBroughtAlongIsRefusedNamingWhatChanged) {
  FaultDos dos;
  Fixture(dos);
  // A lookup table keyed on CITY; a copy specification telling masters
  // apart by CITY.
  PutFile(dos, "B:CITYTBL.LNK", "\"SHOP\",8,0,0,2\r\n3,\"\",\"\"\r\n1,\"\",\"\"\r\n");
  PutFile(dos, "B:BYCITY.CPY", "SHOP,1,0,1,2,1,2,5,2\n1,=\n3,?\n");
  Outcome out = Restructured(dos, 0, [](WorkingDefinition& w) { ASSERT_TRUE(RemoveField(w, 3)); });
  const std::string left = Joined(out.specs.leftBehind);
  EXPECT_NE(left.find("CITYTBL.LNK: its key column was the field CITY, which was deleted"),
            std::string::npos)
      << left;
  EXPECT_NE(left.find("BYCITY.CPY: column 2 told master records apart by the field CITY"),
            std::string::npos)
      << left;

  const Result<exporting::LinkSpec> link =
      exporting::ReadLinkSpec(dos, "B:CITYTBL.LNK", out.db.definition);
  ASSERT_FALSE(link);
  EXPECT_NE(link.problem().find("B:CITYTBL.LNK: made for another layout of the database: its "
                                "key column was the field CITY, which was deleted"),
            std::string::npos)
      << link.problem();
  const Result<importing::CopySpec> copy = importing::LoadCopySpec(dos, "B:BYCITY.CPY");
  ASSERT_FALSE(copy);
  EXPECT_NE(copy.problem().find("made for another layout of the database: column 2 told master "
                                "records apart by the field CITY, which was deleted"),
            std::string::npos)
      << copy.problem();
  // A second change leaves them as they are.
  const std::string linkBytes = dos.Bytes("CITYTBL.LNK");
  Outcome again =
      Restructured(dos, 0, [](WorkingDefinition& w) { ASSERT_TRUE(RemoveField(w, 2)); });
  EXPECT_EQ(dos.Bytes("CITYTBL.LNK"), linkBytes);
}

// Lookup expressions follow their field: a number renumbered, a name
// renamed; a number field's mask placement takes its new decimals; a text
// sort field narrowed cuts the extract's key.
TEST(SpecUpdate, ExpressionsDecimalsAndKeysFollowTheirField) {
  FaultDos dos;
  Fixture(dos);
  PutFile(dos, "B:RATES.TBL", "");
  PutFile(
      dos, "B:LOOKUP.LNK",
      "\"SHOP\",1,1,0,3\r\n1,\"\",\"\"\r\n0,\"\",\"L:3(RATES)\"\r\n0,\"\",\"L:CITY(RATES:2)\"\r\n");
  Outcome out = Restructured(dos, 0, [](WorkingDefinition& w) {
    ChangeField(w, 3, Padded("TOWN"), 'C', 6);
    ChangeField(w, 2, Padded("AMOUNT"), '3', 8);
  });
  const Result<exporting::LinkSpec> link =
      exporting::ReadLinkSpec(dos, "B:LOOKUP.LNK", out.db.definition);
  ASSERT_TRUE(link) << link.problem();
  EXPECT_EQ(link.value().columns[1].expression, "L:3(RATES)");
  EXPECT_EQ(link.value().columns[2].expression, "L:TOWN(RATES:2)");
  const Result<mask::Mask> m = ReadMaskFile(dos, "B:SHOP.MSK", out.db.definition);
  ASSERT_TRUE(m) << m.problem();
  EXPECT_EQ(m.value().placements[2].displayType(), '3');

  // Narrowing NOTE (a detail field) to 2 characters: BYNOTE's key is cut.
  FaultDos narrow;
  Fixture(narrow);
  Outcome cut = Restructured(
      narrow, 1, [](WorkingDefinition& w) { ChangeField(w, 4, Padded("NOTE"), 'C', 2); });
  const Result<Extract> bynote = ReadExtract(narrow, "B:BYNOTE.EXT", cut.db);
  ASSERT_TRUE(bynote) << bynote.problem();
  EXPECT_EQ(bynote.value().header.keyLength, 2);
  EXPECT_NE(Joined(cut.specs.updated).find("BYNOTE.EXT: its key cut to 2 characters"),
            std::string::npos)
      << Joined(cut.specs.updated);
}

// A widened field moves left as far as it must to stay on the screen.
TEST(SpecUpdate, AWidenedFieldStaysInsideTheScreen) {
  FaultDos dos;
  Fixture(dos);
  Outcome out = Restructured(
      dos, 0, [](WorkingDefinition& w) { ChangeField(w, 3, Padded("CITY"), 'C', 75); });
  const Result<mask::Mask> m = ReadMaskFile(dos, "B:SHOP.MSK", out.db.definition);
  ASSERT_TRUE(m) << m.problem();
  EXPECT_EQ(m.value().placements[3].column, 5);
}

// Files of another database, and files the old layout already refuses, are
// left as they are.
TEST(SpecUpdate, OtherFilesAreLeftAsTheyAre) {
  FaultDos dos;
  Fixture(dos);
  const std::string other = "\"OTHER\",1,0,0,1\r\n3,\"\",\"\"\r\n";
  const std::string broken = "\"SHOP\",1,0,0,1\r\n9,\"\",\"\"\r\n";
  PutFile(dos, "B:OTHER.LNK", other);
  PutFile(dos, "B:BROKEN.LNK", broken);
  Outcome out = Restructured(dos, 0, [](WorkingDefinition& w) { ASSERT_TRUE(RemoveField(w, 2)); });
  EXPECT_EQ(dos.Bytes("OTHER.LNK"), other);
  EXPECT_EQ(dos.Bytes("BROKEN.LNK"), broken);
  EXPECT_NE(Joined(out.specs.leftBehind).find("BROKEN.LNK: already refused"), std::string::npos)
      << Joined(out.specs.leftBehind);
}

}  // namespace
}  // namespace vko::restructure
