// Descriptions filled from variable objects over the language's variables,
// and the fills of the kinds that carry more than their category: subforms
// with their bars, group boxes with their titles, border styles, and the
// window activity a description draws in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "forms/looks/ui/LooksUiTestSupport.h"
#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Manager.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/ui/WindowRects.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/ui/Windows.h"
#include "shell/OffscreenDrawing.h"

namespace forms {
namespace {

// The caller keeps `s` within 255 characters, because the length is cut to one byte while the copy
// uses the full size.
void SetFillText(Str255 out, const std::string& s) {
  out[0] = UInt8(s.size());
  std::memcpy(out + 1, s.data(), s.size());
}

// Reads exactly title[0] bytes, so text left in the buffer beyond the length does not show up in a
// comparison.
std::string FillTitle(const VIObj& d) {
  return d.title != nullptr ? std::string(reinterpret_cast<const char*>(d.title + 1), d.title[0])
                            : std::string("(none)");
}

// What the scripted pop-up source answers, and what it was asked.
struct ScriptedItems {
  // When false, the source reports no current item and leaves the output string untouched.
  bool answers = true;
  // Counts refused questions as well, so a test can tell "asked and got nothing" from "not asked".
  int calls = 0;
  SInt8 lastType = 0;
};
// The hook is a plain function without a context argument, so its script and its log have to live
// in a global. SetUp and each pop-up case reset it.
ScriptedItems gScriptedItems;

bool ScriptedItemText(VFormObject*, SInt8 type, Str255 out) {
  ++gScriptedItems.calls;
  gScriptedItems.lastType = type;
  if (!gScriptedItems.answers) return false;
  // The kind is part of the text, so a title of "Item 24" also proves which type was asked about.
  SetFillText(out, "Item " + std::to_string(int(type)));
  return true;
}

// Joins the language's variables to a form context. The hooks it changes are process-wide, which
// is why SetUp saves or resets them and TearDown puts them back even for tests that left them
// alone.
class VariableFillTest : public language::test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    // Must come before the next statement, which replaces a member of the very hooks being saved.
    savedHooks_ = VariableAccessHooks();
    // The provider is cast straight to a form context, so while this hook is installed only a
    // VFormContext may be passed as a provider.
    VariableAccessHooks().providerTable = [](VariableProvider* provider, UInt8 scope) {
      return reinterpret_cast<VFormContext*>(provider)->GetVariableTable(scope);
    };
    CreateAppearanceManager();
    context_ = new VFormContext(nullptr, false);
    gScriptedItems = ScriptedItems{};
  }
  void TearDown() override {
    // The context goes while the language fixture is still up, the reverse of the order in SetUp.
    delete context_;
    DescriptionFillHooks() = VIObjFillHooks{};
    VariableAccessHooks() = savedHooks_;
    ProcessLanguageFixture::TearDown();
  }
  // A variable object of a display kind over the variable `name`.
  static Handle VariableRecord(UInt8 displayKind, const std::string& name,
                               const std::string& format) {
    // The caller owns the record and disposes of it after the objects built over it are gone. A
    // failed allocation returns null before any field is set.
    Handle r = NewVariableObjectRecord();
    if (r == nullptr) return nullptr;
    FormObjectRecord::SetRect(r, Rect{10, 20, 30, 120});
    VariableObjectRecord::displayKind::Set(r, displayKind);
    Str255 p;
    SetFillText(p, name);
    VariableObjectRecord::variableName::Set(r, p);
    SetFillText(p, format);
    VariableObjectRecord::format::Set(r, p);
    return r;
  }

  test::ScriptedLookSettings scripted_;
  VariableHooks savedHooks_;
  VFormContext* context_ = nullptr;
};

// Without the option, any nonzero number counts as checked: 7, 2 and -3 all give 1. With it, the
// number is held within 0 to 2, so 7 gives 2, -3 gives 0 and 1 stays 1.
TEST_F(VariableFillTest, CheckBoxValuesFollowTheThreeStateOption) {
  struct Case {
    SInt32 stored;
    bool threeStates;
    SInt32 value;
  } cases[] = {
      {7, false, 1},  {7, true, 2},  {2, false, 1}, {2, true, 2},
      {-3, false, 1}, {-3, true, 0}, {0, false, 0}, {1, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.stored << (c.threeStates ? " with" : " without") << " three states");
    // Each round stores into the same variable, and it has to happen before the description is
    // built, since the fill reads the value then.
    Put("vBox", language::test::MakeLongint(c.stored));
    Handle record = VariableRecord(4, "vBox", "Box");
    ASSERT_NE(record, nullptr);
    VariableObjectRecord::varOption123::Set(record, c.threeStates ? 1 : 0);
    {
      VFormObject object(context_, record, 0);
      VIObj d(&object);
      EXPECT_EQ(d.category, kLookCheckBox);
      EXPECT_EQ(d.value, c.value);
      // The flag must follow the option and not the stored number: 2 without the option still
      // leaves it clear.
      EXPECT_EQ((d.flags & kVIThreeState) != 0, c.threeStates);
    }
    DisposeHandle(record);
  }
}

// An indicator shows its variable's number whatever kind of number it is
// (a longint 25 is a quarter of 0 to 100, not the middle); a text shows
// none and a check box over a boolean true is checked.
TEST_F(VariableFillTest, IndicatorsAndBoxesReadTheirVariableWhateverItsNumberKind) {
  struct Case {
    const char* what;
    UInt8 displayKind;
    LangValue stored;
    // Also decides whether the indicator is expected to be enterable. A text variable leaves the
    // flag clear and realValue at 0, even when the text reads "25".
    bool hasNumber;  // flags 0x08: realValue holds the value
    double realValue;
    SInt32 value;
  };
  const Case cases[] = {
      {"thermometer, real", 12, language::test::MakeReal(25), true, 25, 0},
      {"thermometer, longint", 12, language::test::MakeLongint(25), true, 25, 0},
      {"ruler, integer", 13, language::test::MakeInteger(-7), true, -7, 0},
      {"dial, text", 14, language::test::MakeText("25"), false, 0, 0},
      {"check box, boolean true", 4, language::test::MakeBoolean(true), false, 0, 1},
      {"check box, real 1", 4, language::test::MakeReal(1), false, 0, 1},
      {"grid, longint", 22, language::test::MakeLongint(5), false, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The variable gets its own copy, so the table keeps its values for disposal at the end of the
    // test.
    LangValue copy;
    CopyValue(&c.stored, &copy);
    Put("vShown", copy);
    Handle record = VariableRecord(c.displayKind, "vShown", "0;100");
    ASSERT_NE(record, nullptr);
    {
      VFormObject object(context_, record, 0);
      VIObj d(&object);
      // Display kinds 12 to 14 are the indicators and are checked through realValue. The check
      // boxes and the grid carry their state in the integer value.
      if (c.displayKind >= 12 && c.displayKind <= 14) {
        EXPECT_EQ((d.flags & kVIEnterable) != 0, c.hasNumber);
        EXPECT_EQ(d.realValue, c.realValue);
      } else {
        EXPECT_EQ(d.value, c.value);
      }
    }
    DisposeHandle(record);
  }
  for (const Case& c : cases) {
    // The table is const, so disposal goes through a plain struct copy that refers to the same
    // storage as the entry. The entry must not be used after this.
    LangValue owned = c.stored;
    DisposeValue(&owned);
  }
}

TEST_F(VariableFillTest, PopupsTakeTheirCurrentItemAsTitle) {
  struct Case {
    const char* what;
    UInt8 displayKind;
    const char* format;
    // `hooked` says whether a source is installed at all, `answers` whether an installed one has
    // an item to give.
    bool hooked, answers;
    SInt16 category;
    const char* title;
    // Expected number of questions to the source. It is 0 both for the "!" format and when no
    // source is installed.
    int calls;
  } cases[] = {
      {"a drop-down list draws as a pop-up", 21, "", true, true, kLookPopupMenu, "Item 21", 1},
      {"a list-fed pop-up", 24, "", true, true, kLookPopupMenu, "Item 24", 1},
      {"a combo box", 25, "", true, true, kLookComboBox, "Item 25", 1},
      {"a pop-up's item replaces its format", 26, "###", true, true, kLookPopupMenu, "Item 26", 1},
      {"\"!\": nothing asked, the title stays", 26, "!", true, true, kLookPopupMenu, "!", 0},
      {"no current item", 26, "", true, false, kLookPopupMenu, "", 1},
      {"no source installed", 26, "", false, true, kLookPopupMenu, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the count and the last type of the previous case. Without this, the expected calls of
    // 1 would fail from the second case on.
    gScriptedItems = ScriptedItems{};
    gScriptedItems.answers = c.answers;
    DescriptionFillHooks().currentItemText = c.hooked ? ScriptedItemText : nullptr;
    Handle record = VariableRecord(c.displayKind, "vMenu", c.format);
    ASSERT_NE(record, nullptr);
    {
      VFormObject object(context_, record, 0);
      VIObj d(&object);
      EXPECT_EQ(d.category, c.category);
      // The type keeps the display kind even where the category changes: a drop-down list is drawn
      // as a pop-up but still reports 21.
      EXPECT_EQ(d.type, SInt8(c.displayKind));
      EXPECT_EQ(FillTitle(d), c.title);
      // The title has to sit in the description's own buffer, whether it came from the source,
      // from the format or is empty.
      EXPECT_EQ(d.title, d.textBuffer);
      EXPECT_EQ(gScriptedItems.calls, c.calls);
      // With no question asked, lastType is still the 0 from the reset and says nothing about the
      // kind.
      if (c.calls > 0) {
        EXPECT_EQ(gScriptedItems.lastType, SInt8(c.displayKind));
      }
    }
    DisposeHandle(record);
  }
  // SetKind alone keeps a drop-down list an area.
  VIObj kind;
  // The pop-up category of a drop-down list comes from filling over a form object, so a bare
  // description given the same kind must not have it.
  kind.SetKind(21, true);
  EXPECT_EQ(kind.category, kLookArea);
}

TEST_F(VariableFillTest, SubformsGroupBoxesAndBorderStylesFillFromTheirRecords) {
  // The width is asked for at run time, so the expected edges follow the platform's setting. With
  // a bar of 15, flags 0x06 turn right 120 into 135 and bottom 30 into 45.
  const SInt16 bar = GetScrollBarWidth();
  struct Case {
    // Bit 0x02 widens the rectangle at the right and bit 0x04 extends it at the bottom. The two
    // work independently.
    UInt8 bars;
    SInt16 right, bottom;
  } cases[] = {
      {0, 120, 30},
      {0x02, SInt16(120 + bar), 30},
      {0x04, 120, SInt16(30 + bar)},
      {0x06, SInt16(120 + bar), SInt16(30 + bar)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.bars));
    Handle record = NewSubformObjectRecord();
    ASSERT_NE(record, nullptr);
    FormObjectRecord::SetRect(record, Rect{10, 20, 30, 120});
    SubformObjectRecord::subformFlags::Set(record, c.bars);
    SubformObjectRecord::lookNumber::Set(record, 2);
    {
      VFormObject object(context_, record, 0);
      VIObj d(&object);
      EXPECT_EQ(d.rect.right, c.right);
      EXPECT_EQ(d.rect.bottom, c.bottom);
      // Width and height must be taken after the bars are added, or they would still describe the
      // record's smaller rectangle.
      EXPECT_EQ(d.width, d.rect.right - d.rect.left);
      EXPECT_EQ(d.height, d.rect.bottom - d.rect.top);
      EXPECT_EQ(d.borderStyle, 2);
    }
    DisposeHandle(record);
  }

  Handle box = NewObjectRecordOfKind(kGroupBoxObject);
  ASSERT_NE(box, nullptr);
  FormObjectRecord::SetRect(box, Rect{10, 20, 80, 220});
  // The title text is raw characters without a length byte, so the handle's size of 5 is its
  // length.
  Handle text = NewHandle(5);
  ASSERT_NE(text, nullptr);
  std::memcpy(*text, "Group", 5);
  TextObjectRecord::text::Set(box, text);
  TextObjectRecord::fontNumber::Set(box, 3);
  TextObjectRecord::fontSize::Set(box, 12);
  TextObjectRecord::fontStyle::Set(box, 1);
  TextObjectRecord::justification::Set(box, 11);
  TextObjectRecord::foreColor::Set(box, 0x112233);
  {
    VFormObject object(context_, box, 0);
    VIObj d(&object);
    EXPECT_EQ(d.category, kLookGroupBox);
    // Comparing handles rather than characters shows that the description only borrows the text,
    // so it must not outlive it.
    EXPECT_EQ(d.items, static_cast<void*>(text)) << "the record's title text, not a copy";
    EXPECT_EQ(d.useFont, 1);
    EXPECT_EQ(d.font, 3);
    EXPECT_EQ(d.size, 12);
    EXPECT_EQ(d.face, 1);
    EXPECT_EQ(d.justification, 11);
    EXPECT_EQ(d.foreColour, 0x112233);
  }
  // The record keeps its title: the description did not take it.
  EXPECT_EQ(TextObjectRecord::text::GetHandle(box), text);
  // Disposing of a handle frees that block alone, so the text needs its own call. Clearing the
  // field next keeps the record from pointing at freed memory when it goes itself.
  DisposeHandle(text);
  TextObjectRecord::text::Set(box, nullptr);
  DisposeHandle(box);
}

class DrawingActivityTest : public platform::test::GWorldsTest {};

TEST_F(DrawingActivityTest, ADescriptionDrawsInItsWindowsActivityUnlessForced) {
  const Rect frame = {40, 40, 140, 240};
  // The title is a Pascal string whose first byte is its length, 3. The -1 places the new window
  // in front of all others.
  WindowRef window = NewCWindow(nullptr, &frame, reinterpret_cast<ConstStr255Param>("\x03Win"),
                                true, 0, reinterpret_cast<WindowRef>(-1), false, 0);
  ASSERT_NE(window, nullptr);
  struct Case {
    const char* what;
    bool hilited;
    // 0 follows the window, 1 asks for active and 2 for inactive drawing. The forced case pairs 2
    // with forceActive to show that forcing wins.
    int activity;
    bool forceActive;
    UInt8 active;
  } cases[] = {
      {"a highlighted window's own activity", true, 0, false, 1},
      {"an unhighlighted window's", false, 0, false, 0},
      {"asked active", false, 1, false, 1},
      {"asked inactive", true, 2, false, 0},
      {"forced active", false, 2, true, 1},
  };
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  // The loop and the buffered part both change the current port. It is saved here and put back
  // before the last check.
  GetGWorld(&savedPort, &savedDevice);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HiliteWindow(window, c.hilited);
    // BeginDrawing gets no world, so the current port is what tells it which window it draws in.
    SetPortWindowPort(window);
    VIObj d(kLookPushButton, Rect{5, 5, 25, 85});
    d.forceActive = c.forceActive ? 1 : 0;
    d.BeginDrawing(nullptr, c.activity);
    EXPECT_EQ(d.drawingContext.active, c.active);
    // The window is checked only where the activity was taken from it. The other cases settle the
    // activity without it.
    if (c.activity == 0 && !c.forceActive) {
      EXPECT_EQ(d.drawingContext.window, window);
    }
    // Each BeginDrawing is paired with an End before the description goes out of scope or the next
    // round begins.
    d.drawingContext.End(true);
  }
  // Double-buffered drawing into the window still draws in its activity.
  HiliteWindow(window, false);
  SetPortWindowPort(window);
  const Rect buffered = {0, 0, 30, 90};
  shell::BeginOffscreenDraw(&buffered);
  ASSERT_NE(shell::GetActiveOffscreen(), nullptr);
  {
    VIObj d(kLookPushButton, Rect{5, 5, 25, 85});
    d.BeginDrawing(nullptr, 0);
    EXPECT_EQ(d.drawingContext.window, window) << "the window the buffer stands in for";
    EXPECT_EQ(d.drawingContext.active, 0);
    d.drawingContext.End(true);
  }
  shell::CancelOffscreenDraw();
  SetGWorld(savedPort, savedDevice);
  // An offscreen world of no window draws active.
  VIObj d(kLookPushButton, Rect{5, 5, 25, 85});
  // With no window to ask, activity 0 falls back to active.
  d.BeginDrawing(World(32, Rect{0, 0, 30, 90}), 0);
  EXPECT_EQ(d.drawingContext.active, 1);
  EXPECT_EQ(d.drawingContext.window, nullptr);
  d.drawingContext.End(true);
  DisposeWindow(window);
}

}  // namespace
}  // namespace forms
