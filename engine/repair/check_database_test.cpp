/*
 * Runs CheckDatabase against databases built byte by byte in memory and compares the problems it
 * reports with the ones expected. Sound databases must give an empty report, while damaged ones
 * start from a sound build, have chosen bytes, links or counters overwritten, and must give a
 * problem containing a given phrase. The tests reach the checker through two Check helpers, one
 * for a prepared Dos and one for a map of file contents. The damage tables depend on the exact
 * records, chains and index slots that SmallDatabase lays out, so a change to that builder shifts
 * their offsets and expected texts. Further tests cover the limit on listed problems, a read that
 * raises an error, shortened files and random bytes.
 */
#include "engine/repair/check_database.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "engine/chains.h"
#include "engine/definition.h"
#include "engine/repair/structure_swap.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"
#include "tests/support/byte_database.h"
#include "tests/support/fault_dos.h"

namespace vko {
namespace {

using testing::Date;
using testing::EditFile;
using testing::EditFiles;
using testing::FileMap;
using testing::GetI16;
using testing::kMasterLength;
using testing::kNodeLength;
using testing::Mbf;
using testing::PutI16;
using testing::SmallDatabase;
using testing::TestDatabase;

// Puts one problem on each line for the failure messages; a clean report gives an empty string.
std::string Joined(const CheckReport& r) {
  std::string s;
  for (const std::string& p : r.problems) s += "  " + p + "\n";
  return s;
}

// The drive and name are fixed here, so a test that prepares files itself must store them as
// "B:TEST.xxx", as the change of structure test does.
CheckReport Check(Dos& dos, const CheckOptions& options = {}) {
  return CheckDatabase(dos, "B:", "TEST", options);
}

// Builds a new MemoryDos for each call, so nothing left by an earlier call can affect the report.
// The map names its files without the drive, for example "TEST.INX".
CheckReport Check(const FileMap& files) {
  MemoryDos dos;
  testing::SetFiles(dos, files);
  return Check(dos);
}

// Guards against false alarms: each case is unusual but sound, and one reported problem fails it.
TEST(CheckDatabase, CleanDatabasesCheckClean) {
  const std::vector<std::pair<std::string, TestDatabase>> cases = [] {
    std::vector<std::pair<std::string, TestDatabase>> c;
    c.emplace_back("small with chains and free lists", SmallDatabase());
    TestDatabase empty;
    c.emplace_back("empty (one empty leaf)", empty);
    TestDatabase twoLevel;
    // 37 and 40 have no common factor, so the 40 keys K100 to K139 each occur once but in a mixed
    // order: K100, K137, K134 and so on. Record numbers therefore do not rise along with the keys,
    // and 40 keys are too many for the 16 slots of a single node.
    for (int i = 0; i < 40; ++i) twoLevel.keys.push_back("K" + std::to_string(100 + (i * 37) % 40));
    c.emplace_back("two-level index", twoLevel);
    TestDatabase equal;
    // Three master records share a key, so the checker has to tell their index entries apart by
    // record number and may not treat a repeated key as an error.
    equal.keys = {"SMITH", "JONES", "SMITH", "SMITH"};
    c.emplace_back("equal keys", equal);
    TestDatabase folded;  // ordered only in the comparison form
    // Compared as bytes, "baker" would come after "Clark" ('b' is 98, 'C' is 67). The last key is
    // written as two literals because "b" and "e" are hex digits and would otherwise be read as
    // part of the \x escape.
    folded.keys = {"baker", "ADAMS", "Clark",
                   "\x8E"
                   "bel"};
    c.emplace_back("keys in the comparison form", folded);
    TestDatabase numbers = SmallDatabase();  // detail 1 ordered by a number
    numbers.detail1Type = '2';
    // The first value of a row is its master record. Master 1 gets -3, 0.5, 2, which ascends only
    // if the sign is taken into account, and master 2 gets -0.25 twice, so equal neighbours must
    // count as being in order.
    numbers.rows[1] = {{1, Mbf(-3), "ab  "},
                       {1, Mbf(0.5), "cd  "},
                       {1, Mbf(2), "ef  "},
                       {2, Mbf(-0.25), "gh  "},
                       {2, Mbf(-0.25), "ij  "}};
    c.emplace_back("number chain order by value", numbers);
    return c;
  }();
  for (const auto& [name, db] : cases) {
    MemoryDos dos;
    db.Build(dos);
    const CheckReport r = Check(dos);
    // EXPECT rather than ASSERT, so one failing case does not hide the results of those after it.
    EXPECT_TRUE(r.clean()) << name << ":\n" << Joined(r);
  }
}

TEST(CheckDatabase, ModifiedFlagIsAProblemUnlessExpected) {
  MemoryDos dos;
  TestDatabase db = SmallDatabase();
  db.flag = '1';
  db.Build(dos);
  const CheckReport r = Check(dos);
  // ASSERT, because the next line reads problems[0], which does not exist in an empty report. The
  // exact size also shows that the flag causes no second problem.
  ASSERT_EQ(r.problems.size(), 1u) << Joined(r);
  EXPECT_NE(r.problems[0].find("marked in use"), std::string::npos);
  // The same files are checked again with only the option changed, so the flag is shown to be the
  // one thing that made the first report unclean.
  EXPECT_TRUE(Check(dos, CheckOptions{.modifiedExpected = true}).clean());
}

// A change of structure stopped while building leaves its marker and a part
// of the rewritten file; the check names both and the way to finish it, and
// work files without a marker as what they are.
TEST(CheckDatabase, TheFilesOfAStoppedChangeOfStructureAreNamed) {
  MemoryDos dos;
  SmallDatabase().Build(dos);
  // The marker is made by the engine's own encoder, so this test follows its format if that
  // changes.
  dos.SetFile("B:TEST.RS$", EncodeSwapMarker(kStepBuilding, StructureSwap{0, 0, 'B'}));
  // The content is filler; the expected report depends on the file being there beside the marker.
  dos.SetFile("B:TEST.$$$", std::string(40, 'X'));
  CheckReport r = Check(dos);
  ASSERT_EQ(r.problems.size(), 1u) << Joined(r);
  EXPECT_NE(r.problems[0].find("TEST.RS$, TEST.$$$ are left by a change of structure"),
            std::string::npos)
      << r.problems[0];
  EXPECT_NE(r.problems[0].find("R (Recover) in the menu"), std::string::npos) << r.problems[0];
  // Without the marker there is no change left to finish, so the advice for the same work file
  // turns from recovering to deleting.
  dos.Delete("B:TEST.RS$");
  r = Check(dos);
  ASSERT_EQ(r.problems.size(), 1u) << Joined(r);
  EXPECT_NE(r.problems[0].find("TEST.$$$ is left"), std::string::npos) << r.problems[0];
  EXPECT_NE(r.problems[0].find("can be deleted"), std::string::npos) << r.problems[0];
}

// One way to damage the small database. The phrase in `expected` need only occur somewhere in one
// problem, since a single wrong byte often breaks several rules at once.
struct Damage {
  const char* what;
  // Receives the whole set of files, so an entry can remove a file or change its length as well as
  // overwrite bytes.
  std::function<void(FileMap&)> apply;
  const char* expected;  // part of one of the problems reported
};

// Offsets in the small database: master record r at 27 (r - 1), its chain
// slot of file k at 1 + 6 (k - 1); detail 1 records of 14 bytes, detail 2 of
// 12; the index leaf (node 2) at 162 with 10-byte slots. The definition file
// by the offsets of engine/definition.h.
size_t M(int r, int k, int part) { return 27 * (r - 1) + ChainSlotAt(k) + 2 * part; }
// Within a detail record the status is at 0, the link back at 1, the link onward at 3, the owner
// at 5 and the fields from 7. The onward link of record 4 is thus at 14 * 3 + 3 = 45. Free records
// use the same link at 3 to form the free list.
size_t D1(int r) { return 14 * static_cast<size_t>(r - 1); }
size_t D2(int r) { return 12 * static_cast<size_t>(r - 1); }
// Nodes count from 1 and node 1 is the header, while slots count from 0. A slot holds the key in 6
// bytes, the master record at +6 and the child at +8. Slot 16 does not exist as a slot: Slot(2,
// 16) = 162 + 160 = 322 is the place of the 17th child, the last two bytes of the node.
size_t Slot(int node, int slot) { return kNodeLength * static_cast<size_t>(node - 1) + 10 * slot; }

// The entries rely on this picture. In detail file 1, master 1 owns the chain 1, 2, 4, master 2
// has none, master 3 owns record 3, and record 5 is free. In detail file 2, records 1 and 2 are
// live and the free list runs 3, 4. Fields 1 and 2 belong to the master file, 3 and 4 to detail
// file 1, and 5 to detail file 2. Two edits appear twice with different phrases, because each must
// produce both problems.
const Damage kDamages[] = {
    // definition
    {"flag not 0 or 1", [](auto& f) { f["TEST.DEF"][kDefModifiedFlag] = 'X'; },
     "neither \"0\" nor \"1\""},
    {"no fields", [](auto& f) { f["TEST.DEF"][kDefFieldCount] = 0; }, "a database has 1 to 90"},
    {"91 fields", [](auto& f) { f["TEST.DEF"][kDefFieldCount] = 91; }, "a database has 1 to 90"},
    {"nine detail files", [](auto& f) { f["TEST.DEF"][kDefDetailFileCount] = 9; }, "at most 8"},
    {"no master fields", [](auto& f) { f["TEST.DEF"][kDefMasterFieldCount] = 0; },
     "master record is said to hold 0"},
    {"key field a date", [](auto& f) { f["TEST.DEF"][FieldEntryAt(1) + kFieldType] = 'D'; },
     "key field, is not a character"},
    {"unknown type", [](auto& f) { f["TEST.DEF"][FieldEntryAt(2) + kFieldType] = 'N'; },
     "field 2 has the type \"N\""},
    {"zero width", [](auto& f) { f["TEST.DEF"][FieldEntryAt(4) + kFieldWidth] = 0; },
     "field 4 has the width 0"},
    {"master field in a detail file",
     [](auto& f) { f["TEST.DEF"][FieldEntryAt(2) + kFieldFileNumber] = 1; },
     "is a master field but names"},
    {"master record length", [](auto& f) { PutI16(f["TEST.DEF"], kDefMasterRecordLength, 28); },
     "master record length is 28 but its fields need 27"},
    {"detail record length",
     [](auto& f) { PutI16(f["TEST.DEF"], DetailEntryAt(1) + kDetailRecordLength, 15); },
     "record length of detail file 1 is 15"},
    {"chain order", [](auto& f) { f["TEST.DEF"][DetailEntryAt(1) + kDetailChainOrder] = 'Z'; },
     "chain order of detail file 1 is \"Z\""},
    {"field outside its file's run",
     [](auto& f) { f["TEST.DEF"][FieldEntryAt(4) + kFieldFileNumber] = 2; },
     "field 4 lies in the fields of detail file 1"},
    {"detail run beyond the fields",
     [](auto& f) { f["TEST.DEF"][DetailEntryAt(2) + kDetailFieldCount] = 3; },
     "outside the detail fields 3 to 5"},
    {"short definition", [](auto& f) { f["TEST.DEF"].resize(30 * kDefinitionRecordLength); },
     "not at least 33 whole records"},
    {"negative change counter", [](auto& f) { PutI16(f["TEST.DEF"], kDefChangeCounter, -4); },
     "change counter is negative"},
    // files
    {"definition missing", [](auto& f) { f.erase("TEST.DEF"); }, "TEST.DEF is missing"},
    {"master file missing", [](auto& f) { f.erase("TEST.DA0"); }, "TEST.DA0 is missing"},
    {"index missing", [](auto& f) { f.erase("TEST.INX"); }, "TEST.INX is missing"},
    {"detail file with chains missing", [](auto& f) { f.erase("TEST.DA2"); },
     "TEST.DA2 is missing"},
    // master file
    {"count beyond the file", [](auto& f) { PutI16(f["TEST.DEF"], kDefMasterCount, 5); },
     "holds 4 records but the definition counts 5"},
    {"vacated slot not marked", [](auto& f) { f["TEST.DA0"][3 * kMasterLength] = ' '; },
     "master record 4, after the last one, is not marked \"D\""},
    {"hole among the live records", [](auto& f) { f["TEST.DA0"][kMasterLength] = 'D'; },
     "is not marked live: record 2 (status \"D\")"},
    {"partial master record", [](auto& f) { f["TEST.DA0"].pop_back(); },
     "not hold a whole number of records"},
    // key index
    {"key length", [](auto& f) { f["TEST.INX"][0] = 7; },
     "made for keys of 7 characters but the key field is 6"},
    {"root out of range", [](auto& f) { PutI16(f["TEST.INX"], 8, 9); },
     "root node 9 is outside the nodes 2 to 2"},
    {"lastNode below 2", [](auto& f) { PutI16(f["TEST.INX"], 6, 1); }, "lastNode 1"},
    {"lastNode beyond the file", [](auto& f) { PutI16(f["TEST.INX"], 6, 5); }, "holds only 1 node"},
    {"live master without key", [](auto& f) { PutI16(f["TEST.INX"], Slot(2, 1) + 6, 0); },
     "1 master record has no key in the index: record 2"},
    {"key at the wrong record", [](auto& f) { PutI16(f["TEST.INX"], Slot(2, 0) + 6, 2); },
     "the key \"ADAMS\" points at master record 2, whose key is \"BAKER\""},
    {"key counted twice", [](auto& f) { PutI16(f["TEST.INX"], Slot(2, 0) + 6, 2); },
     "master record 2 has 2 keys"},
    {"record number beyond masterCount", [](auto& f) { PutI16(f["TEST.INX"], Slot(2, 2) + 6, 9); },
     "points at master record 9, outside 1 to 3"},
    {"keys out of order",
     [](auto& f) {
       // Swaps the first and third slots whole, so each key keeps its own record number and only
       // the order is wrong. "ADAMS" now follows "BAKER", which is the pair the expected text
       // names.
       std::string& x = f["TEST.INX"];
       const std::string a = x.substr(Slot(2, 0), 10);
       x.replace(Slot(2, 0), 10, x.substr(Slot(2, 2), 10));
       x.replace(Slot(2, 2), 10, a);
     },
     "the key \"ADAMS\" is out of order after \"BAKER\""},
    {"key after an empty slot",
     [](auto& f) {
       // Slot 4 must receive the third key before slot 2 is overwritten with the empty slot 3; in
       // the other order the key would be lost. The node then reads key, key, empty, empty, key.
       std::string& x = f["TEST.INX"];
       x.replace(Slot(2, 4), 10, x.substr(Slot(2, 2), 10));
       x.replace(Slot(2, 2), 10, x.substr(Slot(2, 3), 10));
     },
     "slot 4 holds a key after an empty slot"},
    {"empty slot with a record", [](auto& f) { PutI16(f["TEST.INX"], Slot(2, 5) + 6, 1); },
     "slot 5 is empty but points at master record 1"},
    {"child out of range", [](auto& f) { PutI16(f["TEST.INX"], Slot(2, 0) + 8, 40); },
     "has the child 40, outside the nodes 2 to 2"},
    {"child back to the root", [](auto& f) { PutI16(f["TEST.INX"], Slot(2, 3) + 8, 2); },
     "index node 2 is reached twice"},
    {"inner node missing a child", [](auto& f) { PutI16(f["TEST.INX"], Slot(2, 3) + 8, 2); },
     "index node 2 has children but lacks the child of slot 0, 1, 2"},
    {"empty slot with a child in a leaf", [](auto& f) { PutI16(f["TEST.INX"], Slot(2, 7) + 8, 2); },
     "slot 7 is empty but has a child"},
    {"17th child of a node not full", [](auto& f) { PutI16(f["TEST.INX"], Slot(2, 16), 2); },
     "not full but has a 17th child"},
    {"node outside the tree",
     [](auto& f) {
       // Appends a copy of the leaf as node 3 and raises lastNode to 3, so that the new node
       // counts as in use. No child leads to it, which is the fault wanted here.
       std::string& x = f["TEST.INX"];
       x += x.substr(Slot(2, 0), kNodeLength);
       PutI16(x, 6, 3);
     },
     "1 index node is not part of the tree: node 3"},
    {"partial index node", [](auto& f) { f["TEST.INX"].resize(2 * kNodeLength - 3); },
     "whole number of nodes"},
    // chains
    {"wrong back link", [](auto& f) { PutI16(f["TEST.DA1"], D1(2) + 1, 3); },
     "record 2 links back to 3 instead of 1"},
    {"wrong owner", [](auto& f) { PutI16(f["TEST.DA1"], D1(4) + 5, 2); },
     "record 4 names master record 2 as its owner"},
    {"freed record inside a chain", [](auto& f) { f["TEST.DA1"][D1(2)] = 'D'; },
     "record 2 is not marked live (status \"D\")"},
    {"chain count", [](auto& f) { PutI16(f["TEST.DA0"], M(1, 1, 2), 2); },
     "holds 3 records but counts 2"},
    {"chain tail", [](auto& f) { PutI16(f["TEST.DA0"], M(1, 1, 1), 2); },
     "ends at record 4 but its tail is 2"},
    {"tail without head", [](auto& f) { PutI16(f["TEST.DA0"], M(2, 1, 1), 3); },
     "has no head but the tail 3"},
    {"empty chain with a count", [](auto& f) { PutI16(f["TEST.DA0"], M(2, 1, 2), 1); },
     "is empty but counts 1"},
    {"chain in a circle", [](auto& f) { PutI16(f["TEST.DA1"], D1(4) + 3, 1); },
     "runs in a circle at record 1"},
    {"chain out of order", [](auto& f) { f["TEST.DA1"].replace(D1(2) + 7, 3, Date(1989, 1, 1)); },
     "record 2 is out of ascending order"},
    {"record in two chains", [](auto& f) { PutI16(f["TEST.DA0"], M(3, 1, 0), 2); },
     "reaches record 2, which is in the chain of master record 1"},
    {"chain into the free list", [](auto& f) { PutI16(f["TEST.DA1"], D1(3) + 3, 5); },
     "reaches record 5, which is on the free list"},
    {"link beyond highestRecord", [](auto& f) { PutI16(f["TEST.DA1"], D1(4) + 3, 6); },
     "links to record 6, beyond highestRecord 5"},
    // free lists and counters
    {"free list into a chain",
     [](auto& f) { PutI16(f["TEST.DEF"], DetailEntryAt(1) + kDetailFreeHead, 4); },
     "record 4 on the free list of detail file 1 (TEST.DA1) is not marked \"D\""},
    {"free record not marked", [](auto& f) { f["TEST.DA1"][D1(5)] = ' '; },
     "record 5 on the free list of detail file 1 (TEST.DA1) is not marked \"D\""},
    {"free list in a circle", [](auto& f) { PutI16(f["TEST.DA2"], D2(4) + 3, 3); },
     "free list of detail file 2 (TEST.DA2) runs in a circle at record 3"},
    {"free list beyond highestRecord", [](auto& f) { PutI16(f["TEST.DA1"], D1(5) + 3, 9); },
     "free list of detail file 1 (TEST.DA1) links to record 9"},
    {"lost record", [](auto& f) { PutI16(f["TEST.DEF"], DetailEntryAt(2) + kDetailFreeHead, 4); },
     "1 record of detail file 2 (TEST.DA2) is neither in a chain nor on the free list: record 3"},
    {"detailCount", [](auto& f) { PutI16(f["TEST.DEF"], DetailEntryAt(1) + kDetailCount, 5); },
     "holds 4 records in chains but the definition counts 5"},
    {"highestRecord beyond the file",
     [](auto& f) { PutI16(f["TEST.DEF"], DetailEntryAt(2) + kDetailHighestRecord, 6); },
     "holds 4 records but highestRecord is 6"},
    {"records beyond highestRecord",
     [](auto& f) { PutI16(f["TEST.DEF"], DetailEntryAt(2) + kDetailHighestRecord, 3); },
     "holds 4 records, more than highestRecord 3"},
    {"more live records than allocated",
     [](auto& f) { PutI16(f["TEST.DEF"], DetailEntryAt(1) + kDetailHighestRecord, 3); },
     "counts 4 live records but only 3 were ever allocated"},
};

// Pins the figures of the report, which the damage tests do not look at.
TEST(CheckDatabase, CountsWhatItFound) {
  MemoryDos small;
  SmallDatabase().Build(small);
  const CheckReport a = Check(small);
  EXPECT_EQ(a.masterRecords, 3);
  // Live records only: detail file 1 has 5 records with one free, and detail file 2 has 4 with two
  // free.
  EXPECT_EQ(a.detailRecords, (std::vector<int>{4, 2}));
  EXPECT_EQ(a.indexNodes, 1);
  EXPECT_EQ(a.indexLevels, 1);
  TestDatabase big;
  for (int i = 0; i < 40; ++i) big.keys.push_back("K" + std::to_string(10 + i));
  MemoryDos twoLevel;
  big.Build(twoLevel);
  const CheckReport b = Check(twoLevel);
  // One root and five leaves; the header node is not counted, just as the single leaf above counts
  // as 1.
  EXPECT_EQ(b.indexNodes, 6);
  EXPECT_EQ(b.indexLevels, 2);
}

// Makes exactly 300 problems to show where listing stops and counting goes on.
TEST(CheckDatabase, ManyProblemsAreCountedNotAllListed) {
  TestDatabase db = SmallDatabase();
  db.rows[1].clear();
  // The dates are equal and so still in order, which keeps the wrong owners as the only kind of
  // problem.
  for (int i = 0; i < 300; ++i) db.rows[1].push_back({1, Date(1990, 1, 1), "x   "});
  MemoryDos dos;
  db.Build(dos);
  EditFile(dos, "TEST.DA1", [](std::string& da1) {
    // The rows were built for master 1, so owner 2 contradicts the chain that reaches them.
    for (int r = 1; r <= 300; ++r) PutI16(da1, D1(r) + 5, 2);  // every owner wrong
  });
  const CheckReport r = Check(dos);
  // 200 listed problems and the closing line that gives the number of the rest.
  ASSERT_EQ(r.problems.size(), 201u);
  EXPECT_EQ(r.unlisted, 100);
  // The closing line is not itself a problem: 201 - 1 + 100 = 300.
  EXPECT_EQ(r.problemCount(), 300);
  EXPECT_EQ(r.problems.back(), "... and 100 further problems not listed");
}

// Builds a fresh database for each entry, so damage does not add up and the order of the table
// does not matter.
TEST(CheckDatabase, EachDamageIsNamed) {
  for (const Damage& d : kDamages) {
    MemoryDos dos;
    SmallDatabase().Build(dos);
    EditFiles(dos, d.apply);
    const CheckReport r = Check(dos);
    bool named = false;
    // Looks through the whole report, as the expected problem may come after others caused by the
    // same damage.
    for (const std::string& p : r.problems)
      named = named || p.find(d.expected) != std::string::npos;
    EXPECT_TRUE(named) << d.what << ": expected \"" << d.expected << "\" among\n" << Joined(r);
  }
}

TEST(CheckDatabase, DeletedKeyStaysAsSeparator) {
  // A two-level index whose root separator is deleted (record 0) and whose
  // master record is gone: the separator still orders the tree, so the index
  // is sound.
  TestDatabase db;
  // 20 keys, K10 to K29, where master record r has the key K(9 + r). They give a root, node 2, and
  // the leaves 3 to 5.
  for (int i = 0; i < 20; ++i) db.keys.push_back("K" + std::to_string(10 + i));
  FileMap files = db.Files();
  std::string& inx = files["TEST.INX"];
  // the first root separator is the 9th key, K18 of master record 9
  ASSERT_EQ(inx.substr(Slot(2, 0), 3), "K18");
  // Clears only the record number; the key text stays in the slot and still divides the leaves on
  // either side.
  PutI16(inx, Slot(2, 0) + 6, 0);
  // Move master 20 into the hole, as a deletion of record 9 does.
  std::string& da0 = files["TEST.DA0"];
  // Copies record 20 (offset 513) over record 9 (offset 216). This has to come before record 20 is
  // marked "D", or the mark would be copied into the live record.
  da0.replace(8 * kMasterLength, kMasterLength, da0.substr(19 * kMasterLength, kMasterLength));
  da0[19 * kMasterLength] = 'D';
  // With 19 records counted, record 20 becomes the one after the last, where the "D" is required.
  PutI16(files["TEST.DEF"], kDefMasterCount, 19);
  for (int s = 0; s < 16; ++s) {
    for (int node = 2; node <= 5; ++node) {
      // K29 belonged to master record 20 and must now point at 9. Left alone, it would point
      // beyond the 19 records and record 9 would have no key.
      if (inx.substr(Slot(node, s), 3) == "K29") PutI16(inx, Slot(node, s) + 6, 9);
    }
  }
  const CheckReport r = Check(files);
  EXPECT_TRUE(r.clean()) << Joined(r);
}

// Covers rules that need an inner node with children, which the one-leaf index of the small
// database cannot show. The edits get the index file alone.
TEST(CheckDatabase, TwoLevelIndexDamage) {
  const struct {
    const char* what;
    std::function<void(std::string&)> apply;
    const char* expected;
  } cases[] = {
      {"separator out of order", [](std::string& x) { x.replace(Slot(2, 0), 3, "K99"); },
       "out of order"},
      {"inner node lacks a child", [](std::string& x) { PutI16(x, Slot(2, 1) + 8, 0); },
       "index node 2 has children but lacks the child of slot 1"},
      {"leaves at two depths",
       [](std::string& x) {
         // node 3, a leaf, gets a child below its last key: a new leaf
         x += x.substr(Slot(6, 0), kNodeLength);
         PutI16(x, 6, 7);
         PutI16(x, Slot(3, 8) + 8, 7);
       },
       "not balanced"},
  };
  for (const auto& c : cases) {
    TestDatabase db;
    // The keys run from K10 to K49, so a separator changed to K99 is higher than the keys that
    // follow it in the tree.
    for (int i = 0; i < 40; ++i) db.keys.push_back("K" + std::to_string(10 + i));
    MemoryDos dos;
    db.Build(dos);
    EditFile(dos, "TEST.INX", c.apply);
    const CheckReport r = Check(dos);
    bool named = false;
    for (const std::string& p : r.problems)
      named = named || p.find(c.expected) != std::string::npos;
    EXPECT_TRUE(named) << c.what << ":\n" << Joined(r);
  }
}

// An error raised while reading must be caught inside CheckDatabase and become the last line of
// the report; if it got out, the test would fail at the call.
TEST(CheckDatabase, AFailingReadIsAProblemNotAnEscape) {
  class FailingFile : public RecordFile {
   public:
    // Fails on every record, so the check stops at the first read of this file.
    void Read(int32_t, std::string&) override { Raise(kDeviceError, 1, "media error"); }
    void Write(int32_t, std::string_view) override {}
    int recordLength() const override { return 14; }
    // 70 bytes are 5 records of 14, the true size of detail file 1. The size therefore agrees with
    // the definition, and the failure comes from the read and not from a complaint about the
    // length.
    int64_t Size() override { return 70; }
    void Flush() override {}
    bool writable() const override { return true; }
  };
  class FailingDos : public testing::FaultDos {
   public:
    std::unique_ptr<RecordFile> OpenExistingRecords(std::string_view name, int length) override {
      // Replaces detail file 1 alone; other names go to the base class, so the definition can
      // still be read and the check gets as far as this file.
      if (name == "B:TEST.DA1") return std::make_unique<FailingFile>();
      return FaultDos::OpenExistingRecords(name, length);
    }
  };
  FailingDos dos;
  // Builds into the memory behind the FaultDos, which is where the files that are not replaced
  // come from.
  SmallDatabase().Build(dos.memory);
  const CheckReport r = Check(dos);
  ASSERT_FALSE(r.clean());
  EXPECT_EQ(r.problems.back(), "reading the files failed (error 72); the check stopped there");
}

// Shortens one file at a time and leaves the others whole, so the problem must be found from the
// short file or its disagreement with the rest.
TEST(CheckDatabase, EveryTruncationIsFound) {
  const FileMap clean = SmallDatabase().Files();
  for (const auto& [name, bytes] : clean) {
    // The lengths are 0, 5, 10 and so on, below the full size. A length of 0 gives an empty file,
    // which is a different case from the missing files in kDamages.
    for (size_t cut = 0; cut < bytes.size(); cut += 5) {
      // Without the trailing "D" slot the master file is still sound.
      if (name == "TEST.DA0" && cut == 3 * kMasterLength) continue;
      FileMap files = clean;
      files[name].resize(cut);
      EXPECT_FALSE(Check(files).clean()) << name << " cut to " << cut << " bytes";
    }
  }
}

TEST(CheckDatabase, RandomDamageEndsWithPlainProblems) {
  // Damaged bytes anywhere must give a finished report of one-line problems:
  // no crash, no endless walk (the sanitizer build watches the reads).
  TestDatabase db = SmallDatabase();
  // With the 3 keys of the small database this makes 33, more than the 16 slots of a node, so the
  // random bytes can also hit inner nodes and their child numbers.
  for (int i = 0; i < 30; ++i) db.keys.push_back("Z" + std::to_string(i));
  const FileMap clean = db.Files();
  // The seed is fixed and the standard defines the output of mt19937, so a failing round can be
  // repeated. Taking remainders instead of using a distribution class keeps the values the same
  // across standard libraries.
  std::mt19937 rng(12345);
  std::vector<std::string> names;
  for (const auto& [name, bytes] : clean) names.push_back(name);
  int found = 0;
  for (int round = 0; round < 400; ++round) {
    // Starts again from the sound files, so each round holds only its own damage.
    FileMap files = clean;
    std::string& file = files[names[rng() % names.size()]];
    // Writes 1 to 6 bytes. Fewer may really change, as a position can come up twice or receive the
    // value it already had.
    for (int n = 1 + static_cast<int>(rng() % 6); n > 0; --n) {
      file[rng() % file.size()] = static_cast<char>(rng() % 256);
    }
    const CheckReport r = Check(files);
    // 200 problems and the closing line are the most a report may hold, however bad the files are.
    ASSERT_LE(r.problems.size(), 201u);
    for (const std::string& p : r.problems) {
      ASSERT_FALSE(p.empty());
      ASSERT_EQ(p.find('\n'), std::string::npos) << p;
    }
    found += r.clean() ? 0 : 1;
  }
  // A lower limit and not an exact count, because a changed byte can fall where no rule applies,
  // such as in the text of a field. It fails if the checker stops noticing damage, which the
  // checks inside the loop would let pass.
  EXPECT_GT(found, 150);  // most damage to these small files is visible
}

}  // namespace
}  // namespace vko
