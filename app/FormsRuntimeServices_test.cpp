// The colours of loaded form objects once the server has given the reader
// the drawing framework's palette.
#include "app/FormsRuntimeServices.h"

#include <gtest/gtest.h>

#include "forms/runtime/CompactFormBytesForTests.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "framework/ui/ToolboxHelpers.h"

namespace app {
namespace {

namespace ft = forms::test;

TEST(FormsRuntimeServicesTest, ObjectColoursComeFromThePalette) {
  InstallFormsRuntimeServices();
  struct Case {
    SInt16 fore, back;
  };
  const Case cases[] = {{0, 7}, {2, 1000}, {1000, 1}, {5, 3}};
  for (const Case& c : cases) {
    ft::Bytes shape;
    shape.Step(2).Rect4(0, 0, 5, 5).W(1).W(1).U8(0).U8(0).Zeros(16).W(c.fore).W(c.back);
    const ft::Bytes form = ft::FormHead(1).Append(shape).Step(0);
    OSErr err = noErr;
    Handle loaded = forms::ReadCompactForm(form.b.data(), Size(form.b.size()), 1, &err);
    ASSERT_NE(loaded, nullptr) << err;
    Handle rect = forms::FormRecord::PageFirst(loaded, 1);
    PackedColor fore{}, back{};
    GetPaletteColor(c.fore, c.back, &fore, &back);
    EXPECT_EQ(forms::ShapeObjectRecord::foreColor::Get(rect), SInt32(fore)) << c.fore;
    EXPECT_EQ(forms::ShapeObjectRecord::backColor::Get(rect), SInt32(back)) << c.back;
    forms::DisposeObjectList(loaded);
  }
  RemoveFormsRuntimeServices();
}

}  // namespace
}  // namespace app
