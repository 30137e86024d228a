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
#include "framework/system/TextBoxes.h"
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

// Under a Greek dialect a text field drawn for its run-time object shows
// its value's letters: the same pixels as the letters drawn as UTF-16 in
// the field's box, not those of the bytes' Mac Roman glyphs.
TEST_F(FieldValueDrawingTest, ATextFieldShowsTheLettersOfItsDialect) {
  test::GreekDialect greek;
  ASSERT_NO_FATAL_FAILURE(greek.Install());
  Store(kNameField, language::test::MakeAlpha("\x80\x81\x82"));  // αβγ
  const Rect r{10, 10, 28, 90};
  Handle record = Field(kNameField, r);
  FieldObjectRecord::fontNumber::Set(record, 3);  // DejaVu Sans
  FieldObjectRecord::fontSize::Set(record, 12);
  FillGrey();
  DrawFormObjectText(record, true);
  std::vector<UInt32> drawn;
  for (SInt16 v = r.top; v < r.bottom; ++v)
    for (SInt16 h = r.left; h < r.right; ++h) drawn.push_back(test::PixelAt(h, v));
  const auto expected = [&](bool asUnicode) {
    FillGrey();
    PaintRect(&r);
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, black{0, 0, 0};
    RGBForeColor(&white);
    PaintRect(&r);
    RGBForeColor(&black);
    TextFont(3);
    TextSize(12);
    const UniChar letters[] = {0x03B1, 0x03B2, 0x03B3};
    const UInt8 bytes[] = {0x80, 0x81, 0x82};
    if (asUnicode)
      DrawUnicodeTextInBox(letters, 3, r, -2);
    else
      DrawTextInBox(bytes, 3, r, -2);
    TextFont(0);
    TextSize(0);
    std::vector<UInt32> pixels;
    for (SInt16 v = r.top; v < r.bottom; ++v)
      for (SInt16 h = r.left; h < r.right; ++h) pixels.push_back(test::PixelAt(h, v));
    return pixels;
  };
  EXPECT_EQ(drawn, expected(true));
  EXPECT_NE(drawn, expected(false));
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
