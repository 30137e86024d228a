// The layout objects' looks in the server: a look set on a layout object
// takes the appearance manager's handler of that look, and the records the
// object builds carry it.
#include "app/LayoutObjectServices.h"

#include <gtest/gtest.h>

#include "app/AppearanceServices.h"
#include "forms/layout/DrawingObject.h"
#include "forms/looks/ui/VI_Manager.h"
#include "forms/runtime/FormRecords.h"
#include "platform/draw/GWorldsForTests.h"

namespace app {
namespace {

class LayoutObjectServicesTest : public platform::test::GWorldsTest {
 protected:
  void SetUp() override {
    InstallAppearanceServices();
    InstallLayoutObjectServices();
  }
  void TearDown() override {
    RemoveLayoutObjectServices();
    RemoveAppearanceServices();
  }
};

TEST_F(LayoutObjectServicesTest, ALookTakesTheManagersHandler) {
  forms::RectObject before;
  forms::SetObjectLook(&before, 2);
  EXPECT_EQ(before.GetLookHandler(), nullptr) << "no manager yet: no handler";

  forms::CreateAppearanceManager();
  forms::VI_Manager* manager = forms::GetAppearanceManager();
  ASSERT_NE(manager, nullptr);
  forms::RectObject rect;
  forms::SetObjectLook(&rect, 2);
  EXPECT_EQ(rect.GetLookHandler(), static_cast<void*>(manager->GetHandler(2)));
  Handle record = rect.MakeObjectRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(forms::ShapeObjectRecord::lookHandler::Get(record),
            static_cast<void*>(manager->GetHandler(2)));
  forms::DisposeObjectRecord(record);

  EXPECT_NE(forms::GetLayoutObjectHooks().drawTextBox, nullptr);
  RemoveLayoutObjectServices();
  EXPECT_EQ(forms::GetLayoutObjectHooks().lookHandler, nullptr);
  EXPECT_EQ(forms::GetLayoutObjectHooks().drawTextBox, nullptr);
}

}  // namespace
}  // namespace app
