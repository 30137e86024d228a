#include "forms/runtime/FormSlotRegistry.h"

#include <gtest/gtest.h>

#include <unordered_map>
#include <vector>

#include "forms/runtime/FormsRuntimeState.h"

namespace forms {
namespace {

// The table against a plain map over the registry's pattern: ids in runs
// (forms loaded one after another), runs taken out in pieces (forms and
// single records disposed), through several growths. Every id ever used is
// looked up after each round, so an entry that an erasure stranded behind
// a free one, or moved into a slot its probe never reaches, shows.
TEST(FormSlotTableTest, FindsWhatAPlainMapFindsThroughGrowthAndErasure) {
  FormSlotTable table;
  std::unordered_map<SInt32, void*> expected;
  std::vector<SInt32> used;
  UInt32 seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  SInt32 nextId = 1;
  for (int round = 0; round < 60; ++round) {
    const int run = 1 + int(next() % 300);
    for (int i = 0; i < run; ++i) {
      const SInt32 id = nextId++;
      void* object = reinterpret_cast<void*>(uintptr_t(id) * 16);
      table.Insert(id, object);
      expected.emplace(id, object);
      used.push_back(id);
    }
    // Takes out about two thirds of the live ids, some twice.
    std::vector<SInt32> live;
    for (const auto& [id, object] : expected) live.push_back(id);
    for (SInt32 id : live) {
      if (next() % 3 == 0) continue;
      table.Erase(id);
      if (next() % 4 == 0) table.Erase(id);
      expected.erase(id);
    }
    SCOPED_TRACE(round);
    ASSERT_EQ(table.Count(), SInt32(expected.size()));
    for (SInt32 id : used) {
      const auto found = expected.find(id);
      ASSERT_EQ(table.Find(id), found == expected.end() ? nullptr : found->second) << id;
    }
  }
  EXPECT_EQ(table.Find(0), nullptr);
  EXPECT_EQ(table.Find(nextId), nullptr) << "an id never handed out";
}

TEST(FormSlotTableTest, AnEmptyTableFindsAndErasesNothing) {
  FormSlotTable table;
  EXPECT_EQ(table.Find(1), nullptr);
  table.Erase(1);
  EXPECT_EQ(table.Count(), 0);
  int object = 0;
  table.Insert(7, &object);
  table.Erase(7);
  EXPECT_EQ(table.Find(7), nullptr);
  EXPECT_EQ(table.Count(), 0);
}

// Ids of forgotten objects read as none and are never handed out again,
// so a slot left behind cannot come to name a newer object.
TEST(FormSlotRegistryTest, AForgottenObjectsIdStaysDead) {
  ResetFormSlotRegistry();
  std::vector<int> objects(2000);
  std::vector<SInt32> ids;
  for (int& o : objects) ids.push_back(FormSlotId(&o));
  EXPECT_EQ(FormSlotId(&objects[5]), ids[5]) << "an object keeps its id";
  for (size_t i = 0; i < objects.size(); i += 2) ForgetFormSlotObject(&objects[i]);
  EXPECT_EQ(LiveFormSlotCount(), 1000);
  for (size_t i = 0; i < objects.size(); ++i)
    ASSERT_EQ(FormSlotObject(ids[i]), i % 2 == 0 ? nullptr : &objects[i]) << i;
  const SInt32 again = FormSlotId(&objects[0]);
  for (SInt32 id : ids) EXPECT_NE(again, id);
  EXPECT_EQ(FormSlotObject(again), &objects[0]);
  EXPECT_EQ(FormSlotId(nullptr), 0);
  EXPECT_EQ(FormSlotObject(0), nullptr);
  ResetFormSlotRegistry();
  EXPECT_EQ(LiveFormSlotCount(), 0);
}

}  // namespace
}  // namespace forms
