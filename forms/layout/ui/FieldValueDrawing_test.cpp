// Field objects drawn from the current record of a real table: a text
// field's characters, and without the value only the background; a boolean
// field by its look, within the field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/structure/TableStructureList.h"
#include "forms/layout/ui/DrawingTestSupport.h"
#include "forms/layout/ui/ValueDrawing.h"
#include "forms/looks/ui/LooksUiTestSupport.h"
#include "forms/looks/ui/VI_Manager.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/core/FrameworkTestFixture.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/FieldOperands.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Memory.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"

namespace forms::field_value_test {
namespace {

constexpr SInt16 kWidth = 100, kHeight = 60;
constexpr UInt32 kGreyPixel = 0x808080, kBlackPixel = 0x000000;
// The fields of EveryTypeTable.
constexpr SInt16 kNameField = 1;

class FieldValueDrawingTest : public language::commands::test::EngineCommandFixture {
 protected:
  void SetUp() override {
    EngineCommandFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(test::StartFrameworkForDrawing());
    table_ = AppendTestTable(recordtest::EveryTypeTable(0), "Every");
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    context_ = new VFormContext(OpenTableStructures().Structure(table_), false);
    ASSERT_NO_FATAL_FAILURE(world_.Make(kWidth, kHeight));
  }
  void TearDown() override {
    for (VFormObject* object : objects_) delete object;
    for (Handle record : records_) DisposeObjectRecord(record);
    delete context_;
    world_.Dispose();
    test::StopFrameworkForDrawing();
    UnloadCurrentRecord(table_);
    StopEngineAndLanguage();
  }

  void FillGrey() { test::FillPort(world_.All(), kGreyPixel); }
  static int Count(const Rect& r, UInt32 rgb) { return test::CountPixels(r, rgb); }
  // A field object of the form's table with its run-time object, black on
  // white in the test font.
  Handle Field(SInt16 field, const Rect& r, const std::string& format = "") {
    Handle record = test::NewTestFieldRecord(0, field, r, format);
    records_.push_back(record);
    objects_.push_back(new VFormObject(context_, record, 0));
    return record;
  }
  void Store(SInt16 field, LangValue value) {
    EXPECT_EQ(language::SetFieldValueExactType(OpenTableStructures().Structure(table_),
                                               GetTableState(table_)->record, field, value),
              noErr);
    DisposeValue(&value);
  }

  SInt16 table_ = 0;
  VFormContext* context_ = nullptr;
  test::CurrentTestWorld world_;
  std::vector<Handle> records_;
  std::vector<VFormObject*> objects_;
};

// A text field shows its characters on white; without the value only the
// white background is drawn.
TEST_F(FieldValueDrawingTest, ATextFieldShowsItsValueOnlyWhenAsked) {
  Store(kNameField, language::test::MakeAlpha("Ada"));
  const Rect r{10, 10, 26, 90};
  for (bool drawValue : {false, true}) {
    SCOPED_TRACE(drawValue ? "with the value" : "background only");
    FillGrey();
    DrawFormObjectText(Field(kNameField, r), drawValue);
    EXPECT_EQ(Count(r, kGreyPixel), 0);
    EXPECT_EQ(Count(r, kBlackPixel) > 0, drawValue);
  }
}

// With a look: a boolean field is drawn by it (its two labels), true and
// false differently, and clipped to the field, though the look lays the
// labels out wider than it.
class FieldLookDrawingTest : public FieldValueDrawingTest {
 protected:
  void SetUp() override {
    FieldValueDrawingTest::SetUp();
    test::gLookSettings.databaseLook = 0;  // the classic look
    CreateAppearanceManager();
  }
  test::ScriptedLookSettings scripted_;
};

TEST_F(FieldLookDrawingTest, ABooleanFieldIsDrawnByItsLookWithinTheField) {
  constexpr SInt16 kActiveField = 6;
  const Rect r{10, 10, 30, 70};
  std::vector<int> ink;
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "true" : "false");
    Store(kActiveField, language::test::MakeBoolean(on));
    FillGrey();
    DrawFormObjectText(Field(kActiveField, r), true);
    ink.push_back(Count(r, kBlackPixel));
    EXPECT_EQ(Count(Rect{0, 0, kHeight, kWidth}, kGreyPixel),
              kWidth * kHeight - SInt32(r.bottom - r.top) * (r.right - r.left));
  }
  EXPECT_GT(ink[0], 0);
  EXPECT_NE(ink[0], ink[1]);
}

}  // namespace
}  // namespace forms::field_value_test
