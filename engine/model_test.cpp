// Randomized test: thousands of adds, deletes, detail links and unlinks on
// a small database, mirrored in an in-memory model. After every batch the
// database is closed, checked by the integrity checker, compared with the
// model record by record and key by key, and reopened from disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/repair/check_database.h"
#include "tests/support/database_builder.h"
#include "values/mbf.h"

namespace vko {
namespace {

using testing::FaultDos;
using testing::FieldSpec;
using testing::MakeDatabase;

struct Entry {
  std::string key;
  std::vector<std::string> chains[4];  // chains[k] in chain order (stored bytes)
};

std::string NumberBytes(int v) { return *EncodeMbf(v); }

class Model {
 public:
  explicit Model(std::mt19937& rng) : rng_(rng) {}

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // A small alphabet so that keys repeat; lower case folds to upper case
  // in the comparison form, so the model compares upper-case forms.
  std::string RandomKey(int letters) {
    std::string k;
    for (int i = 0; i < letters; ++i) k += "ABCab"[Pick(5)];
    k.resize(4, ' ');
    return k;
  }

  static std::string Form(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }

  std::mt19937& rng_;
  std::vector<Entry> records{Entry{}};  // records[0] unused
};

// Inserts `value` where the chain order puts it.
void ModelLink(std::vector<std::string>& chain, char order, const std::string& value) {
  size_t p = 0;
  if (order == 'E') {
    p = 0;
  } else if (order == 'A') {
    while (p < chain.size() && Model::Form(chain[p]) < Model::Form(value)) ++p;
  } else {  // 'D' on a number field
    while (p < chain.size() && DecodeMbf(chain[p]) > DecodeMbf(value)) ++p;
  }
  chain.insert(chain.begin() + static_cast<long>(p), value);
}

class ModelTest : public ::testing::Test {
 protected:
  FaultDos dos;
  DatabaseValues common = MakeDatabase(dos, "MODEL",
                                       {{0, 4, 'C', "KEY"},
                                        {0, 8, '2', "AMOUNT"},
                                        {1, 3, 'C', "NOTE"},
                                        {2, 2, 'C', "TEXT"},
                                        {3, 8, '0', "VALUE"}},
                                       "AED");

  // Positions the index cursor on the key of record r (keys repeat).
  void FindRecord(Engine& e, const Model& m, int r) {
    e.FindByKey(m.records[static_cast<size_t>(r)].key);
    ASSERT_TRUE(e.keyPosition().found);
    while (e.masterRecord() != r) {
      e.NextKey();
      ASSERT_FALSE(e.keyPosition().atEnd) << "record " << r << " not reached by its key";
    }
  }

  void Run(unsigned seed, int batches, int steps, const struct Mix& mix, struct Counts& n);

  void Compare(Engine& e, const Model& m) {
    const DatabaseDefinition& def = common.definition;
    ASSERT_EQ(def.masterCount, static_cast<int>(m.records.size()) - 1);
    for (int r = 1; r <= def.masterCount; ++r) {
      e.ReadMaster(static_cast<int16_t>(r));
      const Entry& want = m.records[static_cast<size_t>(r)];
      ASSERT_EQ(std::string(e.FieldBytes(1)), want.key) << "record " << r;
      for (int k = 1; k <= 3; ++k) {
        e.SelectDetailFile(k);
        e.FirstDetail();
        std::vector<std::string> got;
        while (e.detail().valid()) {
          got.emplace_back(e.FieldBytes(def.detail[k].firstField));
          ASSERT_EQ(e.DetailOwner(), r);
          e.NextDetail();
        }
        ASSERT_EQ(got, want.chains[k]) << "record " << r << " chain " << k;
        ASSERT_EQ(e.ChainCount(k), static_cast<int>(want.chains[k].size()));
      }
    }
    // The index lists every record once, in key order.
    std::vector<int> seen;
    std::string previous;
    e.FirstKey();
    while (!e.keyPosition().atEnd) {
      const std::string key = m.records[static_cast<size_t>(e.masterRecord())].key;
      ASSERT_LE(Model::Form(previous), Model::Form(key));
      previous = key;
      seen.push_back(e.masterRecord());
      e.NextKey();
    }
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(static_cast<int>(seen.size()), def.masterCount);
    for (int r = 1; r <= def.masterCount; ++r) ASSERT_EQ(seen[static_cast<size_t>(r - 1)], r);
  }
};

struct Mix {
  int add, remove, link, unlink;  // weights of the four changes
  int keyLetters;
};

struct Counts {
  int adds = 0, deletes = 0, links = 0, unlinks = 0;
};

void ModelTest::Run(unsigned seed, int batches, int steps, const Mix& mix, Counts& n) {
  std::mt19937 rng(seed);
  Model m(rng);
  const char orders[4] = {' ', 'A', 'E', 'D'};
  const int total = mix.add + mix.remove + mix.link + mix.unlink;
  for (int batch = 0; batch < batches; ++batch) {
    Engine e(dos, common);
    EXPECT_EQ(e.OpenDatabase(), OpenStatus::Opened);
    for (int step = 0; step < steps; ++step) {
      const int count = static_cast<int>(m.records.size()) - 1;
      const int op = m.Pick(total);
      if (count < 5 || op < mix.add) {  // add a master record
        const std::string key = m.RandomKey(mix.keyLetters);
        e.FindByKey(key);
        e.SetFieldBytes(1, key);
        e.SetFieldBytes(2, NumberBytes(count));
        e.AddMaster();
        ASSERT_EQ(e.masterRecord(), count + 1);
        m.records.push_back(Entry{key, {}});
        ++n.adds;
      } else if (op < mix.add + mix.remove) {  // delete a master record
        const int r = 1 + m.Pick(count);
        FindRecord(e, m, r);
        e.DeleteMaster();
        m.records[static_cast<size_t>(r)] = m.records.back();
        m.records.pop_back();
        ++n.deletes;
      } else if (op < mix.add + mix.remove + mix.link) {  // link a detail record
        const int r = 1 + m.Pick(count);
        const int k = 1 + m.Pick(3);
        std::string value;
        if (k == 1) value = std::string(1, "ABCabc"[m.Pick(6)]) + "x ";
        if (k == 2) value = std::string(1, "PQ"[m.Pick(2)]) + std::to_string(m.Pick(10));
        if (k == 3) value = NumberBytes(m.Pick(20) - 10);
        e.ReadMaster(static_cast<int16_t>(r));
        e.SelectDetailFile(k);
        e.PrepareDetail(value);
        ASSERT_NE(e.detail().status, StatusFileFull);
        e.SetFieldBytes(common.definition.detail[k].firstField, value);
        e.LinkDetail();
        ASSERT_EQ(std::string(e.FieldBytes(common.definition.detail[k].firstField)), value);
        ModelLink(m.records[static_cast<size_t>(r)].chains[k], orders[k], value);
        ++n.links;
      } else {  // unlink a detail record
        const int r = 1 + m.Pick(count);
        const int k = 1 + m.Pick(3);
        auto& chain = m.records[static_cast<size_t>(r)].chains[k];
        if (chain.empty()) continue;
        const int j = m.Pick(static_cast<int>(chain.size()));
        e.ReadMaster(static_cast<int16_t>(r));
        e.SelectDetailFile(k);
        e.FirstDetail();
        for (int i = 0; i < j; ++i) e.NextDetail();
        e.DeleteDetail();
        const bool wasLast = j == static_cast<int>(chain.size()) - 1;
        chain.erase(chain.begin() + j);
        if (chain.empty()) {
          ASSERT_EQ(e.detail().status, StatusChainEmptied);
        } else if (wasLast) {
          ASSERT_EQ(e.detail().status, StatusNoMore);
        } else {
          ASSERT_EQ(e.detail().status, StatusOk);
          ASSERT_EQ(std::string(e.FieldBytes(common.definition.detail[k].firstField)),
                    chain[static_cast<size_t>(j)]);
        }
        ++n.unlinks;
      }
    }
    Compare(e, m);
    e.CloseDatabase();
    EXPECT_EQ(common.definition.modifiedFlag, "0");
    const CheckReport report = CheckDatabase(dos, "B:", "MODEL");
    for (const std::string& p : report.problems) ADD_FAILURE() << "batch " << batch << ": " << p;
    ASSERT_TRUE(report.clean());
    // Reopen from the disk: the definition as the file holds it.
    ASSERT_EQ(ReadDefinition(dos, common), DefinitionStatus::Ok);
  }
}

TEST_F(ModelTest, RandomChangesKeepTheDatabaseEqualToTheModel) {
  Counts n;
  Run(20261222, 12, 400, {3, 1, 4, 2, 3}, n);
  EXPECT_GT(n.adds, 500);
  EXPECT_GT(n.deletes, 200);
  EXPECT_GT(n.links, 1500);
  EXPECT_GT(n.unlinks, 200);
}

// Mostly master records, with more distinct keys: deeper trees, cascading
// splits and many lazily deleted keys.
TEST_F(ModelTest, ManyMasterRecordsGrowAndShrinkTheIndex) {
  Counts n;
  Run(7, 4, 1500, {6, 3, 1, 0, 4}, n);
  EXPECT_GT(n.adds, 3000);
  EXPECT_GT(n.deletes, 1500);
}

}  // namespace
}  // namespace vko
