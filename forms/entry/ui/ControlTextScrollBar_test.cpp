// The text scroll bars of fields and variables in a shown form window over
// the engine's table "People": the bar made beside the text when the page
// shows, the wheel, presses in the bar's parts along scripted mouse paths,
// the bar kept in step while the text is edited or changed by a program,
// and the window's pixels in the test font.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordTestSupport.h"
#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/FormWindowEventHandler.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/TextScrolling.h"
#include "forms/entry/ui/VFilteredTextEdit.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "framework/ui/WindowRects.h"
#include "framework/ui/controls/text/MLTEText.h"
#include "framework/ui/controls/text/TypedKeysForTests.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Scrap.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/Controls.h"

namespace forms {
namespace {

using test::BuildForm;
using test::NameOf;
using test::Obj;

const char* const kScrollGoldens = "forms/entry/ui/testdata/golden";

// "line 1" to "line n", one a line.
std::string Lines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i)
    text += (i > 1 ? "\r" : "") + std::string("line ") + std::to_string(i);
  return text;
}

class ControlTextScrollBarTest : public test::EngineFormWindowFixture {
 protected:
  void SetUp() override {
    EngineFormWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    MLTEResetProgramState();
    platform::sim::RegisterTestFont();
    queue_.Install();
    platform::sim::ResetInputState();
    platform::sim::ResetScrap();
    FormObjectFactory().makers[size_t(FormObjectClass::kControl)] = MakeControlObject;
    FontInfo info{};
    platform::FontMetricsFor(kTestFontFamily, 12, 0, &info);
    line_ = SInt16(info.ascent + info.descent + info.leading);
    ASSERT_GT(line_, 0);
  }
  void TearDown() override {
    platform::sim::ResetScrap();
    queue_.Release();
    MLTEResetProgramState();
    platform::sim::ResetFonts();
    EngineFormWindowFixture::TearDown();
  }

  // A text object 4 lines and a part high, 110 wide, at (top, left).
  Obj Text(const std::string& name, UInt8 kind, UInt8 displayKind = 0, SInt16 top = 10,
           SInt16 left = 10) {
    Obj o;
    o.name = name;
    o.kind = kind;
    o.displayKind = displayKind;
    o.top = top;
    o.left = left;
    o.bottom = SInt16(top + 4 * line_ + 3);
    o.right = SInt16(left + 110);
    return o;
  }
  // The form in a 160 x 80 window, opened through event 16; variables are
  // named as their objects, fields show the field their name gives ("f3"
  // field 3); every text in the test font at 12 points, with a vertical
  // scroll bar unless `adjust` says otherwise.
  saisierec* Open(const std::vector<Obj>& objects, const std::function<void(Handle)>& adjust = {},
                  SInt16 width = 160, SInt16 height = 80) {
    auto* context = new saisierec(Structure());
    contexts.push_back(context);
    Handle form = BuildForm({{}, objects});
    for (VFormObjectIterator it(form); it.Current() != nullptr; it.Next()) {
      Handle r = it.Current();
      Str255 name;
      FormObjectRecord::name::Get(r, name);
      Handle extra = NewHandleClear(70 + 256);
      ObjectExtraRecord::reference1::Set(extra, -1);
      ObjectExtraRecord::reference2::Set(extra, -1);
      ObjectExtraRecord::reference3::Set(extra, -1);
      ObjectExtraRecord::enterable::Set(extra, 1);
      ObjectExtraRecord::verticalScrollBar::Set(extra, 1);
      if (FormObjectRecord::kind::Get(r) == kVariableObject) {
        VariableObjectRecord::variableName::Set(r, name);
        VariableObjectRecord::takesFocus::Set(r, 1);
        VariableObjectRecord::takesTabFocus::Set(r, 1);
        VariableObjectRecord::fontNumber::Set(r, kTestFontFamily);
        VariableObjectRecord::fontSize::Set(r, 12);
        VariableObjectRecord::extraRecord::Set(r, extra);
      } else {
        FieldObjectRecord::fieldNumber::Set(r, SInt16(std::stoi(NameOf(r).substr(1))));
        FieldObjectRecord::fieldOption97::Set(r, 1);
        FieldObjectRecord::fontNumber::Set(r, kTestFontFamily);
        FieldObjectRecord::fontSize::Set(r, 12);
        FieldObjectRecord::extraRecord::Set(r, extra);
      }
      if (adjust) adjust(r);
    }
    context->BuildFormObjects(form);
    context->form = form;
    context->SetCurrentPage(1);
    ShowFormWindow(context, false, false, width, height);
    Send(context, kFormEventOpenForm);
    EXPECT_EQ(context->live, 1);
    return context;
  }
  VFormObject_Control* Object(saisierec* context, const std::string& name) {
    Str255 p;
    p[0] = UInt8(name.size());
    std::memcpy(p + 1, name.data(), name.size());
    return dynamic_cast<VFormObject_Control*>(
        VFormObject::OfRecord(FindObjectByName(context->form, p)));
  }
  Point Global(saisierec* context, Point local) {
    const Rect content = Content(context);
    return Point{SInt16(content.top + local.v), SInt16(content.left + local.h)};
  }
  void Wheel(saisierec* context, SInt32 delta, Point local = {20, 20}) {
    Send(context, kFormEventWheel, UInt32(delta), 0, Global(context, local));
  }
  // A press and release at the local point of the window, through its
  // handler, the mouse path following.
  void Press(saisierec* context, Point local) {
    const Point global = Global(context, local);
    platform::sim::QueueMousePath({{global, true, 1}, {global, false, 1}});
    Send(context, mouseDown, 0, 0, global);
  }
  // A point of the bar in the part: its lowest for a page down, which
  // the thumb does not reach before the end, else its highest.
  static Point PartPoint(ControlRef bar, ControlPartCode part) {
    Rect bounds;
    GetControlBounds(bar, &bounds);
    const SInt16 h = SInt16((bounds.left + bounds.right) / 2);
    const bool fromBottom = part == kControlPageDownPart;
    for (SInt16 i = 0; i < bounds.bottom - bounds.top; ++i) {
      const SInt16 v = SInt16(fromBottom ? bounds.bottom - 1 - i : bounds.top + i);
      if (TestControl(bar, Point{v, h}) == part) return Point{v, h};
    }
    ADD_FAILURE() << "no part " << part << " in the bar";
    return Point{bounds.top, h};
  }
  // The text as the person sees it: the window redrawn whole.
  void Redraw(saisierec* context) {
    Rect port;
    GetWindowPortBounds(context->windowRef, &port);
    shell::AddWindowUpdateRect(context->windowRef, &port);
    Send(context, updateEvt, WindowToMessage(context->windowRef));
  }
  void Type(saisierec* context, const std::string& keys) {
    for (const char k : keys) {
      EventRecord e{};
      e.what = keyDown;
      e.message = (k == '\r' ? 0x2400u : 0u) | UInt8(k);
      e.when = TickCount();
      const size_t before = queue_.posted.size();
      EXPECT_TRUE(platform::SendEventToDispatcher(e));
      if (queue_.posted.size() == before + 1) queue_.handled = queue_.posted.back();
      FormWindowEventHandler(context, &e);
      queue_.handled = nullptr;
    }
  }
  // The text into the current record's field.
  OSErr SetFieldText(SInt16 field, const std::string& text) {
    FieldValue v;
    v.handle = NewHandle(Size(text.size()));
    if (v.handle == nullptr) return memFullErr;
    std::memcpy(*v.handle, text.data(), text.size());
    v.size = SInt16(text.size());
    const OSErr err = SetRecordFieldValue(*Structure(), *Current(), field, v);
    DisposeHandle(v.handle);
    return err;
  }
  static SInt32 Position(VFormObject_Control* object) {
    return GetTextScrollPosition(object->GetObjectRecord());
  }

  SInt16 line_ = 0;
  text::test::TypedKeyQueue queue_;
};

// A text of 10 lines in 4 and a part: drawn, it scrolls to line 7 (10 - 4
// + 1); a TextEdit record of the same view would stop at 6.
TEST_F(ControlTextScrollBarTest, TheBarStandsBesideTheTextWithTheRangeOfItsLines) {
  Put("vNotes", language::test::MakeText(Lines(10)));
  Put("vShown", language::test::MakeText(Lines(10)));
  Put("vEmpty", language::test::MakeText(""));
  ASSERT_EQ(SetFieldText(recordtest::kText, Lines(10)), noErr);
  saisierec* context =
      Open({Text("vNotes", kVariableObject), Text("vShown", kVariableObject, 1, 10, 140),
            Text("f3", kFieldObject, 0, 80, 10), Text("vEmpty", kVariableObject, 0, 80, 140)},
           {}, 300, 150);
  struct Case {
    const char* name;
    SInt16 maximum;
  };
  for (const Case& c : {Case{"vNotes", 7}, Case{"vShown", 7}, Case{"f3", 7}, Case{"vEmpty", 0}}) {
    SCOPED_TRACE(c.name);
    VFormObject_Control* object = Object(context, c.name);
    ASSERT_NE(object, nullptr);
    ControlRef bar = object->GetTextScrollBar();
    ASSERT_NE(bar, nullptr);
    Rect bounds;
    GetControlBounds(bar, &bounds);
    const Rect r = object->GetRectInWindow(-1);
    const Rect wanted{r.top, r.right, r.bottom, SInt16(r.right + GetScrollBarWidth())};
    EXPECT_TRUE(EqualRect(&bounds, &wanted)) << "just right of the object";
    EXPECT_EQ(GetControlMaximum(bar), c.maximum);
    EXPECT_EQ(GetControlValue(bar), 0);
    EXPECT_EQ(GetControlAction(bar), GetTextScrollAction());
    TextScrollMetrics drawn;
    ASSERT_TRUE(GetTextScrollMetrics(object->GetObjectRecord(), &drawn));
    EXPECT_FALSE(drawn.textEditMode);
    EXPECT_EQ(drawn.lineHeight, line_);
    EXPECT_EQ(drawn.visibleLines, 4);
    // The bar is the object's: a point in it finds the object.
    const Point inBar{SInt16(bounds.top + 20), SInt16(bounds.left + 4)};
    EXPECT_EQ(context->FindObjectAtPoint(inBar, false), object);
    // The wheel over the text and a press on the bar's down arrow, whatever
    // the kind of object.
    Wheel(context, -2, Point{SInt16(r.top + 5), SInt16(r.left + 5)});
    Press(context, PartPoint(bar, kControlDownButtonPart));
    EXPECT_EQ(GetControlValue(bar), c.maximum == 0 ? 0 : 4) << "two lines, then the arrow held";
    EXPECT_EQ(Position(object), GetControlValue(bar) * line_);
  }
  // Hidden with its object, shown again with it; moved and made 8 lines
  // high, its bar follows and its range is 10 - 8 + 1.
  VFormObject_Control* notes = Object(context, "vNotes");
  Wheel(context, 40);
  const Rect taller{10, 20, SInt16(10 + 8 * line_), 130};
  ASSERT_TRUE(notes->SetRect(taller, true));
  ControlRef bar = notes->GetTextScrollBar();
  Rect bounds;
  GetControlBounds(bar, &bounds);
  const Rect beside{taller.top, taller.right, taller.bottom,
                    SInt16(taller.right + GetScrollBarWidth())};
  EXPECT_TRUE(EqualRect(&bounds, &beside));
  EXPECT_EQ(GetControlMaximum(bar), 3);
  EXPECT_EQ(GetControlViewSize(bar), 8);
  notes->SetHidden(true, false, nullptr);
  EXPECT_FALSE(IsControlVisible(notes->GetTextScrollBar()));
  notes->SetHidden(false, false, nullptr);
  EXPECT_TRUE(IsControlVisible(notes->GetTextScrollBar()));
}

TEST_F(ControlTextScrollBarTest, OnlyTextsThatAskForABarGetOne) {
  Put("vPlain", language::test::MakeText(Lines(10)));
  Put("vButton", language::test::MakeLongint(0));
  saisierec* context = Open({Text("vPlain", kVariableObject), Text("vButton", kVariableObject, 2),
                             Text("f1", kFieldObject)},
                            [](Handle r) {
                              if (NameOf(r) != "vPlain") return;
                              ObjectExtraRecord::verticalScrollBar::Set(
                                  VariableObjectRecord::extraRecord::GetHandle(r), 0);
                            });
  for (const char* name : {"vPlain", "vButton", "f1"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Object(context, name)->GetTextScrollBar(), nullptr)
        << "no bar asked, no text area, or an alpha field";
  }
}

// The wheel moves the bar's value by its lines, never past either end:
// far past the top it lands exactly on line 0.
TEST_F(ControlTextScrollBarTest, TheWheelScrollsTheTextAndStopsExactlyAtEitherEnd) {
  Put("vNotes", language::test::MakeText(Lines(10)));
  saisierec* context = Open({Text("vNotes", kVariableObject)});
  VFormObject_Control* notes = Object(context, "vNotes");
  ControlRef bar = notes->GetTextScrollBar();
  ASSERT_NE(bar, nullptr);
  struct Step {
    const char* what;
    SInt32 delta;  // positive: towards the top
    SInt16 value;
  };
  const Step steps[] = {
      {"three lines down", -3, 3},  {"one up", 1, 2},
      {"far past the top", 40, 0},  {"at the top already", 1, 0},
      {"far past the end", -40, 7}, {"back two", 2, 5},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    Wheel(context, s.delta);
    EXPECT_EQ(GetControlValue(bar), s.value);
    EXPECT_EQ(Position(notes), s.value * line_);
    SInt32 shownFrom = -1;
    ASSERT_TRUE(notes->GetFrameScrollPosition(&shownFrom));
    EXPECT_EQ(shownFrom, s.value * line_) << "the frame shows the text from the position";
  }
  // A horizontal wheel leaves the text where it is.
  Send(context, kFormEventWheel, UInt32(-2), 0x0200, Global(context, {20, 20}));
  EXPECT_EQ(GetControlValue(bar), 5);
}

// What the person sees after the wheel: the lines moved up by the wheel's
// three lines and the uncovered one drawn, the same as the whole window
// drawn again from the new position.
TEST_F(ControlTextScrollBarTest, TheScrolledTextIsDrawnFromItsPosition) {
  Put("vNotes", language::test::MakeText(Lines(10)));
  saisierec* context = Open({Text("vNotes", kVariableObject)});
  Redraw(context);
  platform::draw::test::ExpectPortMatchesGolden(GetWindowPort(context->windowRef),
                                                "text-scroll-top", kScrollGoldens);
  Wheel(context, -1);
  Wheel(context, -2);
  platform::draw::test::ExpectPortMatchesGolden(GetWindowPort(context->windowRef),
                                                "text-scroll-line-4", kScrollGoldens);
  Redraw(context);
  platform::draw::test::ExpectPortMatchesGolden(GetWindowPort(context->windowRef),
                                                "text-scroll-line-4", kScrollGoldens);
  // At the end, drawn mode shows the last line with an empty one below.
  Wheel(context, -40);
  platform::draw::test::ExpectPortMatchesGolden(GetWindowPort(context->windowRef),
                                                "text-scroll-last-first-line", kScrollGoldens);
}

// Presses in the bar's parts through the window's handler: the arrows move
// a line, the page areas a view's lines, never past the last first line.
TEST_F(ControlTextScrollBarTest, TheBarsPartsMoveTheTextWithinItsLines) {
  Put("vNotes", language::test::MakeText(Lines(10)));
  saisierec* context = Open({Text("vNotes", kVariableObject)});
  VFormObject_Control* notes = Object(context, "vNotes");
  ControlRef bar = notes->GetTextScrollBar();
  ASSERT_NE(bar, nullptr);
  struct Step {
    const char* what;
    ControlPartCode part;
    SInt16 value;
  };
  const Step steps[] = {
      {"the up arrow at the top", kControlUpButtonPart, 0},
      {"the down arrow", kControlDownButtonPart, -1},  // one line or more, held
      {"a page down near the end stops at the last first line", kControlPageDownPart, 7},
      {"the down arrow at the last first line", kControlDownButtonPart, 7},
      {"a page up", kControlPageUpPart, -1},
  };
  SInt16 before = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    Press(context, PartPoint(bar, s.part));
    const SInt16 value = GetControlValue(bar);
    if (s.value >= 0) {
      EXPECT_EQ(value, s.value);
    } else if (s.part == kControlDownButtonPart) {
      EXPECT_GT(value, before);
    } else {
      EXPECT_LT(value, before);
      EXPECT_GE(value, 0);
    }
    EXPECT_EQ(Position(notes), value * line_);
    SInt32 shownFrom = -1;
    ASSERT_TRUE(notes->GetFrameScrollPosition(&shownFrom));
    EXPECT_EQ(shownFrom, value * line_);
    EXPECT_EQ(GetControlHilite(bar), 0u) << "unhighlighted after the press";
    before = value;
  }
}

// Typing lines into the text, cutting it and a program's new value keep
// the bar's range and value on the text.
TEST_F(ControlTextScrollBarTest, EditingResynchronisesTheBar) {
  Put("vNotes", language::test::MakeText(Lines(3)));
  saisierec* context = Open({Text("vNotes", kVariableObject)});
  VFormObject_Control* notes = Object(context, "vNotes");
  ControlRef bar = notes->GetTextScrollBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GetControlMaximum(bar), 0) << "3 lines fit";
  ASSERT_TRUE(context->MoveFocusToObject(notes, 2));
  notes->SetSelection(32000, 32000);
  Type(context, "\rfour\rfive\rsix");
  EXPECT_EQ(GetControlMaximum(bar), 3) << "6 lines in 4: the last first line is 3";
  SInt32 shownFrom = -1;
  ASSERT_TRUE(notes->GetFrameScrollPosition(&shownFrom));
  EXPECT_GT(shownFrom, 0) << "the caret on the sixth line shows";
  EXPECT_EQ(Position(notes), shownFrom) << "where the frame shows the caret";
  EXPECT_EQ(GetControlValue(bar), shownFrom / line_);
  // The selection shown at the text's start: the frame scrolls to it and
  // the bar follows.
  notes->SetSelection(0, 0);
  EXPECT_EQ(GetControlValue(bar), 0);
  EXPECT_EQ(Position(notes), 0);
  // The whole text cut through the Edit menu: no line left.
  notes->SelectAll();
  RunEditCommand(context, (262 << 16) | 3);
  EXPECT_EQ(GetControlMaximum(bar), 0);
  EXPECT_EQ(GetControlValue(bar), 0);
  EXPECT_EQ(Position(notes), 0);
  EXPECT_TRUE(notes->IsModified());
  // Given a long text by a program, then a short one: the bar follows,
  // its value pulled back within the new range.
  Put("vNotes", language::test::MakeText(Lines(12)));
  RefreshFormValues(context);
  EXPECT_EQ(GetControlMaximum(bar), 9);
  Wheel(context, -40);
  EXPECT_EQ(GetControlValue(bar), 9);
  Put("vNotes", language::test::MakeText(Lines(6)));
  RefreshFormValues(context);
  EXPECT_EQ(GetControlMaximum(bar), 3);
  ASSERT_TRUE(notes->GetFrameScrollPosition(&shownFrom));
  EXPECT_LE(shownFrom, 3 * line_) << "within the new range";
  EXPECT_EQ(Position(notes), shownFrom);
  EXPECT_EQ(GetControlValue(bar), shownFrom / line_);
}

// A form without a window edits its text in a TextEdit record: TextEdit
// mode, whose last first line is one less than drawn mode's for the same
// text. The bar here is one made in a window of the test's, which is the
// current port the record draws in.
TEST_F(ControlTextScrollBarTest, ATextEditRecordScrollsWithTheBarInTextEditMode) {
  auto* window = new VFormWindow(nullptr, VWindow::kDocument, false, false, true);
  window->ResizeTo(200, 160, false);
  window->SetVisible(true);
  SetPortWindowPort(window->GetWindowRef());
  Put("vNotes", language::test::MakeText(Lines(10)));
  auto* context = new saisierec(Structure());
  contexts.push_back(context);
  Handle form = BuildForm({{}, {Text("vNotes", kVariableObject)}});
  Handle record = FormRecord::PageFirst(form, 1);
  Str255 name;
  FormObjectRecord::name::Get(record, name);
  VariableObjectRecord::variableName::Set(record, name);
  VariableObjectRecord::fontNumber::Set(record, kTestFontFamily);
  VariableObjectRecord::fontSize::Set(record, 12);
  VariableObjectRecord::backColor::Set(record, 0xFFFFFF);
  VariableObjectRecord::takesTabFocus::Set(record, 1);
  context->BuildFormObjects(form);
  context->form = form;
  context->SetCurrentPage(1);
  context->entryAllowed = 1;
  VFormObject_Control* notes = Object(context, "vNotes");
  notes->Attach(0);
  TextScrollMetrics drawn;
  ASSERT_TRUE(GetTextScrollMetrics(record, &drawn));
  EXPECT_FALSE(drawn.textEditMode) << "not edited: drawn from its value";
  EXPECT_EQ(drawn.lastFirstLine, 7);
  ASSERT_TRUE(context->MoveFocusToObject(notes, 2));
  auto te = reinterpret_cast<TEHandle>(notes->GetTextEditRecord());
  ASSERT_NE(te, nullptr);
  TextScrollMetrics edited;
  ASSERT_TRUE(GetTextScrollMetrics(record, &edited));
  EXPECT_TRUE(edited.textEditMode);
  EXPECT_EQ(edited.visibleLines, 4);
  EXPECT_EQ(edited.lastFirstLine, drawn.lastFirstLine - 1) << "drawn mode counts one line more";
  const SInt16 lh = edited.lineHeight;
  // A bar long enough that its page areas outlast the thumb's moves.
  const Rect barRect{10, 150, 150, 166};
  ControlRef bar = nullptr;
  ASSERT_EQ(CreateScrollBarControl(window->GetWindowRef(), &barRect, 0, 0, 6, 4, true,
                                   GetTextScrollAction(), &bar),
            noErr);
  auto scrolled = [&] { return (**te).viewRect.top - (**te).destRect.top; };
  auto press = [&](ControlPartCode part) {
    const Point at = PartPoint(bar, part);
    Point global = at;
    LocalToGlobal(&global);
    platform::sim::QueueMousePath({{global, true, 1}, {global, false, 1}});
    TrackTextScrollBar(record, at, 0, bar);
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    SInt16 value;
  };
  const Step steps[] = {
      {"a page down held near the end stops at the last first line",
       [&] { press(kControlPageDownPart); }, 6},
      {"the wheel far past the top: exactly line 0",
       [&] { EXPECT_EQ(ScrollTextByWheel(record, 30, bar), 6); }, 0},
      {"the wheel two lines down", [&] { EXPECT_EQ(ScrollTextByWheel(record, -2, bar), -2); }, 2},
      {"the up arrow", [&] { press(kControlUpButtonPart); }, -1},
  };
  SInt16 before = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    const SInt16 value = GetControlValue(bar);
    if (s.value >= 0)
      EXPECT_EQ(value, s.value);
    else
      EXPECT_LT(value, before);
    EXPECT_EQ(scrolled(), value * lh) << "the record shows the text from the bar's line";
    EXPECT_EQ(Position(notes), value * lh);
    before = value;
  }
  // Straight to a line: the destination starts above the view, its bottom
  // far below.
  ScrollTextToLine(record, (**te).viewRect, lh, 5, true);
  EXPECT_EQ(scrolled(), 5 * lh);
  EXPECT_EQ((**te).destRect.bottom, 20000);
  EXPECT_EQ(Position(notes), 5 * lh);
  // The record's area is drawn in the object's back colour, unless its
  // format is "!".
  const Rect view = (**te).viewRect;
  auto pixel = [&] {
    RGBColor c{};
    GetCPixel(SInt16(view.right - 2), SInt16(view.bottom - 2), &c);
    return c.red;
  };
  for (const bool bang : {true, false}) {
    SCOPED_TRACE(bang ? "format !" : "no format");
    Str255 format = {0};
    if (bang) {
      format[0] = 1;
      format[1] = '!';
    }
    notes->SetFormat(format);
    SetPortWindowPort(window->GetWindowRef());
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
    const Rect everything{-32767, -32767, 32767, 32767};
    ClipRect(&everything);
    PaintRect(&view);
    ASSERT_EQ(pixel(), 0) << "painted";
    DrawTextEditArea(record);
    EXPECT_EQ(pixel(), bang ? 0 : 0xFFFF);
  }
  ASSERT_TRUE(context->MoveFocusToObject(nullptr, 2));
  DisposeControl(bar);
  SetPort(nullptr);
  delete window;
}

}  // namespace
}  // namespace forms
