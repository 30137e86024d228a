// Descriptions filled from run-time form objects over the records the forms
// make, and from a record whose object is gone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "forms/looks/ui/LooksUiTestSupport.h"
#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Manager.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"

namespace forms {
namespace {

// Null is passed on so that the caller's ASSERT can report it. A record that is returned belongs
// to the caller, who must dispose of it. Rect members run top, left, bottom, right, so the
// Rect{10, 20, 30, 120} used below is 100 wide and 20 high.
Handle RecordOf(UInt8 kind, const Rect& r) {
  Handle record = NewObjectRecordOfKind(kind);
  if (record != nullptr) FormObjectRecord::SetRect(record, r);
  return record;
}

// Titles are Pascal strings: byte 0 holds the length and the text follows. A null title gives
// "(none)", which keeps it apart from an empty one.
std::string TitleOf(const VIObj& d) {
  return d.title != nullptr ? std::string(reinterpret_cast<const char*>(d.title + 1), d.title[0])
                            : std::string("(none)");
}

TEST(DescriptionFillTest, EachKindFillsItsCategoryTypeAndColours) {
  // Declared ahead of the context and the objects, so it is destroyed after them.
  test::ScriptedLookSettings scripted;
  CreateAppearanceManager();
  VI_Manager& manager = *GetAppearanceManager();
  VFormContext context(nullptr, false);
  struct Case {
    const char* name;
    UInt8 kind;
    SInt16 displayKind;  // variables only, else -1
    const char* format;  // variables' titles
    SInt16 category;
    // For variables this equals the display kind, and for the four shapes the record kind. Groups
    // and pictures expect -1.
    SInt8 type;
  } cases[] = {
      {"check box", kVariableObject, 4, "Shown", kLookCheckBox, 4},
      {"radio button", kVariableObject, 3, "One", kLookRadioButton, 3},
      {"push button", kVariableObject, 2, "OK", kLookPushButton, 2},
      {"button grid", kVariableObject, 22, "3;4", kLookButtonGrid, 22},
      {"thermometer", kVariableObject, 12, "0;100;10;0;0", kLookThermometer, 12},
      {"non-enterable variable", kVariableObject, 1, "", kLookArea, 1},
      {"rectangle", kRectObject, -1, nullptr, kLookRectangle, SInt8(kRectObject)},
      {"rounded rectangle", kRoundRectObject, -1, nullptr, kLookRoundRect, SInt8(kRoundRectObject)},
      {"oval", kOvalObject, -1, nullptr, kLookOval, SInt8(kOvalObject)},
      {"line", kLineObject, -1, nullptr, kLookLine, SInt8(kLineObject)},
      {"static text", kTextObject, -1, nullptr, kLookArea, 5},
      {"subform", kSubformObject, -1, nullptr, kLookArea, 23},
      {"group", kGroupObject, -1, nullptr, kLookArea, -1},
      {"list box", kListBoxObject, -1, nullptr, kLookArea, 22},
      {"picture: no fill step", kPictureObject, -1, nullptr, kLookBackground, -1},
  };
  for (const Case& c : cases) {
    Handle record = RecordOf(c.kind, Rect{10, 20, 30, 120});
    ASSERT_NE(record, nullptr) << c.name;
    // The -1 in the table stands for "not a variable", so the variable-only field is written for
    // variable records alone.
    if (c.displayKind >= 0) VariableObjectRecord::displayKind::Set(record, UInt8(c.displayKind));
    if (c.format != nullptr) {
      Str255 format;
      // The length goes into one byte, so a format in the table must stay under 256 characters.
      format[0] = UInt8(std::strlen(c.format));
      std::memcpy(format + 1, c.format, format[0]);
      VariableObjectRecord::format::Set(record, format);
    }
    {
      // The inner block ends the description first and the object second, both before the record
      // under them is disposed of.
      VFormObject object(&context, record, 0);
      VIObj d(&object);
      EXPECT_EQ(d.category, c.category) << c.name;
      EXPECT_EQ(d.type, c.type) << c.name;
      EXPECT_EQ(d.formObject, &object) << c.name;
      EXPECT_EQ(d.owner, &context) << c.name;
      // The width must agree with the rectangle the fill left behind: 120 - 20 = 100 where nothing
      // moved the edges.
      EXPECT_EQ(d.width, d.rect.right - d.rect.left) << c.name;
      if (c.format != nullptr) {
        EXPECT_EQ(TitleOf(d), c.format) << c.name;
      }
      if (c.kind == kSubformObject) {
        EXPECT_EQ(d.foreColour, 1000);
        EXPECT_EQ(d.backColour, 1001);
      }
      if (c.kind == kGroupObject) {
        EXPECT_EQ(d.foreColour, 255);
        EXPECT_EQ(d.backColour, 0);
      }
      // Every round passes handlers[2] as the look to use. It must come back unchanged except for
      // the list box, which answers the manager's dialog handler instead.
      if (c.kind == kListBoxObject)
        EXPECT_EQ(d.GetHandler(manager.handlers[2]), manager.dialogHandler)
            << "list box frames always draw in look 6";
      else
        EXPECT_EQ(d.GetHandler(manager.handlers[2]), manager.handlers[2]) << c.name;
      if (c.displayKind == 4) {
        EXPECT_EQ(d.value, 0) << "no variable: unchecked";
      }
    }
    DisposeHandle(record);
  }
}

// The record outlives its object here, so the fill has to work without a form object to ask.
TEST(DescriptionFillTest, ARecordWhoseObjectIsGoneFillsFromTheRecordAlone) {
  test::ScriptedLookSettings scripted;
  CreateAppearanceManager();
  VFormContext context(nullptr, false);
  Handle record = RecordOf(kVariableObject, Rect{10, 20, 30, 120});
  ASSERT_NE(record, nullptr);
  VariableObjectRecord::displayKind::Set(record, 2);
  // The record's own look is its handler slot; the number beside it is its
  // border style, not a look.
  VariableObjectRecord::lookHandler::Set(record, GetAppearanceManager()->handlers[3]);
  // The number 4 differs from the index 3 of the handler set above, so a fill that took the number
  // for a look would fail the ownHandler check.
  VariableObjectRecord::lookNumber::Set(record, 4);
  { VFormObject gone(&context, record, 0); }
  VIObj d;
  // The same description is used for both fills. The second one, from null, must therefore clear
  // what the first left: category back to 0 and type back to -1.
  d.SetFromRecordRef(record);
  EXPECT_EQ(d.formObject, nullptr) << "never the dead object";
  EXPECT_EQ(d.category, kLookPushButton);
  EXPECT_EQ(d.rect.left, 20);
  EXPECT_EQ(d.rect.bottom, 30);
  EXPECT_EQ(d.ownHandler, GetAppearanceManager()->handlers[3]) << "the record's look";
  d.SetFromRecordRef(nullptr);
  EXPECT_EQ(d.category, 0);
  EXPECT_EQ(d.type, -1);
  DisposeHandle(record);
}

}  // namespace
}  // namespace forms
