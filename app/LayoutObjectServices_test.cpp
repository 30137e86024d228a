// The layout objects' looks in the server: a look set on a layout object
// takes the appearance manager's handler of that look, and the records the
// object builds carry it.
#include "app/LayoutObjectServices.h"

#include <gtest/gtest.h>

#include "app/AppearanceServices.h"
#include "forms/layout/DrawingObject.h"
#include "forms/layout/EditableObject.h"
#include "forms/layout/LayoutStream.h"
#include "forms/looks/ui/VI_Manager.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "framework/ui/WindowRects.h"
#include "importexport/ImportExportFormHooks.h"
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

TEST_F(LayoutObjectServicesTest, AVariablesFocusFollowsTheLookOfItsHandler) {
  forms::CreateAppearanceManager();
  ASSERT_NE(forms::GetAppearanceManager(), nullptr);
  // Display kind 26 takes no focus under looks 1, 4 and 5; under others it
  // records its first flag in both places.
  struct Case {
    SInt16 look;
    UInt8 focus;
  };
  for (const Case& c : {Case{4, 0}, Case{5, 0}, Case{2, 1}, Case{3, 1}}) {
    forms::VarObject variable;
    variable.displayKind = 26;
    variable.flagA = 1;
    forms::SetObjectLook(&variable, c.look);
    Handle record = variable.MakeObjectRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(forms::VariableObjectRecord::takesFocus::Get(record), c.focus) << c.look;
    EXPECT_EQ(forms::VariableObjectRecord::listOption::Get(record), c.focus) << c.look;
    forms::DisposeObjectRecord(record);
  }
  // Scroll bars widen an object by the screen's scroll bar width.
  forms::FieldObject field;
  field.SetRect(Rect{0, 0, 20, 100});
  field.verticalScrollBar = 1;
  Rect r;
  field.GetRect(&r);
  EXPECT_EQ(r.right, 100 + GetScrollBarWidth());
}

// The forms run time reads stream forms through the layout reader, and the
// import/export engine takes form objects from the layout editor, only while
// the services are installed.
TEST_F(LayoutObjectServicesTest, StreamFormsLoadAndFormObjectsComeFromTheEditor) {
  auto reader = forms::GetFormLoadingHooks().readLayoutStream;
  ASSERT_NE(reader, nullptr);
  ASSERT_TRUE(bool(ImportExportForms().formObjects));
  // FORM LAYO { PAG# 0; RECT 1,2,3,4; PAGE } gives a form record of one object on page 0.
  const UInt8 stream[] = {'F', 'O', 'R', 'M', 0,   0,   0, 38, 'L', 'A', 'Y', 'O',
                          'P', 'A', 'G', '#', 0,   0,   0, 2,  0,   0,   'R', 'E',
                          'C', 'T', 0,   0,   0,   8,   0, 1,  0,   2,   0,   3,
                          0,   4,   'P', 'A', 'G', 'E', 0, 0,  0,   0};
  OSErr err = 1;
  Handle form = reader(stream, Size(sizeof stream), &err);
  ASSERT_NE(form, nullptr) << err;
  EXPECT_EQ(err, noErr);
  EXPECT_EQ(forms::FormRecord::pageCount::Get(form), 0);
  Handle first = forms::FormRecord::PageFirst(form, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(forms::FormObjectRecord::GetRect(first).right, 4);
  forms::DisposeObjectList(form);
  // No open table: no form, no objects.
  EXPECT_TRUE(ImportExportForms().formObjects(0, 1).empty());
  RemoveLayoutObjectServices();
  EXPECT_EQ(forms::GetFormLoadingHooks().readLayoutStream, nullptr);
  EXPECT_FALSE(bool(ImportExportForms().formObjects));
}

}  // namespace
}  // namespace app
