// The best size of form objects over the engine's records and the
// language's variables, measured with the test font: fields and enterable
// variables as a styled text box, static texts line by line, button-like
// variables with their look's margins, the kinds that have no best size,
// and the maximum width.
#include "forms/runtime/ui/FormObjectBestSize.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/structure/TableStructureList.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VUniString.h"
#include "framework/system/VShape.h"
#include "framework/ui/controls/text/StyledTextBoxes.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/FieldOperands.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"
#include "platform/draw/TextWorldForTests.h"

namespace forms {
namespace {

using namespace recordtest;

// An object that shows its record's format, as the control objects do.
class BestSizeObject : public VFormObject {
 public:
  using VFormObject::VFormObject;
  // A length byte of 0 is an empty Pascal string, so the object answers no display format whatever
  // its record holds.
  void GetFormat(Str255 out, bool) override { out[0] = 0; }
};

// Builds a Pascal string: the length byte first, then the characters without a terminator. The
// length byte holds at most 255, so longer names must not be passed.
void BestSizeName(const std::string& s, Str255 out) {
  out[0] = UInt8(s.size());
  std::memcpy(out + 1, s.data(), s.size());
}

// Gives each test a table with a new current record and a form context over it. The builders below
// fill a record and pass it to Hold, which makes its run-time object and keeps both until
// TearDown.
class FormObjectBestSizeTest : public language::commands::test::EngineCommandFixture {
 protected:
  void SetUp() override {
    EngineCommandFixture::SetUp();
    // A failed ASSERT returns only from the base SetUp, so the failure has to be asked for here
    // before going on.
    if (HasFatalFailure()) return;
    framework::ResetForTests();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
    platform::sim::DrawEveryFamilyWithTestFont(true);
    world_ = platform::test::NewTestFontWorld();
    ASSERT_NE(world_, nullptr);
    CreateSharedTextFrames();
    people_ = AppendTestTable(SixFieldTable(0), "People");
    // A new record is made current so that Field has one to store its values in.
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, people_), noErr);
    // The hooks are global state; TearDown puts this copy back so that later tests don't call into
    // a deleted context.
    hooks_ = VariableAccessHooks();
    // The cast adjusts no address, so a provider given to this hook must be the very address of a
    // VFormContext.
    VariableAccessHooks().providerTable = [](VariableProvider* provider, UInt8 scope) {
      return reinterpret_cast<VFormContext*>(provider)->GetVariableTable(scope);
    };
    context_ = new VFormContext(OpenTableStructures().Structure(people_), false);
  }
  void TearDown() override {
    // Objects go before their records and before the context, since they were constructed over
    // both.
    for (auto& [object, record] : objects_) {
      delete object;
      DisposeObjectRecord(record);
    }
    objects_.clear();
    delete context_;
    VariableAccessHooks() = hooks_;
    UnloadCurrentRecord(people_);
    DisposeSharedTextFrames();
    DisposeGWorld(world_);
    platform::sim::DrawEveryFamilyWithTestFont(false);
    platform::sim::ResetFonts();
    platform::sim::ResetPorts();
    framework::ResetForTests();
    StopEngineAndLanguage();
  }

  // Makes the object on page 1 and takes over the record. The pointer returned stays good until
  // TearDown, as growth of the vector moves the pairs and not the objects.
  VFormObject* Hold(Handle record) {
    objects_.push_back({new BestSizeObject(context_, record, 1), record});
    return objects_.back().first;
  }
  // The value goes into the one current record, so a second call for the same field replaces what
  // the first one stored. Field 1 takes an alpha value, other fields a text.
  VFormObject* Field(SInt16 field, const std::string& value) {
    LangValue v = field == 1 ? language::test::MakeAlpha(value) : language::test::MakeText(value);
    EXPECT_EQ(language::SetFieldValueExactType(OpenTableStructures().Structure(people_),
                                               GetTableState(people_)->record, field, v),
              noErr);
    DisposeValue(&v);
    Handle r = NewFieldObjectRecord();
    FieldObjectRecord::fieldNumber::Set(r, field);
    FieldObjectRecord::fontNumber::Set(r, kTestFontFamily);
    FieldObjectRecord::fontSize::Set(r, 12);
    FormObjectRecord::SetRect(r, Rect{0, 0, 20, 100});
    return Hold(r);
  }
  // The handle holds just the characters, without a terminator, so its size is the text's length.
  VFormObject* Text(const std::string& text) {
    Handle r = NewTextObjectRecord();
    Handle bytes = NewHandle(Size(text.size()));
    std::memcpy(*bytes, text.data(), text.size());
    TextObjectRecord::text::Set(r, bytes);
    TextObjectRecord::fontNumber::Set(r, kTestFontFamily);
    TextObjectRecord::fontSize::Set(r, 12);
    return Hold(r);
  }
  // Each case needs a variable name of its own: the values are set while the table of cases is
  // built, before anything is measured, and a repeated name would leave only the later value.
  VFormObject* Variable(const std::string& name, const std::string& value, UInt8 displayKind,
                        SInt32 look = 1) {
    Put(name, language::test::MakeText(value));
    Handle r = NewVariableObjectRecord();
    Str255 p;
    BestSizeName(name, p);
    VariableObjectRecord::variableName::Set(r, p);
    VariableObjectRecord::displayKind::Set(r, displayKind);
    VariableObjectRecord::lookNumber::Set(r, look);
    VariableObjectRecord::fontNumber::Set(r, kTestFontFamily);
    VariableObjectRecord::fontSize::Set(r, 12);
    // A Rect lists top, left, bottom, right, so this one is 70 wide and 25 high, the size the
    // display kind 6 case expects back.
    FormObjectRecord::SetRect(r, Rect{0, 0, 25, 70});
    return Hold(r);
  }
  VFormObject* Kind(UInt8 kind, const Rect& rect) {
    Handle r = kind == kSubformObject ? NewSubformObjectRecord() : NewRectObjectRecord();
    FormObjectRecord::kind::Set(r, kind);
    FormObjectRecord::SetRect(r, rect);
    return Hold(r);
  }
  // Measures in the current port, so font and size must be set before the call; LineHeight depends
  // on them in the same way.
  static SInt32 Width(const std::string& text) {
    return TextWidth(text.data(), 0, SInt16(text.size()));
  }
  static SInt32 LineHeight() {
    FontInfo info{};
    GetFontInfo(&info);
    return info.ascent + info.descent + info.leading;
  }
  // The text alone on one line as a styled text box measures it.
  static SInt32 BoxWidth(const std::string& text) {
    // The box is 30000 wide so that the short test texts never wrap and the width is that of a
    // single line.
    VText v;
    v.FromBlock(text.data(), 0, SInt32(text.size()), kCharSetMacRoman, nullptr);
    SInt32 w = -1, h = -1;
    MeasureStyledTextBox(nullptr, v, 0, VRect(0, 0, 30000, LineHeight()), false, &w, &h, false,
                         true);
    return w;
  }

  GWorldPtr world_ = nullptr;
  SInt16 people_ = 0;
  VFormContext* context_ = nullptr;
  VariableHooks hooks_;
  // Each object with the record it was made over; TearDown frees both.
  std::vector<std::pair<VFormObject*, Handle>> objects_;
};

TEST_F(FormObjectBestSizeTest, EachKindMeasuresWhatItShows) {
  // Set before the table is built, because the expected widths and heights in it are measured in
  // this port.
  TextFont(kTestFontFamily);
  TextSize(12);
  const SInt32 line = LineHeight();
  const SInt32 ok = Width("OK");
  struct Case {
    const char* what;
    VFormObject* object;
    SInt32 maxWidth;
    SInt32 width, height;
  };
  // For b4 the maximum is ok + 2 and the look margin 3, which leaves ok - 1 for the title: "OK" no
  // longer fits and breaks into "O" and "K", giving two lines plus 3. The text "abc defg" has room
  // for "abc de", yet it breaks back at the space, so its wider word decides the width.
  const Case cases[] = {
      {"an alpha field: its text box, plus 1", Field(1, "Ann"), 0, BoxWidth("Ann") + 1, line},
      {"a text field: 3 more", Field(6, "Ann Bee"), 0, BoxWidth("Ann Bee") + 4, line},
      {"an enterable variable without text", Variable("vEmpty", "", 0), 0, 0, 0},
      {"an enterable variable as a field, without the 3", Variable("vName", "Ann", 0), 0,
       BoxWidth("Ann") + 1, line},
      {"a static text of two lines: the wider plus 1", Text("ab\rabcd"), 0, Width("abcd") + 1,
       2 * line},
      {"a static text broken at its space", Text("abc defg"), Width("abc de"),
       std::max(Width("abc"), Width("defg")) + 1, 2 * line},
      {"a static text narrower than a character", Text("abc"), 1, 0, 0},
      {"a button under look 1: no margins", Variable("b1", "OK", 2, 1), 0, ok, line},
      {"a button under look 2", Variable("b2", "OK", 2, 2), 0, ok + 3, line + 3},
      {"a default button under the theme look", Variable("b3", "OK", 28, 5), 0, ok + 3, line + 3},
      {"a check box under look 3", Variable("c1", "OK", 3, 3), 0, ok + 23, line + 15},
      {"a radio button under the theme look", Variable("r1", "OK", 4, 5), 0, ok + 20, line + 15},
      {"a pop-up menu: at least 15 high", Variable("p1", "OK", 21, 1), 0, ok + 35,
       std::max<SInt32>(line, 15) + 4},
      {"a button's title wraps within the maximum less the margin", Variable("b4", "OK", 2, 2),
       ok + 2, std::max(Width("O"), Width("K")) + 3, 2 * line + 3},
      {"a variable of display kind 5", Variable("v5", "x", 5), 0, 0, 0},
      {"a variable of display kind 6 keeps its size", Variable("v6", "x", 6), 0, 70, 25},
      {"a subform", Kind(kSubformObject, Rect{0, 0, 40, 50}), 0, 0, 0},
      {"a rectangle keeps its size", Kind(kRectObject, Rect{10, 10, 30, 110}), 0, 100, 20},
      {"a rectangle cut to the maximum", Kind(kRectObject, Rect{10, 10, 30, 110}), 40, 40, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting at -1 makes an output that was never written fail, which a start of 0 would hide in
    // the cases that expect 0 x 0.
    SInt32 width = -1, height = -1;
    GetBestObjectSize(c.object, c.maxWidth, &width, &height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
  GrafPtr port = nullptr;
  GetPort(&port);
  EXPECT_EQ(GetPortTextSize(port), 12) << "the port's font is put back";
}

}  // namespace
}  // namespace forms
