// The colours of loaded form objects once the server has given the reader
// the drawing framework's palette.
#include "app/FormsRuntimeServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/structure/TableStructure.h"
#include "forms/runtime/CompactFormBytesForTests.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/ui/ToolboxHelpers.h"
#include "language/core/MethodCalls.h"
#include "server/clients/DebugLog.h"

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

// A form or object method runs with the form's context and table, and the
// debug log names the form and the object, whichever of the two the method
// runs for.
TEST(FormsRuntimeServicesTest, MethodsAndTheDebugLogSeeTheFormsContextsAndObjects) {
  InstallFormsRuntimeServices();
  TableStructure table;
  table.SetTableNumber(3);
  for (TableStructure* t : {&table, static_cast<TableStructure*>(nullptr)}) {
    SCOPED_TRACE(t != nullptr ? "with a table" : "without a table");
    forms::VFormContext context(t, false);
    Handle form = ft::BuildForm({{{"Name", 0, 0, 10, 10, forms::kVariableObject}}, {}});
    context.BuildFormObjects(form);
    context.form = form;
    context.SetCurrentPage(1);
    context.formName[0] = 5;
    std::memcpy(context.formName + 1, "Entry", 5);
    void* asContext = static_cast<VObject*>(&context);
    void* asObject =
        static_cast<VObject*>(forms::VFormObject::OfRecord(forms::FormRecord::PageFirst(form, 0)));
    ASSERT_NE(asObject, nullptr);
    for (void* subject : {asObject, asContext}) {
      TableStructure* seenTable = nullptr;
      void* seenContext = nullptr;
      SInt16 number = 0;
      language::MethodCallSeams().formObjectContext(subject, &seenTable, &seenContext, &number);
      EXPECT_EQ(seenTable, t);
      EXPECT_EQ(seenContext, asContext);
      EXPECT_EQ(number, t != nullptr ? 3 : 1);
      EXPECT_EQ(language::MethodCallSeams().targetFormContext(subject), asContext);
    }
    Str255 name = {0};
    ASSERT_TRUE(server::DebugLogSubjects().objectName(asObject, name));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "Name");
    EXPECT_FALSE(server::DebugLogSubjects().objectName(asContext, name)) << "a form is no object";
    SInt16 tableNumber = 0;
    server::DebugLogSubjects().formDescription(asContext, &tableNumber, name);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "Entry");
    EXPECT_EQ(tableNumber, 1) << "no table context: the table is not open";
  }
  RemoveFormsRuntimeServices();
}

}  // namespace
}  // namespace app
