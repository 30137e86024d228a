// The standard views' edge cases, each group a table: scrollers, check
// boxes and radio buttons, static text, the text view over TextEdit, the
// picture buttons, the splitter's drag and the controls' look background.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "debugger/ui/AControlView.h"
#include "debugger/ui/AImageViews.h"
#include "debugger/ui/APixButtonView.h"
#include "debugger/ui/AScrollerView.h"
#include "debugger/ui/AShapeView.h"
#include "debugger/ui/ASliderView.h"
#include "debugger/ui/AStaticTextView.h"
#include "debugger/ui/ATextEditView.h"
#include "debugger/ui/AViewKinds.h"
#include "debugger/ui/AWindowDesc.h"
#include "debugger/ui/LookDrawing.h"
#include "framework/system/DrawingUtilities.h"
#include "platform/Events.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "platform/draw/TextMetrics.h"
#include "shell/Scheduler.h"
#include "shell/ui/WindowTestSupport.h"

namespace debugger {
namespace {

using platform::QuestionKind;

// A length-prefixed copy of a C string, for the calls that take one.
class P {
 public:
  // Text past 255 bytes is cut, because the length has to fit in the single byte in front. "ab" is
  // stored as 2, 'a', 'b', and the bytes after it stay zero.
  P(const char* text) {  // NOLINT: converts where a Str255 is wanted
    const size_t n = std::min<size_t>(std::strlen(text), 255);
    s_[0] = UInt8(n);
    std::memcpy(s_ + 1, text, n);
  }
  // The pointer leads into this object. A temporary P passed straight to a call lives until that
  // full statement ends, but a pointer kept from one would dangle.
  operator ConstStr255Param() const { return s_; }

 private:
  Str255 s_{};
};

// Takes the high byte first, so the code reads in the order it is written in source. Comparing
// these strings makes a failed check print four letters instead of a number.
std::string FourCC(OSType code) {
  return {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
}

// A description that records what its views report and ask of it.
class StdViewsRecordingDesc : public AWindowDesc {
 public:
  struct Report {
    SInt32 command;
    SInt32 value;
    AView* view;
  };
  // The second word is read back as the address of the reporting view, so tests can compare it
  // with the view they clicked. Returning true tells the sender the message was handled.
  bool DoMessage(SInt32 message, MsgWord word1, MsgWord word2) override {
    reports.push_back({message, SInt32(word1), reinterpret_cast<AView*>(word2)});
    return true;
  }
  // Counts the call without running the base's layout, so the bounds a test reads afterwards are
  // the ones the view gave itself.
  void Layout() override { ++layouts; }
  void DrawAll() override { ++drawAlls; }

  std::vector<Report> reports;
  int layouts = 0;
  int drawAlls = 0;
};

// A view that records the scroll proposals it gets and answers as told.
class ScrolledView : public AView {
 public:
  struct Call {
    SInt16 part;
    SInt32 oldValue;
    SInt32 proposed;
    bool horizontal;
  };
  // Notes the proposal before overwriting it, so `proposed` holds what the scroller asked for even
  // when the answer differs. The replacement is written even if `accept` is false, which lets a
  // case tell refusal from replacement.
  bool Scrolled(SInt16 part, SInt32 oldValue, SInt32* newValue, bool horizontal) override {
    calls.push_back({part, oldValue, *newValue, horizontal});
    if (replaceWith >= 0) *newValue = replaceWith;
    return accept;
  }
  std::vector<Call> calls;
  bool accept = true;
  // A negative number leaves the proposal as it is, so a replacement has to be 0 or more.
  SInt32 replaceWith = -1;
};

class StandardViewsTest : public shell::test::WindowFixture {
 protected:
  // The window and its description exist before the port is set, and the responder script starts
  // last, so a test can queue its answers as its first step.
  void SetUp() override {
    WindowFixture::SetUp();
    // The resource file is optional. Without the variable resFile_ stays -1 and TearDown closes
    // nothing.
    if (const char* path = std::getenv("Q7_RESOURCE_FILE"))
      resFile_ = platform::OpenResFileAtPath(path, fsRdPerm);
    // The splitter's drag loop yields between mouse samples.
    shell::Scheduler().noSliceYield = 1;
    // Rects run top, left, bottom, right, so this one is 200 high and 300 wide. The splitter tests
    // count on those two numbers.
    window_ = Window(1, kDocumentWindowClass, Rect{100, 100, 300, 400});
    desc_ = new StdViewsRecordingDesc;
    desc_->window = window_;
    SetPort(GetWindowPort(window_));
    platform::sim::BeginResponderScript();
  }
  // Unexpected questions are collected before the script ends, and the description is deleted
  // while its window still exists, since the base fixture's TearDown comes last.
  void TearDown() override {
    EXPECT_TRUE(platform::sim::TakeUnexpectedQuestions().empty());
    platform::sim::EndResponderScript();
    delete desc_;
    // The hooks are global. A test that installs a colour hook would otherwise change how controls
    // draw in the tests after it.
    DrawingUtilityHooks() = DrawingUtilityHookSet{};
    platform::sim::ResetInputState();
    if (resFile_ > 0) platform::CloseAllResFiles();
    WindowFixture::TearDown();
  }

  // A view of class View placed at the end of the description's list.
  template <typename View>
  View* Place(Rect r, ConstStr255Param title = nullptr, bool enabled = true) {
    auto* view = new View;
    // EXPECT rather than ASSERT, because gtest's fatal checks return without a value and this
    // function has to return the view.
    EXPECT_GE(view->Init(desc_, r, enabled, title, nullptr, -1), 0);
    return view;
  }
  // A press in the view's window at a local point, answered by the
  // person's release in `part` (0: outside).
  void PressAnswered(AView* view, Point local, SInt16 part) {
    // The answer is queued first because the tracking question is asked, and answered, inside
    // Click.
    platform::sim::ExpectQuestion(QuestionKind::kTracking, "", platform::ItemAnswer(part));
    // Stands in for the owner, which has captured the view by the time of a press. Callers can
    // then check that the click gave the capture up.
    desc_->capturedView = view;
    view->Click(local, 0, false);
  }
  // Reads the current port in its local coordinates, so the port under test has to be set first.
  // The arguments are h then v, the reverse of a Point's order.
  RGBColor Pixel(SInt16 h, SInt16 v) {
    RGBColor c;
    GetCPixel(h, v, &c);
    return c;
  }
  // Turns window coordinates into the screen coordinates that the queued mouse path uses. With the
  // content's corner at v 100, h 100, local {101, 50} becomes {201, 150}.
  Point Global(Point local) {
    Rect content;
    GetWindowBounds(window_, kWindowContentRgn, &content);
    return Point{SInt16(local.v + content.top), SInt16(local.h + content.left)};
  }

  SInt16 resFile_ = -1;
  WindowRef window_ = nullptr;
  StdViewsRecordingDesc* desc_ = nullptr;
};

// Pixels keep 8 bits a channel: colours compare by their high bytes.
bool SameColour(const RGBColor& a, const RGBColor& b) {
  return (a.red >> 8) == (b.red >> 8) && (a.green >> 8) == (b.green >> 8) &&
         (a.blue >> 8) == (b.blue >> 8);
}

// -- scrollers --

TEST_F(StandardViewsTest, AScrollersKindFollowsItsShapeOnceItHasItsControl) {
  struct Case {
    const char* name;
    Rect bounds;
    OSType kind;
  };
  // Go by the numbers: {10, 10, 26, 210} is 16 high and 200 wide and expects 'vScr', while the
  // tall shape expects 'hScr'. The square shows that a tie goes with the tall one.
  const Case cases[] = {
      {"200 wide, 16 high", {10, 10, 26, 210}, 'vScr'},
      {"16 wide, 200 high", {10, 10, 210, 26}, 'hScr'},
      {"square", {10, 10, 30, 30}, 'hScr'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AView* made = NewScrollerView();
    ASSERT_NE(made, nullptr);
    // The kind is read both before and after Init, because it settles only when Init has the
    // bounds to judge by. Code that looks at it earlier sees 'vScr' for any shape.
    EXPECT_EQ(FourCC(made->kind), "vScr");  // before its control exists
    ASSERT_GE(made->Init(desc_, c.bounds, true, nullptr, nullptr, -1), 0);
    EXPECT_EQ(FourCC(made->kind), FourCC(c.kind));
    EXPECT_EQ(GetControlProcID(made->GetControl()), kLiveScrollBarProcId);
  }
}

TEST_F(StandardViewsTest, ScrollProposesEachPartsValueToTheScrolledViewAndTakesWhatItAccepts) {
  // `handedPart` and `proposed` are what the view is asked, and `after` is the value the scroller
  // ends with. The last two differ when the view replaces or refuses the proposal.
  struct Case {
    const char* name;
    SInt16 part;
    SInt32 delta;
    SInt32 start;
    bool accept;
    SInt32 replaceWith;  // -1: the view keeps the proposal
    bool called;
    SInt16 handedPart;
    SInt32 proposed;
    SInt32 after;
  };
  // Arrows propose one step, so 5 becomes 4 or 6. Paging proposes the current 5 and leaves the
  // distance to the view, which answers 1 or 9. Parts 1, 2 and 129 arrive as 129 with an absolute
  // value: 5 - 3 gives 2, and 5 + 20 gives 25, held to 10.
  const Case cases[] = {
      {"up arrow at the minimum does nothing", 20, 0, 0, true, -1, false, 0, 0, 0},
      {"down arrow at the maximum does nothing", 21, 0, 10, true, -1, false, 0, 0, 10},
      {"up arrow", 20, 0, 5, true, -1, true, 20, 4, 4},
      {"down arrow", 21, 0, 5, true, -1, true, 21, 6, 6},
      {"page up: the view pages itself", 22, 0, 5, true, 1, true, 22, 5, 1},
      {"page down", 23, 0, 5, true, 9, true, 23, 5, 9},
      {"to the start as the thumb", 1, 0, 5, true, -1, true, 129, 0, 0},
      {"to the end as the thumb", 2, 0, 5, true, -1, true, 129, 10, 10},
      {"thumb by a delta", 129, -3, 5, true, -1, true, 129, 2, 2},
      {"thumb clamped to the maximum", 129, 20, 5, true, -1, true, 129, 10, 10},
      {"thumb clamped to the minimum", 129, -20, 5, true, -1, true, 129, 0, 0},
      {"another part is handed on as 0", 7, 0, 5, true, -1, true, 0, 5, 5},
      {"a refused proposal keeps the value", 21, 0, 5, false, -1, true, 21, 6, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh views for each case, so `calls` starts empty and no value carries over from the case
    // before.
    auto* target = Place<ScrolledView>(Rect{0, 0, 100, 100});
    auto* scroller = Place<AScrollerView>(Rect{0, 100, 100, 116});
    target->AttachVerticalScroller(scroller);
    // The range comes before the value, so that a start of up to 10 already lies inside it.
    scroller->SetRange(0, 10);
    scroller->SetValue(c.start);
    target->accept = c.accept;
    target->replaceWith = c.replaceWith;
    scroller->Scroll(c.part, c.delta);
    // Fatal on a mismatch, because the checks below index calls[0].
    ASSERT_EQ(target->calls.size(), c.called ? 1u : 0u);
    if (c.called) {
      EXPECT_EQ(target->calls[0].part, c.handedPart);
      EXPECT_EQ(target->calls[0].oldValue, c.start);
      EXPECT_EQ(target->calls[0].proposed, c.proposed);
      EXPECT_FALSE(target->calls[0].horizontal);
    }
    EXPECT_EQ(scroller->GetValue(), c.after);
  }
}

TEST_F(StandardViewsTest, ScrollerClicksActOnceThroughTheLiveActionAndReportNothing) {
  struct Case {
    const char* name;
    SInt16 answeredPart;
    bool horizontal;
    size_t calls;
    SInt16 handedPart;
    SInt32 after;
  };
  // From a start of 3, the down arrow gives 4 and the up arrow 2. The thumb still makes one call
  // but ends at 3, whereas a release outside, answered as part 0, makes no call.
  const Case cases[] = {
      {"down arrow", 21, false, 1, 21, 4},
      {"up arrow of a horizontal scroller", 20, true, 1, 20, 2},
      {"the thumb asks with the current value", 129, false, 1, 129, 3},
      {"released outside", 0, false, 0, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The description is shared by all the cases, so its reports are cleared, while the target and
    // scroller are new each time.
    desc_->reports.clear();
    auto* target = Place<ScrolledView>(Rect{0, 0, 100, 100});
    auto* scroller = Place<AScrollerView>(Rect{100, 0, 116, 100});
    if (c.horizontal)
      target->AttachHorizontalScroller(scroller);
    else
      target->AttachVerticalScroller(scroller);
    scroller->SetRange(0, 10);
    scroller->SetValue(3);
    // The point is v 105, h 50, inside the scroller's {100, 0, 116, 100}. One press must lead to
    // one Scrolled call: a second one after tracking would move an arrow's value by two.
    PressAnswered(scroller, Point{105, 50}, c.answeredPart);
    EXPECT_EQ(desc_->capturedView, nullptr);
    ASSERT_EQ(target->calls.size(), c.calls);
    if (c.calls) {
      EXPECT_EQ(target->calls[0].part, c.handedPart);
      EXPECT_EQ(target->calls[0].horizontal, c.horizontal);
    }
    EXPECT_EQ(scroller->GetValue(), c.after);
    // A scroller speaks to its view through Scrolled, so the description must not get a command as
    // well.
    EXPECT_TRUE(desc_->reports.empty());
  }
}

TEST_F(StandardViewsTest, AFreeScrollerIgnoresScrollingAndAGoneViewIsForgotten) {
  auto* scroller = Place<AScrollerView>(Rect{0, 100, 100, 116});
  scroller->SetRange(0, 10);
  scroller->SetValue(5);
  scroller->Scroll(kScrollerDownArrow, 0);
  // With no view attached there is nobody to accept a proposal, so the down arrow leaves 5 rather
  // than moving to 6.
  EXPECT_EQ(scroller->GetValue(), 5);

  // The view it scrolled is replaced and deleted: the scroller must not
  // call through its stale pointer.
  auto* target = new ScrolledView;
  target->AttachVerticalScroller(scroller);
  delete target;
  scroller->Scroll(kScrollerDownArrow, 0);
  // The target would have accepted by default and moved the value to 6. A value still at 5 shows
  // that the link went when the view was deleted.
  EXPECT_EQ(scroller->GetValue(), 5);
}

// -- check boxes, radio and push buttons --

TEST_F(StandardViewsTest, ControlClicksReportTheirCommandAndNewValueOnce) {
  struct Case {
    const char* name;
    OSType kind;
    std::vector<SInt16> answeredParts;  // one press each
    std::vector<SInt32> reported;
    SInt32 finalValue;
  };
  // The check box starts at 0, so three presses report 1, 0, 1 and leave it at 1. A second press
  // on a radio button that is already on reports 1 again instead of turning it off. The push
  // button reports but keeps its 0.
  const Case cases[] = {
      {"check box flips 0 and 1", 'chck', {1, 1, 1}, {1, 0, 1}, 1},
      {"radio button always reports 1", 'rdio', {1, 1}, {1, 1}, 1},
      {"push button reports its value", 'push', {1}, {0}, 0},
      {"released outside: no report", 'chck', {0}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desc_->reports.clear();
    // The casts give the branches of the conditional one common type, since pointers to different
    // view classes do not convert to each other.
    AView* view =
        c.kind == 'chck'   ? static_cast<AView*>(Place<ACheckBoxView>(Rect{10, 10, 30, 110}))
        : c.kind == 'rdio' ? static_cast<AView*>(Place<ARadioButtonView>(Rect{10, 10, 30, 110}))
                           : static_cast<AView*>(Place<APushButtonView>(Rect{10, 10, 30, 110}));
    // An arbitrary number, set before the presses, that has to come back as the command of each
    // report.
    view->SetCommand(77);
    EXPECT_FALSE(view->CanBecomeTarget());
    for (SInt16 part : c.answeredParts) {
      PressAnswered(view, Point{20, 20}, part);
      // The control answered the click itself: the owner must not again.
      EXPECT_EQ(desc_->capturedView, nullptr);
    }
    // Stops before the loop when the counts differ, since the loop indexes the reports by the
    // expected list.
    ASSERT_EQ(desc_->reports.size(), c.reported.size());
    for (size_t i = 0; i < c.reported.size(); ++i) {
      EXPECT_EQ(desc_->reports[i].command, 77);
      EXPECT_EQ(desc_->reports[i].value, c.reported[i]);
      EXPECT_EQ(desc_->reports[i].view, view);
    }
    EXPECT_EQ(view->GetValue(), c.finalValue);
  }
}

// The view keeps a separate control record, so enabling and moving the view must both reach it.
// Otherwise the control would look active, or sit in its old place, while the view says something
// else.
TEST_F(StandardViewsTest, ADisabledControlIsHighlightedInactiveAndFollowsItsBounds) {
  auto* box = Place<ACheckBoxView>(Rect{10, 10, 30, 110}, P("Choice"), false);
  EXPECT_EQ(GetControlHilite(box->control), kControlInactivePart);
  box->SetEnabled(true, false);
  EXPECT_EQ(GetControlHilite(box->control), kControlNoPart);
  box->SetBounds(Rect{40, 10, 60, 150}, false);
  Rect r;
  GetControlBounds(box->control, &r);
  // Compared with the view's own bounds rather than the rect passed in, because what matters is
  // that the two agree.
  EXPECT_TRUE(EqualRect(&r, &box->bounds));
  EXPECT_TRUE(IsControlVisible(box->control));
  EXPECT_FALSE(box->GetRegion(nullptr));
}

// -- static text --

TEST_F(StandardViewsTest, StaticTextSizesItselfToItsTextPlusFive) {
  // The rect is one pixel each way, so any real size seen later must have come from the text.
  auto* label = Place<AStaticTextView>(Rect{10, 20, 11, 21}, P("Short"));
  FontInfo info;
  // The expected sizes are measured with the label's own font, so the test holds whichever font
  // the view picks.
  platform::FontMetricsFor(label->font, label->size, label->face, &info);
  struct Case {
    const char* name;
    const char* text;
  };
  // The order matters: the short text follows the long one, so the label has to shrink and not
  // just grow. Empty text has width 0, which puts the right edge at 20 + 0 + 5 = 25.
  const Case cases[] = {
      {"longer text grows", "A much longer text than before"},
      {"shorter text shrinks", "ab"},
      {"empty text keeps 5", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    label->SetText(P(c.text));
    const SInt32 width =
        platform::TextWidthFor(label->font, label->size, label->face,
                               reinterpret_cast<const UInt8*>(c.text), SInt32(std::strlen(c.text)));
    // The left edge stays at 20, so all growth and shrinking happens on the right.
    EXPECT_EQ(label->bounds.left, 20);
    EXPECT_EQ(label->bounds.right, 20 + width + 5);
    EXPECT_EQ(label->bounds.bottom - label->bounds.top, info.ascent + info.descent);
    Str255 back;
    label->GetText(back);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back + 1), back[0]), std::string(c.text));
  }
}

// -- the text view --

class TextViewTest : public StandardViewsTest {
 protected:
  // The text may be at most 255 bytes: its size goes into one length byte, and the copy uses the
  // full size.
  ATextEditView* MakeTextView(const std::string& text) {
    auto* view = Place<ATextEditView>(Rect{10, 10, 40, 200});
    Str255 p;
    p[0] = UInt8(text.size());
    std::memcpy(p + 1, text.data(), text.size());
    view->SetText(p);
    return view;
  }
};

TEST_F(TextViewTest, KeysTheWindowHandlesAnswerFalseAndTheArrowsMoveTheCaret) {
  // `handled` is HandleKey's answer, where false leaves the key to the window. An arrow that
  // cannot move is still handled, and it beeps.
  struct Case {
    const char* name;
    SInt16 key;
    SInt16 selStart, selEnd;
    bool handled;
    SInt16 afterStart, afterEnd;
    int beeps;
    std::string text;
  };
  // In "abcd", typing x over characters 1 to 3 removes "bc" and gives "axd" with the caret at 2.
  // An arrow on a selection collapses it without a further step: left on 1 to 3 ends at 1, not 0.
  const Case cases[] = {
      {"Enter", 3, 1, 1, false, 1, 1, 0, "abcd"},
      {"Tab", 9, 1, 1, false, 1, 1, 0, "abcd"},
      {"Return", 13, 1, 1, false, 1, 1, 0, "abcd"},
      {"Escape", 27, 1, 1, false, 1, 1, 0, "abcd"},
      {"left at the start beeps", 28, 0, 0, true, 0, 0, 1, "abcd"},
      {"left moves one character", 28, 2, 2, true, 1, 1, 0, "abcd"},
      {"left collapses a selection to its start", 28, 1, 3, true, 1, 1, 0, "abcd"},
      {"right at the end beeps", 29, 4, 4, true, 4, 4, 1, "abcd"},
      {"right moves one character", 29, 2, 2, true, 3, 3, 0, "abcd"},
      {"right collapses a selection to its end", 29, 1, 3, true, 3, 3, 0, "abcd"},
      {"up goes to the start", 30, 2, 3, true, 0, 0, 0, "abcd"},
      {"down goes to the end", 31, 1, 2, true, 4, 4, 0, "abcd"},
      {"a character replaces the selection", 'x', 1, 3, true, 2, 2, 0, "axd"},
      {"backspace deletes before the caret", 8, 2, 2, true, 1, 1, 0, "acd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ATextEditView* view = MakeTextView("abcd");
    // Set on the record directly, so each case starts from an exact selection whatever SetText
    // left behind.
    TESetSelect(c.selStart, c.selEnd, view->textEdit);
    // The beep count is a running total, so only the difference across the key press is compared.
    const int beeps = platform::sim::BeepCount();
    EXPECT_EQ(view->HandleKey(c.key, 0), c.handled);
    EXPECT_EQ((*view->textEdit)->selStart, c.afterStart);
    EXPECT_EQ((*view->textEdit)->selEnd, c.afterEnd);
    EXPECT_EQ(platform::sim::BeepCount() - beeps, c.beeps);
    EXPECT_EQ(view->Text(), c.text);
  }
}

TEST_F(TextViewTest, TheRecordKeepsItsLinesToReturnsAndTheViewGrowsByTheRemainder) {
  auto* view = Place<ATextEditView>(Rect{10, 10, 50, 60});
  const SInt16 lineHeight = (*view->textEdit)->lineHeight;
  ASSERT_GT(lineHeight, 0);
  // The view starts 40 high and the remainder of a whole number of lines is added to its bottom.
  // With a line height of 12, 40 % 12 is 4 and the bottom moves from 50 to 54.
  EXPECT_EQ(view->bounds.bottom, 50 + 40 % lineHeight);
  EXPECT_EQ(view->face, normal);
  EXPECT_EQ(view->borderStyle, kListBoxBorder);
  EXPECT_TRUE(view->CanBecomeTarget());
  view->SetText(P("a text far wider than fifty pixels\rsecond"));
  // The first line is far wider than the view. Two lines therefore means that only the return
  // broke the text, and that nothing was wrapped to the width.
  EXPECT_EQ((*view->textEdit)->nLines, 2);
}

TEST_F(TextViewTest, DropsEditsAndActivationWorkOnTheSelection) {
  ATextEditView* view = MakeTextView("hello world");
  struct Case {
    const char* name;
    OSType flavor;
    std::string data;
    bool dropped;
    std::string text;
  };
  const Case cases[] = {
      {"text replaces the selection", 'text', "there", true, "hello there"},
      {"another flavour is refused", 'PICT', "x", false, "hello world"},
      {"no data is refused", 'text', "", false, "hello world"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An accepted drop changes the text, so each case puts it back before selecting "world",
    // characters 6 to 11.
    view->SetText(P("hello world"));
    TESetSelect(6, 11, view->textEdit);
    std::string data = c.data;
    // Empty data goes in as a null pointer with size 0, and the view has to refuse it without
    // touching the selection.
    EXPECT_EQ(view->Drop(nullptr, Point{0, 0}, data.empty() ? nullptr : data.data(),
                         SInt32(data.size()), c.flavor),
              c.dropped);
    EXPECT_EQ(view->Text(), c.text);
  }
  EXPECT_EQ(view->AcceptDrag(Point{0, 0}, nullptr, nullptr, nullptr), kTextDragFlavor);

  view->SetText(P("abc"));
  // A bare caret at 1, so the selection from 0 to 3 found below can only come from the activation.
  TESetSelect(1, 1, view->textEdit);
  view->SetTextActive(true);
  EXPECT_TRUE(view->textActive);
  EXPECT_EQ((*view->textEdit)->selStart, 0);
  EXPECT_EQ((*view->textEdit)->selEnd, 3);
  EXPECT_TRUE(view->Copy());
  // The caret moves to the end so that the paste appends. With "abc" still selected it would
  // replace the text and leave "abc".
  TESetSelect(3, 3, view->textEdit);
  EXPECT_TRUE(view->Paste());
  EXPECT_EQ(view->Text(), "abcabc");
  EXPECT_TRUE(view->SelectAll());
  EXPECT_TRUE(view->Cut());
  EXPECT_EQ(view->Text(), "");
  view->SetTextActive(false);
  EXPECT_FALSE(view->textActive);
  // The view's flag and the record's own active state have to change together, so both are
  // checked.
  EXPECT_EQ((*view->textEdit)->active, 0);
}

TEST_F(TextViewTest, AClickTracksAndTakesTheTextActivation) {
  ATextEditView* view = MakeTextView("abcd");
  // This point is v 20, h 12, inside the view. The press marks the description as tracking and
  // makes this view its text view, and the record becomes active.
  view->Click(Point{20, 12}, 0, false);
  EXPECT_TRUE(desc_->tracking);
  EXPECT_EQ(desc_->textView, view);
  EXPECT_NE((*view->textEdit)->active, 0);
  // The release does nothing of its own.
  view->Click(Point{20, 100}, 0, true);
  // Tracking is still on after the release: this view leaves clearing it to its owner, unlike the
  // picture buttons, which clear it themselves.
  EXPECT_TRUE(desc_->tracking);

  view->clickable = false;
  // The point lies well inside the bounds, so the refusal comes from `clickable` alone.
  EXPECT_FALSE(view->HitTest(Point{20, 20}));
}

TEST_F(TextViewTest, DrawingIntoAnotherPortLeavesTheRecordOnItsWindow) {
  ATextEditView* view = MakeTextView("drawn");
  GWorldPtr world = nullptr;
  const Rect r{0, 0, 100, 300};
  ASSERT_EQ(NewGWorld(&world, 32, &r, nullptr, nullptr, 0), noErr);
  // Makes the offscreen world the current port, so DrawContent runs with a port other than the
  // record's window.
  SetGWorld(world, nullptr);
  view->DrawContent();
  // The record must point at its window again after the draw. Left on the world, it would refer to
  // a port that is disposed of below.
  EXPECT_EQ((*view->textEdit)->inPort, GetWindowPort(window_));
  // Searches the world's own log, which shows that the text really went there and not to the
  // window.
  bool drewText = false;
  for (const auto& op : platform::sim::PortDrawLog(world))
    drewText |= op.kind == platform::sim::DrawKind::kText && op.text == "drawn";
  EXPECT_TRUE(drewText);
  // Back to the window before the world goes, so the current port is never a disposed one.
  SetPort(GetWindowPort(window_));
  DisposeGWorld(world);
}

TEST_F(TextViewTest, DisablingTheViewThatHoldsTheActivationMovesTheFocusOn) {
  ATextEditView* first = MakeTextView("one");
  ATextEditView* second = MakeTextView("two");
  ASSERT_TRUE(desc_->SetCurrentView(first));
  first->SetTextActive(true);
  first->SetEnabled(false, true);
  // A disabled view cannot keep the focus, so it passes to the other enabled text view.
  EXPECT_EQ(desc_->GetCurrentView(), second);
  EXPECT_FALSE(first->enabled);

  // Disabling one that does not hold the activation leaves the focus.
  second->SetEnabled(false, false);
  EXPECT_EQ(desc_->GetCurrentView(), second);
}

// -- picture buttons --

TEST_F(StandardViewsTest, PictureButtonsReportOnlyWhenReleasedInside) {
  struct Step {
    enum { kPress, kDrag, kRelease } what;
    Point at;
  };
  struct Case {
    const char* name;
    const char* title;
    std::vector<Step> steps;
    std::vector<SInt32> reported;
  };
  // Points are v then h. The button shrinks to its icon's size in Init, yet {15, 15} stays inside,
  // while {80, 200} is clear of even the full rect.
  const Point inside{15, 15};
  const Point outside{80, 200};
  // An icon-only button has no state and reports -1. A titled one toggles, so two full clicks
  // report 1 and then 0. Where the mouse is at the release decides, not where it went in between.
  const Case cases[] = {
      {"icon-only reports -1", nullptr, {{Step::kPress, inside}, {Step::kRelease, inside}}, {-1}},
      {"titled reports 1 then 0",
       "Run",
       {{Step::kPress, inside},
        {Step::kRelease, inside},
        {Step::kPress, inside},
        {Step::kRelease, inside}},
       {1, 0}},
      {"released outside does not report",
       nullptr,
       {{Step::kPress, inside}, {Step::kDrag, outside}, {Step::kRelease, outside}},
       {}},
      {"back inside before the release reports",
       nullptr,
       {{Step::kPress, inside},
        {Step::kDrag, outside},
        {Step::kDrag, inside},
        {Step::kRelease, inside}},
       {-1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desc_->reports.clear();
    // The second argument, 31, is the command that the reports are checked for.
    auto* button = new APixButtonView(0, 31, -1, -1);
    ASSERT_GE(button->Init(desc_, Rect{10, 10, 40, 120}, true,
                           c.title ? ConstStr255Param(P(c.title)) : nullptr, nullptr, -1),
              0);
    for (const Step& s : c.steps) {
      switch (s.what) {
        case Step::kPress:
          // Set by hand as the owner would, so that the release can be seen to clear it.
          desc_->capturedView = button;
          button->Click(s.at, 0, false);
          EXPECT_EQ(button->pressed, kPixButtonPress);
          EXPECT_TRUE(desc_->tracking);
          break;
        case Step::kDrag:
          button->MouseDragged(s.at);
          // While dragging, the state follows the pointer in both directions, so leaving and
          // coming back arms the button again.
          EXPECT_EQ(button->pressed,
                    PtInRect(s.at, &button->bounds) ? kPixButtonInside : kPixButtonReleased);
          break;
        case Step::kRelease:
          button->Click(s.at, 0, true);
          // Tracking and capture both end on the release, even outside the button where nothing is
          // reported. Otherwise later mouse events would still go to it.
          EXPECT_FALSE(desc_->tracking);
          EXPECT_EQ(desc_->capturedView, nullptr);
          break;
      }
    }
    ASSERT_EQ(desc_->reports.size(), c.reported.size());
    for (size_t i = 0; i < c.reported.size(); ++i) {
      EXPECT_EQ(desc_->reports[i].command, 31);
      EXPECT_EQ(desc_->reports[i].value, c.reported[i]);
      EXPECT_EQ(desc_->reports[i].view, button);
    }
  }
}

TEST_F(StandardViewsTest, PictureButtonsTakeTheirIconsSize) {
  struct Case {
    const char* name;
    bool look;
    const char* title;
    SInt16 width, height;
  };
  // Init is given 110 by 30. An icon-only button drops to 22 or 23 square, while a titled one
  // keeps its width of 110 and takes just the height of 22.
  const Case cases[] = {
      {"hand-drawn, icon only", false, nullptr, 22, 22},
      {"the look's, icon only", true, nullptr, 23, 23},
      {"titled keeps its width", false, "Step", 110, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AView* button = c.look ? static_cast<AView*>(new APixButtonBG(0, 1, -1, -1))
                           : static_cast<AView*>(new APixButtonView(0, 1, -1, -1));
    ASSERT_GE(button->Init(desc_, Rect{10, 10, 40, 120}, true,
                           c.title ? ConstStr255Param(P(c.title)) : nullptr, nullptr, -1),
              0);
    EXPECT_EQ(button->bounds.right - button->bounds.left, c.width);
    EXPECT_EQ(button->bounds.bottom - button->bounds.top, c.height);
    // Another rect, 110 by 40, must give the same size again: SetBounds moves the button but does
    // not let the caller stretch it.
    button->SetBounds(Rect{50, 50, 90, 160}, false);
    EXPECT_EQ(button->bounds.right - button->bounds.left, c.width);
    EXPECT_EQ(button->bounds.bottom - button->bounds.top, c.height);
  }
}

TEST_F(StandardViewsTest, PictureButtonFacesAreLitFromTheTopLeftAndSunkWhenPressed) {
  auto* button = new APixButtonView(0, 1, -1, -1);
  ASSERT_GE(button->Init(desc_, Rect{10, 10, 40, 40}, true, nullptr, nullptr, -1), 0);
  // Taken after Init, which has already cut the rect to the icon's size, so the probes are placed
  // from the final edges.
  const Rect& b = button->bounds;
  const RGBColor white = kWhiteColour;
  const RGBColor black = kBlackColour;
  struct Probe {
    const char* name;
    SInt16 h, v;
    RGBColor normal, pressed;
  };
  // Right and bottom edges lie one past the last pixel, so the inner corner under the black
  // outline is at right - 2, bottom - 2. For a 22 pixel button at 10 that is 30, 30.
  const Probe probes[] = {
      {"inner top-left", SInt16(b.left + 1), SInt16(b.top + 1), white, kPixButtonDarkGray},
      {"inner bottom-right", SInt16(b.right - 2), SInt16(b.bottom - 2), kPixButtonDarkGray,
       kPixButtonLightGray},
      {"middle", SInt16(b.left + 11), SInt16(b.top + 11), kPixButtonLightGray, kPixButtonLightGray},
      {"top edge", SInt16(b.left + 5), b.top, black, black},
      {"corner left out", b.left, b.top, white, white},
  };
  RGBColor white2 = white;
  RGBBackColor(&white2);
  // The corner pixel is not painted by the button, so it can be expected white only because the
  // area is erased first.
  EraseRect(&b);
  button->DrawNormal();
  for (const Probe& p : probes) {
    SCOPED_TRACE(std::string("normal ") + p.name);
    EXPECT_TRUE(SameColour(Pixel(p.h, p.v), p.normal));
  }
  // Erased again, so nothing the normal face painted can pass for part of the pressed one.
  EraseRect(&b);
  button->DrawPressed();
  for (const Probe& p : probes) {
    SCOPED_TRACE(std::string("pressed ") + p.name);
    EXPECT_TRUE(SameColour(Pixel(p.h, p.v), p.pressed));
  }
}

// -- the splitter --

TEST_F(StandardViewsTest, TheSplitterFollowsTheMousePathWithinItsLimitsAndLaysTheWindowOut) {
  // The window's port is 200 high and 300 wide.
  struct Case {
    const char* name;
    Rect created;
    Point press;
    Point to;
    Rect after;
  };
  // The created bars are 10 thick but become 3. The press at v 101 is 1 below the top at 100, and
  // the drag keeps that offset: released at 171, the top is 170. A bar may touch the bottom or
  // right edge, 197 to 200, but stops 3 short of the top.
  const Case cases[] = {
      {"horizontal bar moves down", {100, 0, 110, 300}, {101, 50}, {171, 80}, {170, 0, 173, 300}},
      {"horizontal bar pinned near the bottom",
       {100, 0, 110, 300},
       {101, 50},
       {400, 50},
       {197, 0, 200, 300}},
      {"horizontal bar pinned near the top",
       {100, 0, 110, 300},
       {101, 50},
       {-50, 50},
       {3, 0, 6, 300}},
      {"vertical bar moves left", {0, 150, 200, 160}, {50, 151}, {90, 101}, {0, 100, 200, 103}},
      {"vertical bar pinned near the right",
       {0, 150, 200, 160},
       {50, 151},
       {50, 900},
       {0, 297, 200, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The description outlives each case, so its counters start again at 0.
    desc_->layouts = desc_->drawAlls = 0;
    auto* bar = Place<ASliderView>(c.created);
    std::vector<RGBColor> before;
    // Samples every seventh row of column 150 after the bar is placed, for comparison once the
    // drag is over.
    for (SInt16 v = 0; v < 200; v += 7) before.push_back(Pixel(150, v));
    // Queued before the click, because the drag loop reads these samples inside it. The button is
    // down at the start, halfway and at the end, then up at the same place. For the first case the
    // halfway point is {136, 65}.
    platform::sim::QueueMousePath(
        {{Global(c.press), true, 1},
         {Global(Point{SInt16((c.press.v + c.to.v) / 2), SInt16((c.press.h + c.to.h) / 2)}), true,
          1},
         {Global(c.to), true, 1},
         {Global(c.to), false, 1}});
    bar->Click(c.press, 0, false);
    EXPECT_TRUE(EqualRect(&bar->bounds, &c.after))
        << bar->bounds.top << "," << bar->bounds.left << "," << bar->bounds.bottom << ","
        << bar->bounds.right;
    // One layout and one redraw for the whole drag, however many mouse samples it took.
    EXPECT_EQ(desc_->layouts, 1);
    EXPECT_EQ(desc_->drawAlls, 1);
    // Every outline painted in XOR was painted again: nothing is left.
    size_t i = 0;
    for (SInt16 v = 0; v < 200; v += 7) EXPECT_TRUE(SameColour(Pixel(150, v), before[i++]));
  }
}

TEST_F(StandardViewsTest, TheSplitterIsThreePixelsThickAndIgnoresAPressAlreadyReleased) {
  // Given 20 high and 300 wide, it is horizontal by its longer side and is cut to the splitter's
  // thickness. The drag limits come from the window's port, not from this rect.
  auto* bar = Place<ASliderView>(Rect{100, 0, 120, 300});
  EXPECT_TRUE(bar->isHorizontal);
  EXPECT_EQ(bar->bounds.bottom - bar->bounds.top, kSplitterThickness);
  EXPECT_EQ(bar->dragLimits.bottom, 200);
  EXPECT_EQ(bar->dragLimits.right, 300);
  bar->SetBounds(Rect{0, 40, 200, 60}, false);
  // 200 high and 20 wide now: SetBounds judges the direction afresh, so the thickness applies to
  // the width instead.
  EXPECT_FALSE(bar->isHorizontal);
  EXPECT_EQ(bar->bounds.right - bar->bounds.left, kSplitterThickness);

  const Rect kept = bar->bounds;
  bar->Click(Point{50, 41}, 0, false);  // the button is up: no drag
  EXPECT_TRUE(EqualRect(&bar->bounds, &kept));
  EXPECT_EQ(desc_->layouts, 0);
}

// -- the look's background behind controls --

RGBColor gLookBack = {0x8000, 0xC000, 0xFFFF};
void ApplyLookColours(void*, SInt16 code) {
  // Other codes change nothing, so only a request with -2 brings this background in.
  if (code == -2) RGBBackColor(&gLookBack);
}

TEST_F(StandardViewsTest, TheSharedBottlenecksEraseInTheLooksColourWhileTheBackgroundIsWhite) {
  GWorldPtr world = nullptr;
  const Rect r{0, 0, 50, 50};
  ASSERT_EQ(NewGWorld(&world, 32, &r, nullptr, nullptr, 0), noErr);
  SetGWorld(world, nullptr);
  // Installed on the world's own port, so the window's drawing is not affected. They are taken off
  // again before the world is disposed of.
  SetPortGrafProcs(world, ControlColourProcs(gLookBack));
  const RGBColor red = {0xFFFF, 0, 0};
  struct Case {
    const char* name;
    RGBColor back;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*draw)(const Rect*);
    RGBColor expected;
  };
  // A white background is replaced by the look's colour in all three erase calls. A red one is
  // kept, and painting uses the black foreground, so it must come out black.
  const Case cases[] = {
      {"erase rect in white", kWhiteColour, [](const Rect* x) { EraseRect(x); }, gLookBack},
      {"erase round rect in white", kWhiteColour, [](const Rect* x) { EraseRoundRect(x, 4, 4); },
       gLookBack},
      {"erase region in white", kWhiteColour,
       [](const Rect* x) {
         RgnHandle rgn = NewRgn();
         RectRgn(rgn, x);
         EraseRgn(rgn);
         DisposeRgn(rgn);
       },
       gLookBack},
      {"erase in another background keeps it", red, [](const Rect* x) { EraseRect(x); }, red},
      {"paint is untouched", kWhiteColour, [](const Rect* x) { PaintRect(x); }, kBlackColour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RGBBackColor(&c.back);
    RGBForeColor(&kBlackColour);
    const Rect box{10, 10, 30, 30};
    c.draw(&box);
    EXPECT_TRUE(SameColour(Pixel(20, 20), c.expected));
    RGBColor back;
    GetBackColor(&back);
    EXPECT_TRUE(SameColour(back, c.back));  // white is set back after the erase
  }
  SetPortGrafProcs(world, nullptr);
  SetPort(GetWindowPort(window_));
  DisposeGWorld(world);
}

// Checks both sides of drawing a control: the look's background shows behind it, and the colour,
// font, size and drawing procedures that the caller had set are still there afterwards.
TEST_F(StandardViewsTest, AControlDrawsOnTheLooksBackgroundAndLeavesThePortAsItWas) {
  DrawingUtilityHooks().applyColors = ApplyLookColours;
  auto* box = Place<ACheckBoxView>(Rect{10, 10, 30, 110}, P("Choice"));
  CGrafPtr port = GetWindowPort(window_);
  RGBBackColor(&kWhiteColour);
  // Set to known values so that a draw which changes the font or size and does not put it back is
  // noticed.
  TextFont(4);
  TextSize(9);
  CQDProcs* procsBefore = GetPortGrafProcs(port);
  box->DrawContent();
  // Far right inside the box, past its title: only the erase reached it.
  EXPECT_TRUE(SameColour(Pixel(105, 12), gLookBack));
  EXPECT_FALSE(platform::sim::ControlDrawLog(box->control).empty());
  RGBColor back;
  GetBackColor(&back);
  EXPECT_TRUE(SameColour(back, kWhiteColour));
  EXPECT_EQ(GetPortTextFont(port), 4);
  EXPECT_EQ(GetPortTextSize(port), 9);
  EXPECT_EQ(GetPortGrafProcs(port), procsBefore);

  // Drawing for another window's port draws nothing.
  platform::sim::ClearControlDrawLog(box->control);
  GWorldPtr world = nullptr;
  const Rect r{0, 0, 50, 50};
  ASSERT_EQ(NewGWorld(&world, 32, &r, nullptr, nullptr, 0), noErr);
  SetGWorld(world, nullptr);
  box->DrawContent();
  EXPECT_TRUE(platform::sim::ControlDrawLog(box->control).empty());
  SetPort(GetWindowPort(window_));
  DisposeGWorld(world);
}

// -- shapes --

TEST_F(StandardViewsTest, ShapesAreEtchedAndNeverHit) {
  auto* frame = Place<AFrameView>(Rect{10, 10, 50, 80});
  auto* line = Place<ALineView>(Rect{60, 10, 62, 200});
  RGBBackColor(&kWhiteColour);
  Rect all{0, 0, 200, 300};
  EraseRect(&all);
  frame->DrawContent();
  line->DrawContent();
  struct Probe {
    const char* name;
    SInt16 h, v;
    RGBColor colour;
  };
  // Probes are h then v. The frame's bottom is 50, so its last row, 49, is the white one and the
  // dark edge is at 48. The line's right is 200, so 199 is its last pixel.
  const Probe probes[] = {
      {"frame's dark top-left", 10, 10, kEtchDarkGray},
      {"white inside the top edge", 20, 11, kWhiteColour},
      {"dark bottom edge, one pixel up", 20, 48, kEtchDarkGray},
      {"white outside the bottom edge", 20, 49, kWhiteColour},
      {"line along the longer side", 100, 60, kEtchDarkGray},
      {"line ends inside", 199, 60, kEtchDarkGray},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.name);
    EXPECT_TRUE(SameColour(Pixel(p.h, p.v), p.colour));
  }
  // Both points lie inside their shape's bounds, so a miss shows that clicks pass through to
  // whatever is behind.
  EXPECT_FALSE(frame->HitTest(Point{20, 20}));
  EXPECT_FALSE(line->HitTest(Point{60, 100}));
  EXPECT_FALSE(frame->GetRegion(nullptr));
}

}  // namespace
}  // namespace debugger
