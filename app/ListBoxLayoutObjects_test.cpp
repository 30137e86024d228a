// The running server's layout readers make list boxes of stream forms once
// the forms services are installed, and none after they are removed.
#include <gtest/gtest.h>

#include <memory>

#include "app/FormsRuntimeServices.h"
#include "forms/layout/LayoutStream.h"
#include "forms/listbox/layout/ui/VLayoutGrid.h"

namespace app {
namespace {

TEST(ListBoxLayoutObjectsTest, TheFormsServicesLetTheLayoutReadersMakeListBoxes) {
  InstallFormsRuntimeServices();
  bool known = false;
  std::unique_ptr<forms::LayoutObject> box(
      forms::NewLayoutObjectForChunk(forms::kListBoxObjectChunk, nullptr, &known));
  EXPECT_TRUE(known);
  EXPECT_NE(dynamic_cast<forms::VLayoutGrid*>(box.get()), nullptr);
  RemoveFormsRuntimeServices();
  box.reset(forms::NewLayoutObjectForChunk(forms::kListBoxObjectChunk, nullptr, &known));
  EXPECT_TRUE(known);
  EXPECT_EQ(box, nullptr) << "without the makers a stream holding a list box does not load";
}

}  // namespace
}  // namespace app
