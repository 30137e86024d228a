/*
 * Checks kind registration at two levels: pair lookup in a local ARegisterNewArray, and the two
 * shared registries that RegisterViewKinds fills. The lookup test needs no set-up. The fixture's
 * tests work on shared state and rely on its tear-down, so that no test starts with another's
 * registries.
 */
#include "debugger/ui/ARegisterNewArray.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "debugger/ui/AView.h"
#include "debugger/ui/AWindowDesc.h"

namespace debugger {
namespace {

// The lookup test compares only the addresses of these two creators and never calls them, so a
// null result is enough.
shell::VMsgHandler* MakeFirst() { return nullptr; }
shell::VMsgHandler* MakeSecond() { return nullptr; }

TEST(ARegisterNewArray, TheFirstPairOfACodeWinsAndAbsentCodesFindNothing) {
  ARegisterNewArray registry;
  ASSERT_TRUE(registry.Register('aaaa', MakeFirst));
  ASSERT_TRUE(registry.Register('aaaa', MakeSecond));  // kept, never found
  ASSERT_TRUE(registry.Register('bbbb', MakeSecond));
  EXPECT_EQ(registry.Count(), 3);
  // Starts as the wrong creator, so a Lookup that left its out parameter alone would fail the
  // check below.
  ACreatorProc out = MakeSecond;
  EXPECT_EQ(registry.Lookup('aaaa', &out), &MakeFirst);
  EXPECT_EQ(out, &MakeFirst);
  EXPECT_EQ(registry.Lookup('bbbb'), &MakeSecond);
  // An absent code must also overwrite out, which still holds MakeFirst from the earlier lookup.
  EXPECT_EQ(registry.Lookup('cccc', &out), nullptr);
  EXPECT_EQ(out, nullptr);
}

class ViewKindRegistryTest : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too, so a test that stops halfway leaves no registries behind.
  void TearDown() override { UnregisterViewKinds(); }
};

TEST_F(ViewKindRegistryTest, TheSeventeenKindsInOrderAndTheStandardWindow) {
  ASSERT_TRUE(RegisterViewKinds());
  ARegisterNewArray* views = GetViewKindRegistry();
  ASSERT_NE(views, nullptr);
  const std::vector<OSType> order = {'chck', 'rdio', 'push', 'sTxt', 'Edit', 'PICT',
                                     'ICON', 'Line', 'Rect', 'PopM', 'uItm', 'vScr',
                                     'hScr', 'List', 'LsTV', 'eSEP', 'Pixb'};
  ASSERT_EQ(views->Count(), SInt32(order.size()));
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(views->CodeAt(SInt32(i)), order[i]) << i;
  EXPECT_EQ(views->Lookup('hScr'), views->Lookup('vScr')) << "one creator for both scrollers";

  // Each creator makes a view of its kind; the pop-up menu view keeps the
  // base kind, and a scroller reads 'vScr' until it makes its control.
  for (OSType code : order) {
    std::unique_ptr<AView> view(static_cast<AView*>(views->Lookup(code)()));
    ASSERT_NE(view, nullptr);
    // Nothing calls Create here, so the view from 'hScr' still has the kind its constructor set,
    // 'vScr'.
    const OSType expected = code == 'PopM' ? kNoViewKind : code == 'hScr' ? OSType('vScr') : code;
    EXPECT_EQ(view->kind, expected);
  }

  ARegisterNewArray* windows = GetWindowKindRegistry();
  ASSERT_NE(windows, nullptr);
  ASSERT_EQ(windows->Count(), 1);
  std::unique_ptr<shell::VMsgHandler> desc(windows->Lookup(kStandardWindowKind)());
  EXPECT_NE(dynamic_cast<AWindowDesc*>(desc.get()), nullptr);
}

TEST_F(ViewKindRegistryTest, UnregisteringDeletesBothAndRegisteringAgainStartsAfresh) {
  // Taken before the registries exist; the same count after the last unregistering shows that the
  // cycle left no handler alive.
  const SInt32 before = shell::VMsgHandler::LiveCount();
  ASSERT_TRUE(RegisterViewKinds());
  ASSERT_TRUE(RegisterViewKinds());  // a second start replaces, never doubles
  EXPECT_EQ(GetViewKindRegistry()->Count(), 17);
  UnregisterViewKinds();
  EXPECT_EQ(GetViewKindRegistry(), nullptr);
  EXPECT_EQ(GetWindowKindRegistry(), nullptr);
  UnregisterViewKinds();  // nothing left to delete
  EXPECT_EQ(shell::VMsgHandler::LiveCount(), before);

  // Without registries a description makes no view of any kind.
  AWindowDesc desc;
  EXPECT_EQ(desc.NewViewOfKind('chck'), nullptr);
}

}  // namespace
}  // namespace debugger
