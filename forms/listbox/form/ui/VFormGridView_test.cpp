/*
 * Checks what a newly made form view reports before anything is selected or dragged.
 */
#include "forms/listbox/form/ui/FormGridViewTestFixture.h"

namespace listbox::test {
namespace {

TEST_F(FormGridViewTest, StartsWithoutRowsMovesOrDrop) {
  VFormGridView* view = MakeFormView(2);
  EXPECT_TRUE(view->IsRuntimeView());
  // Rows count from 1, so 0 means none here.
  EXPECT_EQ(view->GetCurrentRow(), 0);
  EXPECT_EQ(view->GetAnchorRow(), 0);
  // No drop is -1, not 0.
  EXPECT_EQ(view->GetDropRow(), -1);
  EXPECT_EQ(view->GetDropFeedback(), kGridNoDropFeedback);
  ASSERT_NE(view->GetHeaderPressed(), nullptr);
}

}  // namespace
}  // namespace listbox::test
