// Field and variable values drawn into a 32-bit world in the test font:
// pictures placed by their formats and on their background, the classic
// pop-up box and its current element, the highlight button's decision,
// buttons at the end of their run, list cells from field arrays, the text
// of a value, the colour test under a rectangle and the printing line
// height on the print port.
#include "forms/layout/ui/ValueDrawing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "forms/entry/HListModel.h"
#include "forms/layout/ui/DrawingTestSupport.h"
#include "forms/looks/ui/LooksUiTestSupport.h"
#include "forms/looks/ui/VI_Manager.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/PrintPortAccess.h"
#include "framework/system/PrintRecords.h"
#include "framework/system/PrintedPagesForTests.h"
#include "framework/system/VIntlConverterData.h"
#include "framework/system/VIntlMgr.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/CommandOutputForTests.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"

namespace forms::value_test {
namespace {

constexpr const char* kGoldenFolder = "forms/layout/ui/testdata/golden";
constexpr SInt16 kWidth = 120, kHeight = 80;
constexpr UInt32 kWhitePixel = 0xFFFFFF, kBlackPixel = 0x000000, kGreyPixel = 0x808080;

using test::HilitePixel;
using test::PixelAt;
using test::SetPString;

// A picture of w x h recorded black all over (or its left half only).
Handle SolidPicture(SInt16 w, SInt16 h, bool leftHalf = false) {
  const Rect frame{0, 0, h, w};
  PicHandle picture = OpenPicture(&frame);
  if (picture == nullptr) return nullptr;
  const Rect ink{0, 0, h, SInt16(leftHalf ? w / 2 : w)};
  PaintRect(&ink);
  ClosePicture();
  return Handle(picture);
}

// Appends the six bytes of a picture on background: offsets and transfer
// mode, in the picture's order or swapped.
void AppendTrailer(Handle picture, SInt16 v, SInt16 h, SInt16 mode, bool swapped) {
  const Size size = GetHandleSize(picture);
  SetHandleSize(picture, size + 6);
  UInt8* p = reinterpret_cast<UInt8*>(*picture) + size;
  const SInt16 words[3] = {v, h, mode};
  for (int i = 0; i < 3; ++i) {
    const UInt16 w = UInt16(words[i]);
    platform::WriteBE16(p + 2 * i, swapped ? UInt16(w << 8 | w >> 8) : w);
  }
}

class ValueDrawingTest : public language::test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(test::StartFrameworkForDrawing());
    savedHooks_ = VariableAccessHooks();
    VariableAccessHooks().providerTable = [](VariableProvider* provider, UInt8 scope) {
      return reinterpret_cast<VFormContext*>(provider)->GetVariableTable(scope);
    };
    context_ = new VFormContext(nullptr, false);
    ASSERT_NO_FATAL_FAILURE(world_.Make(kWidth, kHeight));
    Fill(kWhitePixel);
  }
  void TearDown() override {
    for (VFormObject* object : objects_) delete object;
    for (Handle record : records_) DisposeHandle(record);
    delete context_;
    world_.Dispose();
    VariableAccessHooks() = savedHooks_;
    test::StopFrameworkForDrawing();
    ProcessLanguageFixture::TearDown();
  }

  // The whole world in one colour, the port black on white.
  void Fill(UInt32 rgb) { test::FillPort(world_.All(), rgb); }
  static int Count(const Rect& r, UInt32 rgb) { return test::CountPixels(r, rgb); }
  // The bounding box of the pixels of one colour.
  Rect BoxOf(UInt32 rgb) const { return test::BoxOfPixels(world_.All(), rgb); }

  // A variable object of a display kind over the variable `name`, in the
  // test font at 9 points, with its run-time object.
  Handle Variable(UInt8 displayKind, const std::string& name, const std::string& format,
                  const Rect& r) {
    Handle record = NewVariableObjectRecord();
    EXPECT_NE(record, nullptr);
    records_.push_back(record);
    FormObjectRecord::SetRect(record, r);
    VariableObjectRecord::displayKind::Set(record, displayKind);
    VariableObjectRecord::fontNumber::Set(record, kTestFontFamily);
    VariableObjectRecord::fontSize::Set(record, 9);
    VariableObjectRecord::backColor::Set(record, 0xFFFFFF);
    Str255 p;
    SetPString(p, name);
    VariableObjectRecord::variableName::Set(record, p);
    SetPString(p, format);
    VariableObjectRecord::format::Set(record, p);
    objects_.push_back(new VFormObject(context_, record, 0));
    return record;
  }
  // A field object of field `field` of `table`, in the test font.
  Handle Field(SInt16 table, SInt16 field, const Rect& r) {
    Handle record = test::NewTestFieldRecord(table, field, r);
    records_.push_back(record);
    return record;
  }
  void PutPicture(const std::string& name, Handle picture) {
    LangValue v;
    v.type = kPictureType;
    v.handle = picture;
    v.size = SInt32(GetHandleSize(picture));
    Put(name, v);
  }

  VariableHooks savedHooks_;
  VFormContext* context_ = nullptr;
  test::CurrentTestWorld world_;
  std::vector<Handle> records_;
  std::vector<VFormObject*> objects_;
};

// Where each picture format puts a picture: the black of a solid picture
// covers exactly the destination. A 200 x 100 picture with format 6 in a
// 100 x 100 object is 100 x 50, moved down by 25; format 5 keeps a picture
// that fits at its own size at the top-left corner.
TEST_F(ValueDrawingTest, PictureFormatsPlaceThePicture) {
  struct Case {
    const char* what;
    std::string format;
    SInt16 width, height;
    Rect object;
    Rect expected;
  };
  const Case cases[] = {
      {"6: fitted and centred", "\x06", 200, 100, {0, 0, 100, 100}, {25, 0, 75, 100}},
      {"5: fitted at the top-left", "\x05", 200, 100, {0, 0, 100, 100}, {0, 0, 50, 100}},
      {"5: a picture that fits keeps its size", "\x05", 40, 20, {10, 10, 70, 90}, {10, 10, 30, 50}},
      {"6: a tall picture", "\x06", 20, 80, {0, 0, 40, 100}, {0, 45, 40, 55}},
      {"1: centred", "\x01", 40, 20, {10, 10, 70, 90}, {30, 30, 50, 70}},
      {"4: at the top-left", "\x04", 40, 20, {10, 10, 70, 90}, {10, 10, 30, 50}},
      {"an empty format: scaled", "", 40, 20, {10, 10, 70, 90}, {10, 10, 70, 90}},
      {"a printable format: its length (6)",
       "abcdef",
       200,
       100,
       {0, 0, 100, 100},
       {25, 0, 75, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fill(kGreyPixel);
    Handle record = Variable(kDisplayText, "vPicture", c.format, c.object);
    Handle picture = SolidPicture(c.width, c.height);
    ASSERT_NE(picture, nullptr);
    PutPicture("vPicture", picture);
    DrawFormObjectValue(record, record);
    const Rect box = BoxOf(kBlackPixel);
    EXPECT_EQ(box.top, c.expected.top);
    EXPECT_EQ(box.left, c.expected.left);
    EXPECT_EQ(box.bottom, c.expected.bottom);
    EXPECT_EQ(box.right, c.expected.right);
    // Every format but 3 fills the object white first: no grey is left in it.
    EXPECT_EQ(Count(c.object, kGreyPixel), 0);
  }
}

// A handle of 9 bytes or fewer is no picture: the object is filled white,
// except on background (format 3), which erases nothing.
TEST_F(ValueDrawingTest, AShortPictureIsNoPicture) {
  const Rect object{10, 10, 50, 60};
  for (const char* format : {"\x01", "\x03"}) {
    SCOPED_TRACE(int(format[0]));
    Fill(kGreyPixel);
    Handle record = Variable(kDisplayText, "vShort", format, object);
    LangValue v;
    v.type = kPictureType;
    v.handle = NewHandleClear(9);
    v.size = 9;
    Put("vShort", v);
    DrawFormObjectValue(record, record);
    EXPECT_EQ(Count(object, kWhitePixel), format[0] == 3 ? 0 : 40 * 50);
  }
}

// On background (format 3) the trailer places the picture inside the
// object: mode 0 erases the picture's own rectangle and draws it there,
// mode 4 then inverts the whole object in the highlight colour (white pixels
// become the highlight colour, the untouched grey stays); any other mode
// goes through a world copied with that transfer mode (srcOr leaves the
// ground under the picture's white), and one CopyBits refuses draws
// nothing. A trailer in the other byte order reads the same.
TEST_F(ValueDrawingTest, APictureOnBackgroundFollowsItsTrailer) {
  struct Case {
    const char* what;
    SInt16 mode;
    bool swapped;
    int black;         // the picture's left half
    UInt32 rightHalf;  // what its right half shows
  };
  const UInt32 hilite = HilitePixel();
  const Case cases[] = {
      {"mode 0", 0, false, 100, kWhitePixel},
      {"mode 4", 4, false, 100, hilite},
      {"mode 4, swapped", 4, true, 100, hilite},
      {"srcOr through a world", srcOr, false, 100, kGreyPixel},
      {"srcOr, swapped", srcOr, true, 100, kGreyPixel},
      {"a mode CopyBits refuses", 20, false, 0, kGreyPixel},
  };
  const Rect object{10, 10, 60, 90};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fill(kGreyPixel);
    Handle record = Variable(kDisplayText, "vBack", "\x03", object);
    Handle picture = SolidPicture(20, 10, true);
    ASSERT_NE(picture, nullptr);
    AppendTrailer(picture, 5, 30, c.mode, c.swapped);
    PutPicture("vBack", picture);
    DrawFormObjectValue(record, record);
    // The picture's own rectangle at (v 15, h 40).
    EXPECT_EQ(Count(Rect{15, 40, 25, 50}, kBlackPixel), c.black);
    EXPECT_EQ(Count(Rect{15, 50, 25, 60}, c.rightHalf), 100);
    // Nothing else of the object changes.
    EXPECT_EQ(Count(object, kGreyPixel), 50 * 80 - c.black - (c.rightHalf == kGreyPixel ? 0 : 100));
  }
}

// A classic pop-up box shows the current element of its array, or of the
// variable named like its own followed by its number, in a box with a
// one-pixel shadow; the format "!" draws nothing.
TEST_F(ValueDrawingTest, AClassicPopupBoxShowsItsCurrentElement) {
  LangValue names = language::test::MakeTextArray({"Ann", "Bo", "Cy"});
  names.array.current = 2;
  Put("vNames", names);
  Put("vPick", language::test::MakeLongint(3));
  Put("vPick3", language::test::MakeText("Third"));
  Handle array = Variable(kDisplayClassicPopup, "vNames", "", Rect{4, 4, 22, 60});
  Handle number = Variable(kDisplayClassicPopup, "vPick", "", Rect{28, 4, 46, 60});
  Handle bang = Variable(kDisplayClassicPopup, "vNames", "!", Rect{52, 4, 70, 60});
  Fill(kGreyPixel);
  DrawFormObjectValue(array, array);
  DrawFormObjectValue(number, number);
  DrawFormObjectValue(bang, bang);
  EXPECT_EQ(Count(Rect{52, 4, 70, 60}, kGreyPixel), 18 * 56);
  platform::draw::test::ExpectPortMatchesGolden(world_.World(), "value-popup-boxes", kGoldenFolder);
}

// A highlight button decides once, at its first drawing, how it inverts:
// over the port's background colour in the highlight colour, over anything
// else plainly; the decision holds for later drawings over another ground.
TEST_F(ValueDrawingTest, AHighlightButtonKeepsItsFirstDecision) {
  struct Case {
    const char* what;
    UInt32 firstGround;
    UInt8 decision;
  };
  const Case cases[] = {
      {"over white", kWhitePixel, 2},
      {"over grey", kGreyPixel, 1},
  };
  const Rect object{10, 10, 30, 50};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("vHilite", language::test::MakeBoolean(true));
    Handle record = Variable(kDisplayHighlightButton, "vHilite", "", object);
    VFormObject* button = VFormObject::OfRecord(record);
    Fill(c.firstGround);
    DrawFormObjectValue(record, record);
    EXPECT_EQ(button->GetHiliteDecision(), c.decision);
    const UInt32 inverted = c.decision == 2 ? HilitePixel() : (~c.firstGround & 0xFFFFFF);
    EXPECT_EQ(Count(object, inverted), 20 * 40);
    // Redrawn over white, the first decision stands.
    Fill(kWhitePixel);
    DrawFormObjectValue(record, record);
    EXPECT_EQ(button->GetHiliteDecision(), c.decision);
    EXPECT_EQ(Count(object, c.decision == 2 ? HilitePixel() : kBlackPixel), 20 * 40);
    // A false value draws nothing.
    Put("vHilite", language::test::MakeBoolean(false));
    Fill(kWhitePixel);
    DrawFormObjectValue(record, record);
    EXPECT_EQ(Count(object, kWhitePixel), 20 * 40);
  }
}

// More than 5 pixels of the background colour or of the highlight colour
// under the rectangle answer true; 5 are not enough.
TEST_F(ValueDrawingTest, TheColourTestCountsMoreThanFivePixels) {
  struct Case {
    const char* what;
    UInt32 pixel;
    int count;
    bool shows;
  };
  const Case cases[] = {
      {"five white", kWhitePixel, 5, false},
      {"six white", kWhitePixel, 6, true},
      {"six highlighted", 0, 6, true},
      {"none", kWhitePixel, 0, false},
  };
  const Rect r{10, 10, 30, 50};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fill(kGreyPixel);
    RGBColor color;
    if (c.pixel == 0)
      LMGetHiliteRGB(&color);
    else
      color = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    for (int i = 0; i < c.count; ++i) SetCPixel(SInt16(12 + 2 * i), 20, &color);
    EXPECT_EQ(RectShowsBackOrHiliteColor(r), c.shows);
  }
  EXPECT_FALSE(RectShowsBackOrHiliteColor(Rect{10, 10, 10, 50}));
}

// The text of a value in its rectangle: numbers flush right by their
// format, texts flush left, the record's code winning over the format's
// (11 centres), a transparent value leaving the ground, the scroll offset
// moving the text up.
TEST_F(ValueDrawingTest, ValuesShowAsTextByTheirJustification) {
  Put("vNumber", language::test::MakeReal(12.5));
  Put("vText", language::test::MakeText("Left"));
  Fill(kGreyPixel);
  Handle number = Variable(kDisplayText, "vNumber", "###.00", Rect{2, 2, 16, 80});
  Handle text = Variable(kDisplayText, "vText", "", Rect{18, 2, 32, 80});
  Handle centred = Variable(kDisplayText, "vText", "", Rect{34, 2, 48, 80});
  VariableObjectRecord::justification::Set(centred, 11);
  Handle transparent = Variable(kDisplayText, "vText", "", Rect{50, 2, 64, 80});
  VariableObjectRecord::transparentPlain::Set(transparent, 1);
  Handle scrolled = Variable(kDisplayText, "vText", "", Rect{66, 2, 80, 80});
  VariableObjectRecord::scrollPosition::Set(scrolled, 4);
  for (Handle record : {number, text, centred, transparent, scrolled})
    DrawFormObjectValue(record, record);
  platform::draw::test::ExpectPortMatchesGolden(world_.World(), "value-texts", kGoldenFolder);
}

// A list cell draws the field its record names out of the field arrays;
// a field number beyond them, or another table, shows an empty text.
TEST_F(ValueDrawingTest, AListCellDrawsItsFieldFromTheArrays) {
  const auto handleOf = [](const char* s) {
    Handle h = NewHandle(Size(std::strlen(s)));
    std::memcpy(*h, s, std::strlen(s));
    return h;
  };
  Handle first = handleOf("Ada"), second = handleOf("Cy");
  const SInt16 types[] = {kAlphaType, kAlphaType};
  const Handle values[] = {first, second};
  const ListCellFields fields{3, types, values};
  struct Case {
    const char* what;
    SInt16 table, field;
    bool ink;
  };
  const Case cases[] = {
      {"field 2 of the table", 3, 2, true}, {"no table named", 0, 1, true},
      {"beyond the arrays", 3, 3, false},   {"field 0", 3, 0, false},
      {"another table", 4, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fill(kGreyPixel);
    const Rect cell{10, 10, 24, 70};
    Handle record = Field(c.table, c.field, cell);
    DrawListCellValue(record, fields);
    // The cell is white, with the text's ink only when a field was found.
    EXPECT_EQ(Count(cell, kGreyPixel), 0);
    EXPECT_EQ(Count(cell, kWhitePixel) < 14 * 60, c.ink);
  }
  DisposeHandle(first);
  DisposeHandle(second);
}

// Hidden objects and records of other kinds draw nothing.
TEST_F(ValueDrawingTest, HiddenAndOtherRecordsDrawNothing) {
  Put("vText", language::test::MakeText("Shown"));
  Handle hidden = Variable(kDisplayText, "vText", "", Rect{10, 10, 30, 80});
  FormObjectRecord::flags::Set(hidden, FormObjectRecord::kHiddenFlag);
  Handle rect = NewRectObjectRecord();
  records_.push_back(rect);
  FormObjectRecord::SetRect(rect, Rect{10, 10, 30, 80});
  Fill(kGreyPixel);
  DrawFormObjectValue(hidden, hidden);
  DrawFormObjectValue(rect, rect);
  DrawFormObjectValue(nullptr, nullptr);
  DrawFormObjectText(rect, true);
  EXPECT_EQ(Count(Rect{0, 0, kHeight, kWidth}, kGreyPixel), kWidth * kHeight);
}

TEST_F(ValueDrawingTest, PictureFormatsOfDisplayFormats) {
  struct Case {
    std::string format;
    SInt16 code;
  } const cases[] = {{"", 0}, {"\x13", 3}, {"\x06", 6}, {"abc", 3}, {"!", 1}};
  for (const Case& c : cases) {
    Str255 p;
    SetPString(p, c.format);
    EXPECT_EQ(PictureFormatOfDisplayFormat(p), c.code) << c.format;
  }
}

class PrintedValueTest : public ValueDrawingTest {
 protected:
  void SetUp() override {
    ValueDrawingTest::SetUp();
    printPort_.Install();
  }
  // The print port as the printing paths set it: the port and whether a job
  // prints now.
  test::FakePrintPort printPort_;
  // A 6-pixel-high text value in the test font at 12 points, and a marker
  // square at (10, 10) to find the world's origin by.
  void DrawShortValue(Handle record) {
    const Rect marker{10, 10, 12, 12};
    PaintRect(&marker);
    DrawFormObjectValue(record, record);
  }
  Handle ShortValue() {
    Put("vShort", language::test::MakeText("Tall"));
    Handle record = Variable(kDisplayText, "vShort", "", Rect{40, 20, 46, 100});
    VariableObjectRecord::fontSize::Set(record, 12);
    return record;
  }
};

// On screen the value is clipped to its 6 pixels; on the print port its
// rectangle first grows upward to one line of its font, so the whole text
// shows above the rectangle's bottom.
TEST_F(PrintedValueTest, OnThePrintPortAShortValueGrowsUpToOneLine) {
  for (bool printing : {false, true}) {
    SCOPED_TRACE(printing ? "printing" : "on screen");
    Fill(kWhitePixel);
    printPort_.SetPort(world_.World());
    printPort_.Printing(printing);
    DrawShortValue(ShortValue());
    const Rect ink = BoxOf(kBlackPixel);
    EXPECT_EQ(ink.top, 10);  // the marker
    const int above = Count(Rect{0, 0, 40, kWidth}, kBlackPixel) - 4;
    EXPECT_EQ(above > 0, printing);
    EXPECT_EQ(Count(Rect{46, 0, kHeight, kWidth}, kBlackPixel), 0);
  }
}

// The same value on a printed page, read back from the PDF by poppler at
// 72 dpi (a pixel a point).
TEST_F(PrintedValueTest, AValuePrintedIntoAPdfPageShowsWhole) {
  const std::string dir = platform::test::MakeTempFolder("q7values.");
  ASSERT_FALSE(dir.empty());
  framework::test::PrintOnePage(kPrintDestinationPdf, dir + "/value.pdf", [&](CGrafPtr port) {
    printPort_.SetPort(port);
    printPort_.Printing(true);
    const RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBForeColor(&black);
    RGBBackColor(&white);
    DrawShortValue(ShortValue());
    printPort_.Printing(false);
  });
  platform::RGBImage page;
  if (!HasFatalFailure()) framework::test::ReadPdfPage(dir + "/value.pdf", &page);
  platform::test::RemoveTempFolder(dir);
  ASSERT_FALSE(HasFatalFailure());
  const auto dark = [&](int x, int y) { return framework::test::IsDarkOnPage(page, x, y); };
  // The marker's corner is the page's first dark pixel.
  int originX = -1, originY = -1;
  ASSERT_TRUE(framework::test::FindFirstDarkPixel(page, &originX, &originY)) << "nothing printed";
  originX -= 10;
  originY -= 10;
  ASSERT_GE(originX, 0);
  int above = 0, below = 0, inside = 0;
  for (int y = 13; y < 80; ++y)
    for (int x = 20; x < 100; ++x) {
      if (!dark(x + originX, y + originY)) continue;
      if (y < 40)
        ++above;
      else if (y < 46)
        ++inside;
      else
        ++below;
    }
  EXPECT_GT(above, 0);
  EXPECT_GT(inside, 0);
  EXPECT_EQ(below, 0);
}

// With an appearance manager: the drop-down combo test by display kind and
// look, and buttons at the end of their run drawn with the run's end bit,
// their clip 5 pixels wider so the look's ring around them shows.
class ValueLookDrawingTest : public ValueDrawingTest {
 protected:
  void SetUp() override {
    ValueDrawingTest::SetUp();
    // The database's look byte is the look less one: the classic look.
    test::gLookSettings.databaseLook = 0;
    CreateAppearanceManager();
  }
  test::ScriptedLookSettings scripted_;
};

TEST_F(ValueLookDrawingTest, DropDownCombosByKindAndLook) {
  struct Case {
    UInt8 kind;
    SInt8 look;
    bool combo;
  };
  const Case cases[] = {{21, 1, true}, {26, 1, false}, {26, 4, false}, {26, 5, false},
                        {26, 2, true}, {26, 3, true},  {24, 2, false}, {5, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " look " << int(c.look));
    DeleteAppearanceManager();
    test::gLookSettings.databaseLook = SInt8(c.look - 1);
    CreateAppearanceManager();
    Handle record = Variable(c.kind, "vList", "", Rect{10, 10, 30, 80});
    EXPECT_EQ(IsDropDownComboObject(record), c.combo);
  }
  Handle field = Field(0, 1, Rect{10, 10, 30, 80});
  EXPECT_FALSE(IsDropDownComboObject(field));
  EXPECT_FALSE(IsDropDownComboObject(nullptr));
}

// The default button (28) that ends its run of buttons shows the look's
// default ring, which its clip, 5 pixels wider than the object, lets show;
// followed by a push button it does not end its run. A push button (2) never
// shows the ring, lone or last.
TEST_F(ValueLookDrawingTest, OnlyTheDefaultButtonEndingItsRunShowsTheRing) {
  struct Case {
    const char* what;
    UInt8 kind;
    Rect r;
    bool ring;
  };
  const Case cases[] = {
      {"a default button followed by a push button", kDisplayDefaultButton, {6, 6, 22, 54}, false},
      {"that push button, last of the run", kDisplayPushButton, {6, 66, 22, 114}, false},
      {"a lone default button", kDisplayDefaultButton, {40, 6, 56, 54}, true},
      {"a lone push button", kDisplayPushButton, {40, 66, 56, 114}, false},
  };
  Fill(kWhitePixel);
  std::vector<Handle> records;
  for (const Case& c : cases) {
    Put("vButton", language::test::MakeLongint(0));
    records.push_back(Variable(c.kind, "vButton", "OK", c.r));
  }
  FormObjectRecord::next::Set(records[0], records[1]);
  for (Handle record : records) DrawRunTimeObjectValue(record);
  for (size_t i = 0; i < records.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    // Ink in the 5 pixels around the object: the ring.
    const Rect room{SInt16(c.r.top - 5), SInt16(c.r.left - 5), SInt16(c.r.bottom + 5),
                    SInt16(c.r.right + 5)};
    const int around = Count(room, kBlackPixel) - Count(c.r, kBlackPixel);
    EXPECT_EQ(around > 0, c.ring);
  }
  platform::draw::test::ExpectPortMatchesGolden(world_.World(), "value-button-run", kGoldenFolder);
}

// A drop-down list (display kind 26) by the look: the classic look draws the
// classic pop-up box, the platinum look its own pop-up with the current
// element as its title; the format "!" draws nothing under either.
TEST_F(ValueLookDrawingTest, DropDownListsFollowTheirLook) {
  LangValue colours = language::test::MakeTextArray({"Red", "Green"});
  colours.array.current = 2;
  Put("vColours", colours);
  Fill(kWhitePixel);
  struct Case {
    SInt8 look;
    const char* format;
    Rect r;
  };
  const Case cases[] = {
      {1, "", {4, 4, 24, 80}},
      {4, "", {30, 4, 50, 80}},
      {4, "!", {56, 4, 76, 80}},
      {1, "!", {56, 84, 76, 116}},
  };
  for (const Case& c : cases) {
    DeleteAppearanceManager();
    test::gLookSettings.databaseLook = SInt8(c.look - 1);
    CreateAppearanceManager();
    Handle record = Variable(kDisplayDropDownList, "vColours", c.format, c.r);
    DrawFormObjectValue(record, record);
  }
  EXPECT_EQ(Count(Rect{56, 0, kHeight, kWidth}, kWhitePixel), 24 * kWidth);
  platform::draw::test::ExpectPortMatchesGolden(world_.World(), "value-drop-downs", kGoldenFolder);
}

// Invisible and highlight buttons that take no entry show what lies under
// them embossed (the disabled look); an enabled invisible button draws
// nothing.
TEST_F(ValueDrawingTest, DisabledInvisibleAndHighlightButtonsAreEmbossed) {
  struct Case {
    const char* what;
    UInt8 kind;
    bool disabled;
  };
  const Case cases[] = {
      {"invisible, enabled", kDisplayInvisibleButton, false},
      {"invisible, disabled", kDisplayInvisibleButton, true},
      {"highlight, disabled", kDisplayHighlightButton, true},
  };
  const Rect object{10, 10, 40, 70};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fill(kWhitePixel);
    const Rect ink{20, 20, 30, 60};
    PaintRect(&ink);
    Put("vButton", language::test::MakeBoolean(false));
    Handle record = Variable(c.kind, "vButton", "", object);
    if (c.disabled) {
      Handle entry = VFormObject::OfRecord(record)->GetEntryInfo(true);
      ASSERT_NE(entry, nullptr);
      ObjectExtraRecord::enterable::Set(entry, 0);
    }
    DrawFormObjectValue(record, record);
    EXPECT_EQ(Count(object, kBlackPixel) == 10 * 40, !c.disabled);
  }
}

// A boolean cell is a check box: checked for a stored 1, above 2 and for
// negative values, unchecked for 0 and 2 (not the looks' mixed state, which
// a two-state box shows checked).
TEST_F(ValueLookDrawingTest, BooleanListCellsAreCheckBoxes) {
  const Rect cell{10, 10, 26, 60};
  const auto drawn = [&](SInt16 stored) {
    Handle value = NewHandle(2);
    platform::WriteBE16(*value, UInt16(stored));
    const SInt16 types[] = {kBooleanType};
    const Handle values[] = {value};
    Fill(kWhitePixel);
    DrawListCellValue(Field(0, 1, cell), ListCellFields{1, types, values});
    DisposeHandle(value);
    std::vector<UInt32> pixels;
    for (SInt16 v = cell.top; v < cell.bottom; ++v)
      for (SInt16 h = cell.left; h < cell.right; ++h) pixels.push_back(PixelAt(h, v));
    return pixels;
  };
  const std::vector<UInt32> checked = drawn(1), unchecked = drawn(0);
  EXPECT_NE(checked, unchecked);
  for (SInt16 stored : {3, 7, -1}) EXPECT_EQ(drawn(stored), checked) << stored;
  EXPECT_EQ(drawn(2), unchecked);
}

// A value whose record asks for a border style gets the look's frame around
// it, through both entries (a run-time object of the base class frames
// nothing itself); without a border style nothing is drawn outside.
TEST_F(ValueLookDrawingTest, ABorderStyleFramesTheValue) {
  Put("vText", language::test::MakeText("Framed"));
  const Rect r{20, 20, 40, 90};
  for (SInt32 border : {0, 1}) {
    for (bool runTime : {false, true}) {
      SCOPED_TRACE(testing::Message() << "border " << border << (runTime ? ", run time" : ""));
      Fill(kGreyPixel);
      Handle record = Variable(kDisplayText, "vText", "", r);
      VariableObjectRecord::lookNumber::Set(record, border);
      if (runTime)
        DrawRunTimeObjectValue(record);
      else
        DrawFormObjectValue(record, record);
      // Along the bottom edge, on it or just outside (where no text reaches).
      const int framed = Count(
          Rect{SInt16(r.bottom - 1), SInt16(r.left + 5), SInt16(r.bottom + 3), SInt16(r.right - 5)},
          kBlackPixel);
      EXPECT_EQ(framed > 0, border != 0);
    }
  }
}

// Under the platinum look a hierarchical pop-up (display kind 24) titles
// itself with its list's selected item, as a drop-down list over an array
// does with its current element: the two draw alike. A value that names no
// live list titles it with nothing, as an array at no element does.
TEST_F(ValueLookDrawingTest, AHierarchicalPopupShowsItsListsSelectedItem) {
  DeleteAppearanceManager();
  test::gLookSettings.databaseLook = 3;
  CreateAppearanceManager();
  HListRecord* list = NewHList(80);
  ASSERT_NE(list, nullptr);
  Str255 text;
  for (const char* item : {"North", "South"}) {
    SetPString(text, item);
    ASSERT_NE(AppendHListItem(list, text, 0, 0, 0, nullptr, true, true, 0, &list->firstItem,
                              &list->lastItem),
              nullptr);
  }
  list->selectedRow = 2;
  const auto pixelsOf = [&](UInt8 kind, const char* variable) {
    Fill(kWhitePixel);
    const Rect r{20, 10, 40, 100};
    Handle record = Variable(kind, variable, "", r);
    DrawFormObjectValue(record, record);
    std::vector<UInt32> pixels;
    for (SInt16 v = r.top; v < r.bottom; ++v)
      for (SInt16 h = r.left; h < r.right; ++h) pixels.push_back(PixelAt(h, v));
    return pixels;
  };
  struct Case {
    const char* what;
    SInt32 reference;
    SInt16 current;
  };
  const Case cases[] = {
      {"the selected item", HListReference(list), 2},
      {"no live list", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("vTree", language::test::MakeLongint(c.reference));
    LangValue directions = language::test::MakeTextArray({"North", "South"});
    directions.array.current = c.current;
    Put("vDirections", directions);
    EXPECT_EQ(pixelsOf(kDisplayHierarchicalPopup, "vTree"),
              pixelsOf(kDisplayDropDownList, "vDirections"));
  }
  EXPECT_NE(pixelsOf(kDisplayDropDownList, "vDirections"), pixelsOf(kDisplayText, "vNone"));
  FreeHList(list);
}

// A hierarchical list object (display kind 23) draws the live list its value
// names, in the list's own rectangle; a value naming none draws nothing.
TEST_F(ValueDrawingTest, AHierarchicalListDrawsTheListItsValueNames) {
  HListRecord* list = NewHList(80);
  ASSERT_NE(list, nullptr);
  Str255 text;
  for (const char* item : {"North", "South"}) {
    SetPString(text, item);
    ASSERT_NE(AppendHListItem(list, text, 0, 0, 0, nullptr, true, true, 0, &list->firstItem,
                              &list->lastItem),
              nullptr);
  }
  const Rect r{10, 10, 60, 100};
  list->frameRect = list->areaRect = list->listRect = r;
  for (bool live : {false, true}) {
    SCOPED_TRACE(live ? "a live list" : "no list");
    Fill(kGreyPixel);
    Put("vTree", language::test::MakeLongint(live ? HListReference(list) : 0));
    Handle record = Variable(kDisplayHierarchicalList, "vTree", "", r);
    DrawFormObjectValue(record, record);
    EXPECT_EQ(Count(r, kGreyPixel) < 50 * 90, live);
    EXPECT_EQ(Count(Rect{0, 0, 10, kWidth}, kGreyPixel), 10 * kWidth);
  }
  FreeHList(list);
}

// A context that holds the focus, as a window's data-entry context does.
class FocusContext : public VFormContext {
 public:
  using VFormContext::VFormContext;
  VFormContext* GetInputFormContext() override { return this; }
  Handle GetFocusObject() override { return focus; }
  Handle focus = nullptr;
};

// A picture value that holds the focus is inverted in the highlight colour
// over its whole rectangle: the white around the picture becomes the
// highlight colour, the picture's black stays.
TEST_F(ValueDrawingTest, AFocusedPictureIsInvertedInTheHighlightColour) {
  FocusContext focusing(nullptr, false);
  const Rect r{10, 10, 50, 90};
  for (bool focused : {false, true}) {
    SCOPED_TRACE(focused ? "focused" : "not focused");
    Fill(kGreyPixel);
    Handle record = NewVariableObjectRecord();
    ASSERT_NE(record, nullptr);
    records_.push_back(record);
    FormObjectRecord::SetRect(record, r);
    Str255 p;
    SetPString(p, "vFocus");
    VariableObjectRecord::variableName::Set(record, p);
    SetPString(p, "\x01");
    VariableObjectRecord::format::Set(record, p);
    VariableObjectRecord::backColor::Set(record, 0xFFFFFF);
    objects_.push_back(new VFormObject(&focusing, record, 0));
    focusing.focus = focused ? record : nullptr;
    Handle picture = SolidPicture(20, 10);
    ASSERT_NE(picture, nullptr);
    PutPicture("vFocus", picture);
    DrawFormObjectValue(record, record);
    EXPECT_EQ(Count(r, kBlackPixel), 200);
    EXPECT_EQ(Count(r, focused ? HilitePixel() : kWhitePixel), 40 * 80 - 200);
    delete objects_.back();
    objects_.pop_back();
  }
}

// A run-time object with a styled-text editor attached.
class EditedObject : public VFormObject {
 public:
  EditedObject(VFormContext* context, Handle record, VObject* editor)
      : VFormObject(context, record, 0), editor_(editor) {}
  VObject* GetTextEditor() override { return editor_; }

 private:
  VObject* editor_;
};

// An enterable text (display kind 0) with a styled-text editor: its display
// text is drawn by the editor over white; an empty text draws only the
// white.
TEST_F(ValueDrawingTest, AnEnterableTextWithAnEditorDrawsThroughIt) {
  const VRect bounds(0, 0, 80, 20);
  VFrameTextEdit editor(nullptr, kFrameTextTransparent, &bounds);
  const Rect r{10, 10, 30, 90};
  for (const char* text : {"", "Styled"}) {
    SCOPED_TRACE(text);
    Put("vStyled", language::test::MakeText(text));
    Fill(kGreyPixel);
    Handle record = NewVariableObjectRecord();
    ASSERT_NE(record, nullptr);
    records_.push_back(record);
    FormObjectRecord::SetRect(record, r);
    VariableObjectRecord::displayKind::Set(record, kDisplayEnterableText);
    Str255 p;
    SetPString(p, "vStyled");
    VariableObjectRecord::variableName::Set(record, p);
    objects_.push_back(new EditedObject(context_, record, &editor));
    DrawFormObjectValue(record, record);
    EXPECT_EQ(Count(r, kGreyPixel), 0);
    EXPECT_EQ(Count(r, kWhitePixel) < 20 * 80, text[0] != 0);
    delete objects_.back();
    objects_.pop_back();
  }
}

// "αβγ δεζ" and "ηθι" in the Greek dialect's bytes.
constexpr const char* kGreekWords = "\x80\x81\x82 \x83\x84\x85";
constexpr const char* kGreekWord = "\x86\x87\x88";
constexpr SInt16 kDejaVuSans = 3;

using test::GreekDialect;

class GreekValueDrawingTest : public ValueDrawingTest {
 protected:
  void SetUp() override {
    ValueDrawingTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(greek_.Install());
  }
  void TearDown() override {
    greek_.Remove();
    ValueDrawingTest::TearDown();
  }
  // A text variable in DejaVu Sans at 12, whose faces have the Greek
  // letters.
  Handle GreekVariable(UInt8 displayKind, const std::string& name, const Rect& r) {
    Handle record = Variable(displayKind, name, "", r);
    VariableObjectRecord::fontNumber::Set(record, kDejaVuSans);
    VariableObjectRecord::fontSize::Set(record, 12);
    return record;
  }
  GreekDialect greek_;
};

// Text variables (display kinds 1 and 0) drawn for their run-time objects
// show the dialect's letters, wrapped at the blank in a narrow box, centred
// by code 11; a record drawn without its run-time object keeps the classic
// box of bytes, whose glyphs are Mac Roman's (Ä, Å, Ç).
TEST_F(GreekValueDrawingTest, TextValuesShowTheirCharactersAndRecordsAloneTheirBytes) {
  Put("vGreek", language::test::MakeText(kGreekWords));
  Put("vWord", language::test::MakeText(kGreekWord));
  Fill(kGreyPixel);
  Handle shown = GreekVariable(kDisplayText, "vGreek", Rect{2, 2, 18, 118});
  Handle wrapped = GreekVariable(kDisplayEnterableText, "vGreek", Rect{20, 2, 52, 40});
  Handle centred = GreekVariable(kDisplayText, "vWord", Rect{20, 44, 36, 118});
  VariableObjectRecord::justification::Set(centred, 11);
  for (Handle record : {shown, wrapped, centred}) DrawFormObjectValue(record, record);
  Handle alone = NewVariableObjectRecord();
  ASSERT_NE(alone, nullptr);
  records_.push_back(alone);
  VariableObjectRecord::fontNumber::Set(alone, kDejaVuSans);
  VariableObjectRecord::fontSize::Set(alone, 12);
  LangValue word = language::test::MakeText(kGreekWord);
  DrawValueAsText(alone, Rect{56, 2, 72, 118}, word);
  DisposeValue(&word);
  platform::draw::test::ExpectPortMatchesGolden(world_.World(), "value-greek-texts", kGoldenFolder);
}

class GreekPrintedValueTest : public PrintedValueTest {
 protected:
  void SetUp() override {
    PrintedValueTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(greek_.Install());
  }
  void TearDown() override {
    greek_.Remove();
    PrintedValueTest::TearDown();
  }
  GreekDialect greek_;
};

// On the print port the Greek value reaches the PDF as its characters: the
// page's text, read back by pdftotext, holds the words.
TEST_F(GreekPrintedValueTest, AGreekValuePrintsItsCharactersIntoThePdfText) {
  const std::string dir = platform::test::MakeTempFolder("q7greekpdf.");
  ASSERT_FALSE(dir.empty());
  Put("vGreek", language::test::MakeText(std::string(kGreekWords) + " " + kGreekWord));
  Handle record = Variable(kDisplayText, "vGreek", "", Rect{40, 20, 60, 300});
  VariableObjectRecord::fontNumber::Set(record, kDejaVuSans);
  VariableObjectRecord::fontSize::Set(record, 12);
  framework::test::PrintOnePage(kPrintDestinationPdf, dir + "/greek.pdf", [&](CGrafPtr port) {
    printPort_.SetPort(port);
    printPort_.Printing(true);
    const RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBForeColor(&black);
    RGBBackColor(&white);
    DrawFormObjectValue(record, record);
    printPort_.Printing(false);
  });
  const std::string text =
      HasFatalFailure()
          ? std::string()
          : platform::test::CommandOutput("pdftotext -layout '" + dir + "/greek.pdf' -");
  platform::test::RemoveTempFolder(dir);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_NE(text.find("\xCE\xB1\xCE\xB2\xCE\xB3 \xCE\xB4\xCE\xB5\xCE\xB6 \xCE\xB7\xCE\xB8\xCE\xB9"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace forms::value_test
