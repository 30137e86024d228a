// The option dialogs' protocol over a scripted form toolkit: how each form
// of the table opens, where the hooks run, the event routine's codes, the
// preview routine, dialogs nobody answers, the label-format popups, the
// automatic-value pairs and the change of an accepted chart object.
#include "chart/area/ChartDialogProtocol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chart/area/ChartObjectDialogs.h"
#include "chart/editor/ChartAttributesTestSupport.h"
#include "framework/system/ScriptedHostForTests.h"
#include "framework/ui/ScriptedFormToolkitForTests.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/draw/QuickDraw.h"

namespace chart::test {
namespace {

// Takes the length from the first byte, so the text needs no terminator.
std::string PText(ConstStr255Param p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Read from the open resource file, so the expected titles follow the resources instead of being
// repeated here.
std::string TitleItem(SInt16 item) {
  Str255 title = {0};
  GetIndString(title, kChartDialogTitlesID, item);
  return PText(title);
}

// A dialog whose steps each case gives as it likes.
class ScriptedSteps : public ChartDialogSteps {
 public:
  explicit ScriptedSteps(const char* form, SInt16 title = -1) : ChartDialogSteps(form, title) {}
  // A function left empty makes its step do nothing.
  std::function<void(ChartDialogRef)> beforeLoad, afterLoad, readBack;
  std::function<void(ChartDialogRef, ConstStr255Param)> afterStep;
  std::function<void(ChartDialogRef, ConstStr255Param, SInt16)> onEvent;
  std::function<void(const ::Rect&)> drawPreview;
  std::function<void(const ::Rect&, Point)> previewClick;

  void BeforeLoad(ChartDialogRef d) override {
    if (beforeLoad) beforeLoad(d);
  }
  void AfterLoad(ChartDialogRef d) override {
    if (afterLoad) afterLoad(d);
  }
  void AfterStep(ChartDialogRef d, ConstStr255Param clicked) override {
    if (afterStep) afterStep(d, clicked);
  }
  // Giving onEvent is what makes the dialog run with the event routine; OnEvent can therefore call
  // it without a check.
  bool TakesEvents() const override { return bool(onEvent); }
  void OnEvent(ChartDialogRef d, ConstStr255Param object, SInt16 code) override {
    onEvent(d, object, code);
  }
  // Either function is enough to install the preview routine; the one left empty is skipped when
  // its event comes.
  bool HasPreview() const override { return drawPreview || previewClick; }
  void DrawPreview(const ::Rect& r) override {
    if (drawPreview) drawPreview(r);
  }
  void PreviewClick(const ::Rect& r, Point where) override {
    if (previewClick) previewClick(r, where);
  }
  void ReadBack(ChartDialogRef d) override {
    if (readBack) readBack(d);
  }
};

// Sets up what a dialog needs to run without a person: an open resource file for titles and
// formats, a scripted host that records calls by selector, and a form toolkit that plays queued
// steps. A test queues its steps first, runs the dialog, then inspects the toolkit's last record
// and the host's calls. Both keep growing or changing through a test, so loops compare call counts
// before and after.
class ChartDialogProtocolTest : public ChartAttributesTest {
 protected:
  void SetUp() override {
    ChartAttributesTest::SetUp();
    // A fatal failure in the base set-up returns from that function alone, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    // The environment must name a resource file; without it each test of this fixture fails rather
    // than being skipped.
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    resFile_ = platform::OpenResFileAtPath(resources, fsRdPerm);
    ASSERT_GT(resFile_, 0);
    // The toolkit is built on the host and refers to it, so the host is made first and, in
    // TearDown, released last.
    host_ = std::make_unique<hosttest::ScriptedHost>();
    toolkit_ = std::make_unique<hosttest::ScriptedFormToolkit>(*host_);
    // A form has to be listed here before a test can open it; "ct_NoSuchForm" relies on being
    // absent.
    for (const char* form :
         {"ct_About", "ct_2DAxisValues", "ct_SaveChanges", "ct_HLPublish", "ct_Values", "ct_Test"})
      toolkit_->AddForm(form);
    // Calls of 215 are what the window test counts as context pushes.
    host_->On(215);
    host_->On(216);
    // Answers whether the block's text and name are the same, compared byte for byte.
    host_->On(214, [](HostParamBlock* b) {
      b->byte8 = hosttest::HostCall::Pascal(b->text, sizeof b->text) == HostBlockName(b);
    });
  }
  void TearDown() override {
    // Null when SetUp stopped before making it.
    if (toolkit_) {
      // A step left in the queue means a dialog ended sooner than its script expected.
      EXPECT_EQ(toolkit_->PendingSteps(), 0u);
    }
    toolkit_.reset();
    host_.reset();
    // Still -1 when SetUp stopped before opening the file.
    if (resFile_ > 0) CloseResFile(resFile_);
    platform::sim::ResetWindows();
    ChartAttributesTest::TearDown();
  }
  // An empty object name stands for a pass nobody answered. A step with `closing` false leaves the
  // dialog open, so the next queued step follows it.
  static hosttest::ScriptedFormToolkit::Step NewStep(const std::string& object,
                                                     bool closing = false, bool cancelled = false) {
    hosttest::ScriptedFormToolkit::Step step;
    step.object = object;
    step.closing = closing;
    step.cancelled = cancelled;
    return step;
  }
  void Step(const std::string& object, bool closing = false, bool cancelled = false) {
    toolkit_->AddStep(NewStep(object, closing, cancelled));
  }
  // Counts from the start of the test, over all dialogs run so far.
  size_t CallCount(SInt32 selector) { return host_->CallsOf(selector).size(); }

  SInt16 resFile_ = -1;
  std::unique_ptr<hosttest::ScriptedHost> host_;
  std::unique_ptr<hosttest::ScriptedFormToolkit> toolkit_;
};

// The "ct_2DAxisValues" pair shows both sources of a title: -1 takes item 6 from the table, 40
// overrides it. The remaining rows cover the boxes without a title and the two forms that do not
// push the context.
TEST_F(ChartDialogProtocolTest, EachFormOpensWithItsTitleWindowKindAndContext) {
  struct Case {
    const char* form;
    SInt16 callerTitle;
    std::string title;
    SInt32 windowType;
    bool pushesContext;
  };
  const Case cases[] = {
      {"ct_About", -1, "", kChartDialogBoxWindow, false},
      {"ct_2DAxisValues", -1, TitleItem(6), kChartDialogTitledWindow, true},
      {"ct_2DAxisValues", 40, TitleItem(40), kChartDialogTitledWindow, true},
      {"ct_SaveChanges", -1, "", kChartDialogBoxWindow, true},
      {"ct_HLPublish", -1, TitleItem(25), kChartDialogTitledWindow, false},
  };
  // Guards the comparison below: were the title missing from the resources, an empty title would
  // match an empty one.
  ASSERT_FALSE(TitleItem(6).empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form) + " " + std::to_string(c.callerTitle));
    // The host's record is not cleared between cases, so each case looks at the difference.
    const size_t pushesBefore = CallCount(215);
    Step("bOK", true);
    ScriptedSteps steps(c.form, c.callerTitle);
    // Set before the form loads; finding 7 in the record afterwards shows that the variable
    // outlived the loading.
    steps.beforeLoad = [](ChartDialogRef dlg) { ChartSetDialogLong(dlg, "vBefore", 7); };
    EXPECT_TRUE(ChartRunOptionDialog(steps));
    ASSERT_NE(toolkit_->LastRecord(), nullptr);
    const auto& record = *toolkit_->LastRecord();
    EXPECT_EQ(record.form, c.form);
    EXPECT_EQ(record.title, c.title);
    EXPECT_EQ(record.windowType, c.windowType);
    EXPECT_EQ(record.longs.at("vBefore"), 7);
    EXPECT_EQ(CallCount(215) - pushesBefore, c.pushesContext ? 1u : 0u);
    EXPECT_TRUE(record.disposed);
  }
}

// Follows one value through the hooks: AfterLoad sets vList to 2, AfterStep stores 2 + 1 in
// vOther, and ReadBack gets 3. After a cancel ReadBack does not run, so `read` keeps its -1.
TEST_F(ChartDialogProtocolTest, HooksRunInsideTheDialogAndOnlyAnAcceptReadsBack) {
  struct Case {
    const char* name;
    bool cancelled;
  };
  for (const Case c : {Case{"accepted", false}, Case{"cancelled", true}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> seen;
    // The first step leaves the dialog open and so reaches AfterStep; the closing one does not,
    // which is why a single step is seen.
    Step("vList");
    Step(c.cancelled ? "bCancel" : "bOK", true, c.cancelled);
    ScriptedSteps steps("ct_Values");
    steps.afterLoad = [&](ChartDialogRef dlg) {
      seen.push_back("load depth " + std::to_string(toolkit_->LastRecord()->contextDepth));
      ChartSetDialogLong(dlg, "vList", 2);
    };
    steps.afterStep = [&](ChartDialogRef dlg, ConstStr255Param clicked) {
      seen.push_back("step " + PText(clicked) + " depth " +
                     std::to_string(toolkit_->LastRecord()->contextDepth));
      ChartSetDialogLong(dlg, "vOther", ChartGetDialogLong(dlg, "vList") + 1);
    };
    SInt32 read = -1;
    steps.readBack = [&](ChartDialogRef dlg) { read = ChartGetDialogLong(dlg, "vOther"); };
    EXPECT_EQ(ChartRunOptionDialog(steps), !c.cancelled);
    // Depth 1 in both hooks shows that they ran between Enter and Leave.
    EXPECT_EQ(seen, (std::vector<std::string>{"load depth 1", "step vList depth 1"}));
    EXPECT_EQ(read, c.cancelled ? -1 : 3);
    // Back at 0, so each Enter had its Leave, on a cancel as well.
    EXPECT_EQ(toolkit_->LastRecord()->contextDepth, 0);
  }
}

TEST_F(ChartDialogProtocolTest, TheEventRoutineTakesFourCodesAndRedrawsThePreview) {
  std::vector<std::string> events;
  auto step = NewStep("bOK", true);
  // Codes 7 and 1 are mixed in between the four accepted ones and must leave no trace in `events`.
  for (SInt16 code : {SInt16(4), SInt16(7), SInt16(13), SInt16(16), SInt16(1), SInt16(20)})
    step.events.push_back({code, "vObj" + std::to_string(code), EventRecord{}});
  toolkit_->AddStep(std::move(step));
  ScriptedSteps steps("ct_Test");
  steps.onEvent = [&](ChartDialogRef, ConstStr255Param object, SInt16 code) {
    events.push_back(PText(object) + ":" + std::to_string(code) + " depth " +
                     std::to_string(toolkit_->LastRecord()->contextDepth));
  };
  EXPECT_TRUE(ChartRunOptionDialog(steps));
  EXPECT_EQ(events, (std::vector<std::string>{"vObj4:4 depth 1", "vObj13:13 depth 1",
                                              "vObj16:16 depth 1", "vObj20:20 depth 1"}));
  // Four events get through, so four redraws are expected. They come although this dialog has no
  // preview hooks, since the event routine invalidates "us1" after each event it handles.
  size_t redraws = 0;
  for (const auto* call : host_->CallsOf(244))
    if (call->Name() == kChartPreviewObject) ++redraws;
  EXPECT_EQ(redraws, 4u);
  // A dialog without an event routine runs plain steps: no routine handed
  // to the host, so nothing comes back to a finished dialog's hooks.
  Step("bOK", true);
  ScriptedSteps plain("ct_Test");
  EXPECT_TRUE(ChartRunOptionDialog(plain));
  EXPECT_EQ(host_->CallsOf(203).back()->in.longAddresses[1], nullptr);
}

// Calls the preview routine directly while a step is running, because it finds its hooks through
// the slot that is filled for the length of the run.
TEST_F(ChartDialogProtocolTest, ThePreviewDrawsUpdatesKeepsThePenAndLeavesTheRest) {
  const ::Rect previewRect{10, 20, 60, 120};
  std::vector<std::string> seen;
  struct Sent {
    UInt16 what;
    UInt32 message;
  };
  std::vector<Sent> answers;
  auto step = NewStep("bOK", true);
  step.during = [&](hosttest::ScriptedFormToolkit::Record&) {
    // 18 is neither an update nor a mouse down and must come back as not handled.
    for (UInt16 what : {kChartAreaEventUpdate, kChartAreaEventMouseDown, UInt16(18)}) {
      HostAreaEvent event{};
      event.what = what;
      // Different values for v and h, so that swapped coordinates would show in the "click 30,40"
      // below.
      event.whereV = 30;
      event.whereH = 40;
      ::Rect r = previewRect;
      // A Pascal string: length byte 3, then the name. The escape ends at the "u", which is not a
      // hexadecimal digit.
      ChartPreviewAreaRoutine(nullptr, reinterpret_cast<const unsigned char*>("\x03us1"),
                              reinterpret_cast<intptr_t>(&r), &event);
      answers.push_back({what, event.message});
    }
  };
  toolkit_->AddStep(std::move(step));
  PenState before;
  GetPenState(&before);
  RGBColor foreBefore;
  GetForeColor(&foreBefore);
  ScriptedSteps steps("ct_Test");
  // Changes the pen size and the fore colour on purpose and does not restore them; the checks
  // after the run show that the routine did.
  steps.drawPreview = [&](const ::Rect& r) {
    seen.push_back("draw " + std::to_string(r.top) + "," + std::to_string(r.left) + "," +
                   std::to_string(r.bottom) + "," + std::to_string(r.right));
    PenSize(5, 5);
    const RGBColor red{0xFFFF, 0, 0};
    RGBForeColor(&red);
  };
  steps.previewClick = [&](const ::Rect&, Point where) {
    seen.push_back("click " + std::to_string(where.v) + "," + std::to_string(where.h));
  };
  EXPECT_TRUE(ChartRunOptionDialog(steps));
  EXPECT_EQ(seen, (std::vector<std::string>{"draw 10,20,60,120", "click 30,40"}));
  ASSERT_EQ(answers.size(), 3u);
  // The event starts zeroed, so an event the preview took leaves a message other than the
  // not-handled code.
  EXPECT_NE(answers[0].message, kChartAreaEventNotHandled);
  EXPECT_NE(answers[1].message, kChartAreaEventNotHandled);
  EXPECT_EQ(answers[2].message, kChartAreaEventNotHandled);
  PenState after;
  GetPenState(&after);
  EXPECT_EQ(after.pnSize.h, before.pnSize.h);
  RGBColor foreAfter;
  GetForeColor(&foreAfter);
  EXPECT_EQ(foreAfter.red, foreBefore.red);
  EXPECT_EQ(foreAfter.green, foreBefore.green);
  // The routine was given to "us1" before the form loaded.
  ASSERT_FALSE(host_->CallsOf(221).empty());
  EXPECT_EQ(host_->CallsOf(221).back()->Name(), kChartPreviewObject);
}

// Only passes without an answer that follow each other count: two and then an answer let the
// dialog be accepted, three end it.
TEST_F(ChartDialogProtocolTest, ADialogNobodyAnswersEndsCancelledAfterThreePasses) {
  std::vector<std::string> logged;
  // The sink refers to the local `logged`, so it must be removed before this test returns.
  platform::SetLogSink([&](platform::LogLevel, std::string_view m) { logged.emplace_back(m); });
  // Two passes without an answer, then an answer: the dialog goes on.
  Step("");
  Step("");
  Step("bOK", true);
  ScriptedSteps steps("ct_Test");
  bool read = false;
  steps.readBack = [&](ChartDialogRef) { read = true; };
  EXPECT_TRUE(ChartRunOptionDialog(steps));
  EXPECT_TRUE(read);
  EXPECT_TRUE(logged.empty());
  // Three in a row: cancelled, nothing read, the form named in the log.
  read = false;
  Step("");
  Step("");
  Step("");
  EXPECT_FALSE(ChartRunOptionDialog(steps));
  EXPECT_FALSE(read);
  // Removed ahead of the ASSERT, which could return early and leave a sink pointing at a dead
  // local.
  platform::SetLogSink(nullptr);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("ct_Test"), std::string::npos) << logged[0];
  // The dialog is disposed of on this way out too.
  EXPECT_TRUE(toolkit_->LastRecord()->disposed);
}

// The form was not given to the toolkit, so making the dialog fails: no hook after loading runs
// and no modal step is asked of the host.
TEST_F(ChartDialogProtocolTest, AMissingFormRunsNothing) {
  ScriptedSteps steps("ct_NoSuchForm");
  bool ran = false;
  steps.afterLoad = [&](ChartDialogRef) { ran = true; };
  steps.readBack = [&](ChartDialogRef) { ran = true; };
  EXPECT_FALSE(ChartRunOptionDialog(steps));
  EXPECT_FALSE(ran);
  EXPECT_EQ(CallCount(203), 0u);
}

TEST_F(ChartDialogProtocolTest, TheFormatPopupShowsTheStoredFormat) {
  struct Case {
    const char* stored;
    SInt32 item;
  };
  // The expected item is the list position plus one: "##0" is item 3 and shows as 4, "HH:MM AM/PM"
  // is item 29 and shows as 30. A text found nowhere in the list gives 1, the same as an empty
  // one.
  const Case cases[] = {
      {"", 1},         // none stored
      {"###,##0", 2},  // item 1 of the list
      {"##0", 4},
      {"Short", 20},        // a date format
      {"HH:MM AM/PM", 30},  // the last one
      {"short", 1},         // case counts
      {"#,##0.0 kg", 1},    // one's own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Str255 stored = {0};
    // Builds a Pascal string by hand; the cases must stay within 255 characters for the length
    // byte to hold.
    stored[0] = UInt8(std::strlen(c.stored));
    std::memcpy(stored + 1, c.stored, stored[0]);
    EXPECT_EQ(ChartFormatPopupItem(stored), c.item);
    const size_t appendsBefore = CallCount(229);
    Step("bOK", true);
    ScriptedSteps steps("ct_Test");
    // Filled after loading, where values the form's own loading would overwrite belong.
    steps.afterLoad = [&](ChartDialogRef dlg) {
      ChartFillFormatPopup(dlg, "vFmtPop", "vFmt", stored);
    };
    EXPECT_TRUE(ChartRunOptionDialog(steps));
    const auto& record = *toolkit_->LastRecord();
    EXPECT_EQ(record.longs.at("vFmtPop"), c.item);
    EXPECT_EQ(record.texts.at("vFmt"), c.stored);
    // The own-format entry and the 29 standard formats.
    EXPECT_EQ(CallCount(229) - appendsBefore, 30u);
    // Looks at the calls of all cases so far: each must name element 1000, the one that appends.
    for (const auto* call : host_->CallsOf(229)) EXPECT_EQ(call->in.longs[1], 1000);
  }
}

// Takes a format from the popup or the keyboard to the chart record. Popup item 20 is list item
// 19, "Short", and is stored with date code 1; item 24 is list item 23 with date code 5; item 27
// is list item 26 with time code 2. Typing "Short" gives the same date code as choosing it, so the
// text decides and not the popup.
TEST_F(ChartDialogProtocolTest, AChosenFormatFillsTheTextAndIsStoredWithItsCodes) {
  struct Case {
    SInt32 chosen;      // 0: typed, not chosen
    const char* typed;  // the text when nothing was chosen
    std::string text;
    UInt8 date;
    UInt8 time;
    bool handle;
  };
  const Case cases[] = {
      {20, "", "Short", 1, 0, true},     {24, "", "Month Day, Year", 5, 0, true},
      {27, "", "HH:MM", 0, 2, true},     {4, "", "##0", 0, 0, true},
      {1, "", "", 0, 0, false},          {0, "#,##0.0 kg", "#,##0.0 kg", 0, 0, true},
      {0, "Short", "Short", 1, 0, true},
  };
  // One chart serves all cases, so each format replaces the one before. The case choosing item 1
  // therefore also shows that an existing handle is disposed of.
  Handle object = Add(Chart(ChartDocRect{0, 0, 4000, 6000}));
  auto chart = reinterpret_cast<ChartRecordHandle>(ObjectData(object));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.chosen) + " " + c.typed);
    auto step = NewStep("bOK", true);
    // Stands in for the person: writes the popup's choice or the typed text into the form while
    // its step runs.
    step.during = [&](hosttest::ScriptedFormToolkit::Record& r) {
      if (c.chosen != 0)
        r.longs["vFmtPop"] = c.chosen;
      else
        r.texts["vFmt"] = c.typed;
    };
    toolkit_->AddStep(std::move(step));
    ScriptedSteps steps("ct_Test");
    // Starts from "##0" in each case, so the empty text expected for item 1 must come from the
    // choice and not from an untouched variable.
    steps.afterLoad = [](ChartDialogRef dlg) {
      ChartFillFormatPopup(dlg, "vFmtPop", "vFmt", reinterpret_cast<ConstStr255Param>("\x03##0"));
    };
    steps.readBack = [&](ChartDialogRef dlg) {
      // Skipped for typed texts, because the popup still shows the item of "##0" and would
      // overwrite them.
      if (c.chosen != 0) ChartFormatPopupChosen(dlg, "vFmtPop", "vFmt");
      ChartStoreFormatText(area(), dlg, "vFmt", chart, kValueLabelFormatTriple);
    };
    EXPECT_TRUE(ChartRunOptionDialog(steps));
    EXPECT_EQ(toolkit_->LastRecord()->texts["vFmt"], c.text);
    EXPECT_EQ(ChartGetByte(chart, kValueLabelFormatTriple.dateIndex), c.date);
    EXPECT_EQ(ChartGetByte(chart, kValueLabelFormatTriple.timeIndex), c.time);
    Handle stored = ChartGetHandleField(chart, kValueLabelFormatTriple.text);
    // An empty text leaves no handle at all rather than an empty one.
    EXPECT_EQ(stored != nullptr, c.handle);
    Str255 text = {0};
    ChartFormatHandleText(stored, text);
    EXPECT_EQ(PText(text), c.text);
  }
  // The last case leaves a format stored; an empty text disposes of its handle.
  SetDisplayFormat(area(), reinterpret_cast<ConstStr255Param>("\0"), chart,
                   kValueLabelFormatTriple);
}

// The first case ends on the entry with the box at 1: the box is cleared, so the flag is false and
// 50 is taken. The second ends on the box itself, which stays at 1, so the value keeps its -7. The
// third finds the box already off and takes 20.
TEST_F(ChartDialogProtocolTest, TypingIntoAnEntryClearsItsAutomaticBox) {
  struct Case {
    const char* ending;
    SInt32 box;  // what the person left in the box
    double entry;
    bool automatic;
    double value;
  };
  const Case cases[] = {
      {"vEdMin", 1, 50, false, 50},  // typed: the box goes off, the value taken
      {"vChMin", 1, 50, true, -7},   // the box ticked: the value kept
      {"vOther", 0, 20, false, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ending);
    // Leaves the dialog open, since AfterStep, where the box is cleared, does not run for a
    // closing step.
    auto step = NewStep(c.ending);
    step.during = [&](hosttest::ScriptedFormToolkit::Record& r) {
      r.longs["vChMin"] = c.box;
      r.reals["vEdMin"] = c.entry;
    };
    toolkit_->AddStep(std::move(step));
    Step("bOK", true);
    double value = -7;
    // Starts as the opposite of what is expected, so a flag that was not written fails the check.
    bool automatic = !c.automatic;
    ScriptedSteps steps("ct_Test");
    steps.afterStep = [](ChartDialogRef dlg, ConstStr255Param clicked) {
      (void)ChartAutoValueTyped(dlg, clicked, "vEdMin", "vChMin");
    };
    steps.readBack = [&](ChartDialogRef dlg) {
      ChartReadAutoValue(dlg, "vEdMin", "vChMin", &value, &automatic);
    };
    EXPECT_TRUE(ChartRunOptionDialog(steps));
    EXPECT_EQ(automatic, c.automatic);
    EXPECT_EQ(value, c.value);
  }
}

// Applies the change from ReadBack, so a cancel must leave the undo step, both flags and the
// record as they were.
TEST_F(ChartDialogProtocolTest, AnAcceptedChartChangeEndsTheUndoStepAndACancelKeepsIt) {
  Handle object = Add(Chart(ChartDocRect{0, 0, 4000, 6000}));
  // The cancelled run has to come first: both runs share one chart, and the accepted one leaves 5
  // in the selection where the cancel expects 0.
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled" : "accepted");
    // Begun anew for each run, so that there is an undo step to lose or to keep.
    BeginUndo(area(), kChartUndoAttributes);
    area()->modified = 0;
    area()->dirty = 0;
    ClearChanged();
    Step(cancel ? "bCancel" : "bOK", true, cancel);
    ScriptedSteps steps("ct_Test");
    SInt32 written = 0;
    steps.readBack = [&](ChartDialogRef) {
      ChartApplyDialogToObject(area(), object, [&](ChartRecordHandle chart) {
        // 0x80 is the lock bit of a handle's state; it must be set inside `write` and clear again
        // after the run.
        EXPECT_NE(HGetState(reinterpret_cast<Handle>(chart)) & 0x80, 0) << "locked";
        ChartSet32(chart, chartrec::kSelection, 5);
        ++written;
      });
    };
    EXPECT_EQ(ChartRunOptionDialog(steps), !cancel);
    EXPECT_EQ(written, cancel ? 0 : 1);
    // Kind 0 means that no undo step is held any more.
    EXPECT_EQ(area()->undo.kind, cancel ? kChartUndoAttributes : 0);
    EXPECT_EQ(area()->modified, cancel ? 0 : 1);
    EXPECT_EQ(area()->dirty, cancel ? 0 : 1);
    auto chart = reinterpret_cast<ChartRecordHandle>(ObjectData(object));
    EXPECT_EQ(ChartGet32(chart, chartrec::kSelection), cancel ? 0 : 5);
    EXPECT_EQ(HGetState(reinterpret_cast<Handle>(chart)) & 0x80, 0) << "unlocked again";
  }
}

// The answer follows from the name of the object that ended the dialog, not merely from
// acceptance: "vMessage" closes it as accepted and still gives no answer, the same as three passes
// nobody answered.
TEST_F(ChartDialogProtocolTest, TheSaveQuestionAnswersByTheButtonThatClosedIt) {
  struct Case {
    const char* name;
    std::vector<hosttest::ScriptedFormToolkit::Step> steps;
    bool cancelAllowed;
    SInt16 answer;
  };
  const Case cases[] = {
      {"save", {NewStep("vOk", true)}, true, kChartSaveChangesSave},
      {"cancel", {NewStep("vCancel", true, true)}, true, kChartSaveChangesCancel},
      {"discard", {NewStep("vDiscard", true)}, true, kChartSaveChangesDiscard},
      {"discard, no cancel", {NewStep("vDiscard", true)}, false, kChartSaveChangesDiscard},
      {"another object", {NewStep("vMessage", true)}, true, kChartSaveChangesNone},
      {"nobody answers", {NewStep(""), NewStep(""), NewStep("")}, true, kChartSaveChangesNone},
  };
  const char name[] = "Sales chart";
  // docName is a Pascal string, so the length byte is set apart from the characters.
  area()->docName[0] = UInt8(std::strlen(name));
  std::memcpy(area()->docName + 1, name, area()->docName[0]);
  Str255 question = {0};
  GetIndString(question, 14512, 12);
  // With an empty question the prefix check below would prove next to nothing.
  ASSERT_GT(question[0], 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t enablesBefore = CallCount(251);
    for (const auto& step : c.steps) toolkit_->AddStep(step);
    EXPECT_EQ(ChartSaveChangesDialog(area(), c.cancelAllowed), c.answer);
    const auto& record = *toolkit_->LastRecord();
    EXPECT_EQ(record.form, "ct_SaveChanges");
    EXPECT_EQ(record.title, "");
    EXPECT_EQ(record.windowType, kChartDialogBoxWindow);
    const std::string message = record.texts.at("vMessage");
    // rfind from position 0 finds the text at the very start or not at all, which makes this a
    // test for the prefix.
    EXPECT_EQ(message.rfind(PText(question) + " ", 0), 0u) << message;
    EXPECT_NE(message.find(std::string(name)), std::string::npos) << message;
    EXPECT_EQ(message.back(), '?');
    const auto enables = host_->CallsOf(251);
    // When a cancel is allowed the button is left alone, with no enabling call; otherwise exactly
    // one call names "vCancel" and passes 0 to disable it.
    if (c.cancelAllowed) {
      EXPECT_EQ(enables.size(), enablesBefore);
    } else {
      ASSERT_EQ(enables.size(), enablesBefore + 1);
      EXPECT_EQ(enables.back()->Name(), "vCancel");
      EXPECT_EQ(enables.back()->in.byte8, 0);
    }
  }
  // Without its form there is no answer, and nothing ran.
  toolkit_ = std::make_unique<hosttest::ScriptedFormToolkit>(*host_);
  // The new toolkit was given no forms, so the dialog cannot be made.
  EXPECT_EQ(ChartSaveChangesDialog(area(), true), kChartSaveChangesNone);
}

}  // namespace
}  // namespace chart::test
