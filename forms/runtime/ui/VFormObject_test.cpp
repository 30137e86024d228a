// The run-time form object over real records and a form context shown in a
// window: the record slot it lives in, visibility, outer bounds, moves,
// deferred redraws through the window's pending update region, the change
// rule of its setters and the refresh of a static text's references.
#include "forms/runtime/ui/VFormObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/index/relations/TextReferences.h"
#include "forms/runtime/FormLayoutServices.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "platform/Memory.h"
#include "platform/draw/Regions.h"
#include "shell/ui/WindowUpdates.h"

namespace forms {
namespace {
using platform::RegionRects;
using shell::DiscardAllWindowUpdateRecords;
using shell::GetWindowUpdateRegion;

// Counts what the base hands to its subclasses.
class ProbeObject : public VFormObject {
 public:
  using VFormObject::VFormObject;
  // Replaces the base version without calling it. The second argument is dropped, so a test sees
  // how often the object was told and with which state, in order.
  void HiddenChanged(bool hidden, const language::commands::VFormObjectRef*) override {
    hiddenChanges.push_back(hidden);
  }
  // Keeps the rectangle before and after each move as a pair, so a test can check that exactly one
  // move came and what it carried.
  void MoveResize(const Rect& from, const Rect& to) override { moves.push_back({from, to}); }
  std::vector<bool> hiddenChanges;
  std::vector<std::pair<Rect, Rect>> moves;
};

// Gives the sides in the order top, left, bottom, right. Comparing texts lets a failed check print
// all four numbers.
std::string RectText(const Rect& r) {
  return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) +
         "," + std::to_string(r.right);
}

// What the test resolver answers for every reference.
std::string gResolved;
// Ignores the reference it is asked about and reports success, so a test steers the result through
// gResolved alone.
bool ResolveForTest(const std::string&, SInt16, const RecordBuffer*, void*, std::string* text) {
  *text = gResolved;
  return true;
}

class FormObjectTest : public views::test::ViewsTest {
 protected:
  // The handle count is taken after the base fixture is up and before the context and window
  // exist. Handles of the base fixture are thus left out of the leak check, while those of the
  // form are in it.
  void SetUp() override {
    ViewsTest::SetUp();
    handlesBefore = platform::sim::LiveHandleCount();
    context = new VFormContext(nullptr, false);
    // Page 1 is the shown page and also the default page of Object(), so a test has to name
    // another page to get an object that is not shown.
    context->currentPage = 1;
    auto* window = new VFormWindow(nullptr, VWindow::kDocument, false, false, false);
    // The window stands away from the origin, so a rectangle in screen coordinates would not match
    // the window-local ones the tests expect.
    window->MoveTo(40, 60, false);
    window->ResizeTo(400, 300, false);
    window->SetVisible(true);
    context->SetFormWindow(window);
  }
  // Objects go first, while the records that hold their ids and the context they point to still
  // exist. The resolver and the drawer table are global, so they are reset here or they would
  // carry over into the next test. Both leak checks come before the base teardown, matching the
  // point in SetUp where the handles were counted.
  void TearDown() override {
    for (VFormObject* o : objects) delete o;
    for (Handle r : records) DisposeObjectRecord(r);
    delete context;
    DiscardAllWindowUpdateRecords();
    SetTextReferenceResolver(nullptr);
    FormLayoutServices() = FormLayoutServicesTable{};
    EXPECT_EQ(platform::sim::LiveHandleCount(), handlesBefore) << "a handle leaked";
    EXPECT_EQ(LiveFormSlotCount(), 0) << "an id outlived its object or record";
    ViewsTest::TearDown();
  }

  WindowRef Window() { return context->window->GetWindowRef(); }

  // A record of the kind, at the rectangle, owned by the test.
  Handle Record(Handle (*make)(), Rect r) {
    // The maker is a plain function pointer, so case tables can hold the New...Record functions as
    // well as lambdas without captures. The record is listed for disposal in TearDown, and a test
    // must not dispose it itself.
    Handle h = make();
    FormObjectRecord::SetRect(h, r);
    records.push_back(h);
    return h;
  }
  // TearDown deletes what is listed here, so a test that deletes its object itself has to create
  // it with new instead. Several objects may be made over one record, and each is deleted.
  ProbeObject* Object(Handle record, SInt32 page = 1) {
    auto* o = new ProbeObject(context, record, page);
    objects.push_back(o);
    return o;
  }
  // Stores just the bytes, with no length byte or terminator, because Text() reads the length from
  // the handle size. The handle passes to the record and is not disposed by the test. The tests
  // set the text before they make the object over the record.
  void SetText(Handle record, const std::string& text) {
    Handle h = NewHandle(Size(text.size()));
    std::memcpy(*h, text.data(), text.size());
    TextObjectRecord::text::Set(record, h);
  }
  static std::string Text(Handle h) {
    return h ? std::string(*h, size_t(GetHandleSize(h))) : std::string("<none>");
  }
  // The window's pending update area, window-local; empty for none.
  std::vector<Rect> Pending() {
    // A window with nothing pending may have no region at all. That case becomes an empty list, so
    // tests can ask for empty() or size() without a null check.
    RgnHandle r = GetWindowUpdateRegion(Window());
    return r ? RegionRects(r) : std::vector<Rect>{};
  }

  Size handlesBefore = 0;
  VFormContext* context = nullptr;
  std::vector<VFormObject*> objects;
  std::vector<Handle> records;
};

TEST_F(FormObjectTest, LivesInItsRecordSlotUntilDestroyed) {
  Handle r = Record(NewRectObjectRecord, {10, 10, 20, 20});
  // Made with new rather than Object(), because the test deletes it below and TearDown would
  // delete it a second time.
  auto* o = new ProbeObject(context, r, 1);
  EXPECT_EQ(VFormObject::OfRecord(r), o);
  EXPECT_EQ(o->GetContext(), context);
  EXPECT_EQ(o->GetPageNumber(), 1);
  delete o;
  // The record keeps only an id, not a pointer. After the delete the id is still nonzero but its
  // lookup finds nothing, so a record that outlives its object cannot lead to freed memory through
  // OfRecord.
  EXPECT_NE(FormObjectRecord::runtimeObject::Id(r), 0) << "the id stays in the record";
  EXPECT_EQ(VFormObject::OfRecord(r), nullptr) << "a dead id reads as none";
}

TEST_F(FormObjectTest, SetHiddenChangesOnlyWhatItMust) {
  struct Case {
    const char* name;
    bool startHidden, hide, noRedraw;
    bool marked;
    std::vector<bool> told;
  };
  // A call that asks for the present state does nothing. A real change without redraw updates the
  // flag but neither marks the object nor tells the subclass. Only a real change with redraw does
  // both, and the subclass gets the new state once.
  const Case cases[] = {
      {"hiding a hidden object", true, true, false, false, {}},
      {"showing a shown object", false, false, false, false, {}},
      {"hiding without redraw", false, true, true, false, {}},
      {"hiding", false, true, false, true, {true}},
      {"showing", true, false, false, true, {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handle r = Record(NewRectObjectRecord, {10, 10, 20, 20});
    // Bit 0x01 stands for the flags that SetHidden must not touch. It is set in each case and
    // checked again after the call.
    FormObjectRecord::flags::Set(r,
                                 UInt8(0x01 | (c.startHidden ? FormObjectRecord::kHiddenFlag : 0)));
    ProbeObject* o = Object(r);
    o->SetHidden(c.hide, c.noRedraw, nullptr);
    EXPECT_EQ(o->IsHidden(), c.hide);
    EXPECT_EQ(FormObjectRecord::flags::Get(r) & 0x01, 0x01) << "the other flag bits stay";
    EXPECT_EQ(o->NeedsRedraw(), c.marked);
    EXPECT_EQ(o->hiddenChanges, c.told);
  }
}

TEST_F(FormObjectTest, OuterBoundsThickenLinesAndWidenByTheBorderStyle) {
  struct Case {
    const char* name;
    Handle (*make)();
    Rect rect;
    SInt16 penWidth, penHeight;
    UInt8 lineDirection;
    // Selects the border style. The cases show the points added on every side: style 1 adds 2,
    // style 3 adds 3, style 5 adds 4, while 8 and -1 add none.
    SInt32 lookNumber;
    Rect outer;
  };
  // A flat line grows by its pen, and a pen of 0 counts as 1: top 10 with pen 3 ends at 13, with
  // pen 0 at 11. Drawn upwards it grows the other way, so bottom 11 with pen 3 starts at 8.
  // Vertical lines do the same sideways with the pen width: 11 - 4 = 7. The border comes on top of
  // the thickened line: {10, 10, 13, 50} with style 1 becomes {8, 8, 15, 52}.
  const Case cases[] = {
      {"horizontal line, pen 3",
       NewLineObjectRecord,
       {10, 10, 10, 50},
       1,
       3,
       0,
       0,
       {10, 10, 13, 50}},
      {"horizontal line, pen 0",
       NewLineObjectRecord,
       {10, 10, 10, 50},
       1,
       0,
       0,
       0,
       {10, 10, 11, 50}},
      {"horizontal line drawn upwards",
       NewLineObjectRecord,
       {10, 10, 11, 50},
       1,
       3,
       1,
       0,
       {8, 10, 11, 50}},
      {"vertical line, pen 2", NewLineObjectRecord, {10, 10, 60, 10}, 2, 1, 0, 0, {10, 10, 60, 12}},
      {"vertical line drawn upwards",
       NewLineObjectRecord,
       {10, 10, 60, 11},
       4,
       1,
       1,
       0,
       {10, 7, 60, 11}},
      {"diagonal line keeps its rectangle",
       NewLineObjectRecord,
       {10, 10, 60, 40},
       5,
       5,
       0,
       0,
       {10, 10, 60, 40}},
      {"line with border style 1",
       NewLineObjectRecord,
       {10, 10, 10, 50},
       1,
       3,
       0,
       1,
       {8, 8, 15, 52}},
      {"rectangle, border style 5",
       NewRectObjectRecord,
       {20, 20, 40, 40},
       1,
       1,
       0,
       5,
       {16, 16, 44, 44}},
      {"rectangle, border style 8",
       NewRectObjectRecord,
       {20, 20, 40, 40},
       1,
       1,
       0,
       8,
       {20, 20, 40, 40}},
      {"rectangle, border style 3",
       NewRectObjectRecord,
       {20, 20, 40, 40},
       1,
       1,
       0,
       3,
       {17, 17, 43, 43}},
      {"rectangle, border style -1",
       NewRectObjectRecord,
       {20, 20, 40, 40},
       1,
       1,
       0,
       -1,
       {20, 20, 40, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handle r = Record(c.make, c.rect);
    ShapeObjectRecord::penWidth::Set(r, c.penWidth);
    ShapeObjectRecord::penHeight::Set(r, c.penHeight);
    ShapeObjectRecord::lineDirection::Set(r, c.lineDirection);
    ShapeObjectRecord::lookNumber::Set(r, c.lookNumber);
    EXPECT_EQ(RectText(Object(r)->GetOuterBounds(false)), RectText(c.outer));
  }
}

// Style 5 widens the text by 4 points a side, from 20 to 16 and from 80 to 84.
TEST_F(FormObjectTest, TextsAndGroupBoxesTakeTheirBorderFromTheirOwnKind) {
  Handle text = Record(NewTextObjectRecord, {20, 20, 40, 80});
  TextObjectRecord::lookNumber::Set(text, 5);
  EXPECT_EQ(RectText(Object(text)->GetOuterBounds(false)), RectText({16, 16, 44, 84}));
  Handle box = Record(NewTextObjectRecord, {20, 20, 40, 80});
  // A group box uses the text record with another kind number. It holds the same look number 5 as
  // the text above, so only the kind can explain the different bounds.
  FormObjectRecord::kind::Set(box, kGroupBoxObject);
  TextObjectRecord::lookNumber::Set(box, 5);
  EXPECT_EQ(RectText(Object(box)->GetOuterBounds(false)), RectText({20, 20, 40, 80}))
      << "a group box has no border style";
}

TEST_F(FormObjectTest, AListBoxTakesItsBorderAndDragSettingsFromItsOwnRecord) {
  Handle list = Record(NewListBoxObjectRecord, {20, 20, 40, 80});
  ListBoxObjectRecord::lookNumber::Set(list, 5);
  EXPECT_EQ(RectText(Object(list)->GetOuterBounds(false)), RectText({16, 16, 44, 84}));
  int settings = 0;
  ListBoxObjectRecord::dragProperties::Set(list, &settings);
  // This makes a second object over the same record; the settings are found through the record,
  // not through the first object.
  EXPECT_EQ(Object(list)->GetDragSettings(), &settings);
  // The address of a local variable was registered as a slot object. It has to be forgotten before
  // the variable goes out of scope, and the slot count in TearDown would otherwise not be 0.
  ForgetFormSlotObject(&settings);
}

// The scroll offset is subtracted from the record's rectangle: vertically 20 - 5 = 15,
// horizontally 20 - 2 = 18. The size stays the same.
TEST_F(FormObjectTest, OuterBoundsFollowTheFormScroll) {
  Handle r = Record(NewRectObjectRecord, {20, 20, 40, 40});
  context->scrollV = 5;
  context->scrollH = 2;
  EXPECT_EQ(RectText(Object(r)->GetOuterBounds(false)), RectText({15, 18, 35, 38}));
}

TEST_F(FormObjectTest, SetRectMovesOnlyForANewRectangle) {
  Handle r = Record(NewRectObjectRecord, {20, 20, 40, 40});
  ProbeObject* o = Object(r);
  o->AttachInWindow(0);
  // Read after the attach, so the checks below count only what SetRect adds.
  const SInt32 stamp = context->sizeStamp;

  // Redraw is asked for, yet an equal rectangle returns false before anything happens: no stamp,
  // no move, no pending area.
  EXPECT_FALSE(o->SetRect({20, 20, 40, 40}, true));
  EXPECT_EQ(context->sizeStamp, stamp);
  EXPECT_TRUE(o->moves.empty());
  EXPECT_TRUE(Pending().empty()) << "an unchanged rectangle redraws nothing";

  // A new rectangle returns true, raises the stamp by one, stores itself in the record and reaches
  // MoveResize once with the old and new place.
  EXPECT_TRUE(o->SetRect({50, 60, 70, 90}, true));
  EXPECT_EQ(context->sizeStamp, stamp + 1);
  EXPECT_EQ(RectText(o->GetRecordRect()), RectText({50, 60, 70, 90}));
  ASSERT_EQ(o->moves.size(), 1u);
  EXPECT_EQ(RectText(o->moves[0].first), RectText({20, 20, 40, 40}));
  EXPECT_EQ(RectText(o->moves[0].second), RectText({50, 60, 70, 90}));
  RgnHandle pending = GetWindowUpdateRegion(Window());
  // Stops here on a null region, since the RectInRgn calls below need a real one. They ask whether
  // the rectangle touches the region, not whether it is fully covered.
  ASSERT_NE(pending, nullptr);
  const Rect oldPlace = {20, 20, 40, 40}, newPlace = {50, 60, 70, 90};
  EXPECT_TRUE(RectInRgn(&oldPlace, pending)) << "the old place is redrawn";
  EXPECT_TRUE(RectInRgn(&newPlace, pending)) << "the new place is drawn";
}

TEST_F(FormObjectTest, InvalidateAddsTheOuterBoundsOfAnObjectOnAShownPage) {
  struct Case {
    const char* name;
    SInt32 page;
    bool hidden, force;
    bool invalidates;
  };
  // Force overrides only the hidden state. An object of another page stays out of the update area
  // even when forced, and page 0 counts as shown whatever the current page is.
  const Case cases[] = {
      {"page 1 shown", 1, false, false, true},
      {"page 0 is on every page", 0, false, false, true},
      {"page 2 while page 1 shows", 2, false, false, false},
      {"page 2 while page 1 shows, forced", 2, false, true, false},
      {"hidden", 1, true, false, false},
      {"hidden, forced", 1, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one window, so the area left by the case before has to go first.
    DiscardAllWindowUpdateRecords();
    Handle r = Record(NewRectObjectRecord, {20, 20, 40, 40});
    ShapeObjectRecord::lookNumber::Set(r, 1);
    if (c.hidden) FormObjectRecord::flags::Set(r, FormObjectRecord::kHiddenFlag);
    Object(r, c.page)->Invalidate(c.force);
    const std::vector<Rect> pending = Pending();
    if (c.invalidates) {
      ASSERT_EQ(pending.size(), 1u);
      // Border style 1 adds 2 points a side: 20 - 2 = 18 and 40 + 2 = 42.
      EXPECT_EQ(RectText(pending[0]), RectText({18, 18, 42, 42})) << "with the border's frame";
    } else {
      EXPECT_TRUE(pending.empty());
    }
  }
}

TEST_F(FormObjectTest, SettersMarkOnlyForAChange) {
  struct Case {
    const char* name;
    Handle (*make)();
    bool hidden;
    void (*set)(VFormObject*);
    bool marked;
  };
  // Has no captures, so it converts to the plain function pointer that the table holds.
  const auto newGroupBox = [] {
    Handle h = NewTextObjectRecord();
    FormObjectRecord::kind::Set(h, kGroupBoxObject);
    return h;
  };
  // The setters do not share one rule. Colours and fonts mark only when a stored value differs,
  // and the middle colour argument 7 alone is no change. Justification marks even when the value
  // stays 2. A hidden object is not marked by new colours, and a font means nothing to a
  // rectangle.
  const Case cases[] = {
      {"the same colours", NewTextObjectRecord, false,
       [](VFormObject* o) { o->SetColors(0x112233, 7, 0x445566); }, false},
      {"a new fore colour", NewTextObjectRecord, false,
       [](VFormObject* o) { o->SetColors(0x112234, 7, 0x445566); }, true},
      {"a new back colour of a rectangle", NewRectObjectRecord, false,
       [](VFormObject* o) { o->SetColors(0x112233, 7, 0); }, true},
      {"new colours of a hidden text", NewTextObjectRecord, true,
       [](VFormObject* o) { o->SetColors(1, 7, 2); }, false},
      {"the same justification", NewTextObjectRecord, false,
       [](VFormObject* o) { o->SetAlignment(2); }, true},
      {"the same justification of a group box", newGroupBox, false,
       [](VFormObject* o) { o->SetAlignment(2); }, true},
      {"the same font", NewTextObjectRecord, false, [](VFormObject* o) { o->SetFont(4); }, false},
      {"a new font size", NewTextObjectRecord, false, [](VFormObject* o) { o->SetFontSize(18); },
       true},
      {"a new font style", NewTextObjectRecord, false, [](VFormObject* o) { o->SetFontStyle(1); },
       true},
      {"a font for a rectangle", NewRectObjectRecord, false, [](VFormObject* o) { o->SetFont(9); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handle r = Record(c.make, {10, 10, 30, 30});
    // Shapes and texts keep their colours in different record layouts, so the accessor has to fit
    // the kind. The group box takes the second branch because it is a text record underneath.
    // These start values are what the "same" cases repeat.
    if (FormObjectRecord::kind::Get(r) == kRectObject) {
      ShapeObjectRecord::foreColor::Set(r, 0x112233);
      ShapeObjectRecord::backColor::Set(r, 0x445566);
    } else {
      TextObjectRecord::foreColor::Set(r, 0x112233);
      TextObjectRecord::backColor::Set(r, 0x445566);
      TextObjectRecord::justification::Set(r, 2);
      TextObjectRecord::fontNumber::Set(r, 4);
      TextObjectRecord::fontSize::Set(r, 12);
    }
    if (c.hidden) FormObjectRecord::flags::Set(r, FormObjectRecord::kHiddenFlag);
    VFormObject* o = Object(r);
    c.set(o);
    EXPECT_EQ(o->NeedsRedraw(), c.marked);
  }
}

TEST_F(FormObjectTest, SettersStoreWhatTheKindHolds) {
  Handle text = Record(NewTextObjectRecord, {10, 10, 30, 30});
  VFormObject* t = Object(text);
  // The negative back colour must come back unchanged: it is stored as given and not cut down to a
  // packed colour.
  t->SetColors(0x010203, 0, -2);
  t->SetAlignment(3);
  t->SetFontSize(14);
  EXPECT_EQ(TextObjectRecord::foreColor::Get(text), 0x010203);
  EXPECT_EQ(TextObjectRecord::backColor::Get(text), -2);
  EXPECT_EQ(t->GetAlignment(), 3);
  EXPECT_EQ(TextObjectRecord::fontSize::Get(text), 14);

  Handle box = Record(NewTextObjectRecord, {10, 10, 30, 30});
  FormObjectRecord::kind::Set(box, kGroupBoxObject);
  VFormObject* b = Object(box);
  // Storing and answering differ for a group box: the record holds 3 while GetAlignment gives 0.
  // Code that needs the stored value has to read the record.
  b->SetAlignment(3);
  EXPECT_EQ(TextObjectRecord::justification::Get(box), 3) << "a group box stores it";
  EXPECT_EQ(b->GetAlignment(), 0) << "and answers 0";

  Handle line = Record(NewLineObjectRecord, {10, 10, 10, 30});
  Object(line)->SetColors(0x0A0B0C, 0, 0x0D0E0F);
  EXPECT_EQ(ShapeObjectRecord::foreColor::Get(line), 0x0A0B0C);
  EXPECT_EQ(ShapeObjectRecord::backColor::Get(line), 0x0D0E0F);
}

TEST_F(FormObjectTest, AStaticTextShowsItsResolvedReferenceAfterTheIdleRefresh) {
  SetTextReferenceResolver(ResolveForTest);
  gResolved = "42";
  Handle r = Record(NewTextObjectRecord, {10, 10, 30, 80});
  SetText(r, "Total <[T]n>");
  ProbeObject* o = Object(r);
  // The typed text with its reference is kept apart from the text in the record. The record's own
  // text stays empty until the first refresh fills it with the resolved version.
  EXPECT_EQ(Text(o->GetOriginalText()), "Total <[T]n>");
  EXPECT_EQ(Text(TextObjectRecord::text::GetHandle(r)), "") << "filled at the first refresh";

  // The part from "<" to ">" is replaced by the resolver's answer, so "Total <[T]n>" becomes
  // "Total 42".
  o->UpdateIfNeeded();
  EXPECT_EQ(Text(TextObjectRecord::text::GetHandle(r)), "Total 42");
  ASSERT_EQ(Pending().size(), 1u) << "the new text is drawn";
  EXPECT_EQ(RectText(Pending()[0]), RectText({10, 10, 30, 80}));

  DiscardAllWindowUpdateRecords();
  // Keeps the handle itself, not its bytes. Finding the same handle afterwards shows that an equal
  // result does not replace the text.
  Handle shown = TextObjectRecord::text::GetHandle(r);
  o->UpdateIfNeeded();
  EXPECT_EQ(TextObjectRecord::text::GetHandle(r), shown) << "the same bytes keep the text";
  EXPECT_TRUE(Pending().empty()) << "the same bytes redraw nothing";

  // Only the resolver's answer changes and nothing marks the object. The refresh has to notice by
  // resolving again and comparing.
  gResolved = "43";
  o->UpdateIfNeeded();
  EXPECT_EQ(Text(TextObjectRecord::text::GetHandle(r)), "Total 43");
  EXPECT_EQ(Pending().size(), 1u);
}

TEST_F(FormObjectTest, TextsWithoutAReferenceStayAsTyped) {
  Handle plain = Record(NewTextObjectRecord, {10, 10, 30, 80});
  // Has both brackets but in the wrong order, so it holds no reference. No original text is kept,
  // and the refresh leaves the very same handle in place.
  SetText(plain, "a > b < c");
  Handle shown = TextObjectRecord::text::GetHandle(plain);
  VFormObject* o = Object(plain);
  EXPECT_EQ(o->GetOriginalText(), nullptr);
  o->UpdateIfNeeded();
  EXPECT_EQ(TextObjectRecord::text::GetHandle(plain), shown);
  EXPECT_TRUE(Pending().empty());

  Handle rect = Record(NewRectObjectRecord, {10, 10, 30, 80});
  // A rectangle has no content to resolve, so even a refresh called with true reports no change.
  EXPECT_FALSE(Object(rect)->RefreshContent(true));
}

TEST_F(FormObjectTest, TheIdleRefreshRedrawsAMarkedObjectOnce) {
  Handle r = Record(NewRectObjectRecord, {10, 10, 30, 30});
  VFormObject* o = Object(r);
  // The mark alone adds nothing to the pending area; UpdateIfNeeded turns it into an invalidation
  // and clears it. That is why the second call finds nothing to do.
  o->MarkDirty(false);
  o->UpdateIfNeeded();
  EXPECT_FALSE(o->NeedsRedraw());
  EXPECT_EQ(Pending().size(), 1u);
  DiscardAllWindowUpdateRecords();
  o->UpdateIfNeeded();
  EXPECT_TRUE(Pending().empty()) << "nothing marked, nothing drawn";

  Handle other = Record(NewRectObjectRecord, {10, 10, 30, 30});
  // Page 2 is not shown. Clearing the mark here would lose the redraw, as nothing was added to the
  // window's area.
  VFormObject* off = Object(other, 2);
  off->MarkDirty(false);
  off->UpdateIfNeeded();
  EXPECT_TRUE(off->NeedsRedraw()) << "an object of a page not shown keeps its mark";
  EXPECT_TRUE(Pending().empty());
}

TEST_F(FormObjectTest, HitTestingSkipsHiddenObjects) {
  Handle r = Record(NewRectObjectRecord, {10, 10, 30, 30});
  VFormObject* o = Object(r);
  // A point is given as vertical, then horizontal. {35, 15} therefore lies below the bottom edge
  // at 30, not to the right of the object.
  EXPECT_TRUE(o->HitTestIfVisible({15, 15}, -1));
  EXPECT_FALSE(o->HitTestIfVisible({35, 15}, -1));
  o->SetHidden(true, true, nullptr);
  EXPECT_FALSE(o->HitTestIfVisible({15, 15}, -1));
}

TEST_F(FormObjectTest, OpaqueKindsAndBandFiltersOutsideListForms) {
  struct Case {
    const char* name;
    Handle (*make)();
    UInt8 filledOrOpaque;
    bool opaque;
  };
  // The flag makes a rectangle or a text opaque. A line stays not opaque even with it set, and a
  // field is opaque without any flag.
  const Case cases[] = {
      {"filled rectangle", NewRectObjectRecord, 1, true},
      {"empty rectangle", NewRectObjectRecord, 0, false},
      {"opaque text", NewTextObjectRecord, 1, true},
      {"transparent text", NewTextObjectRecord, 0, false},
      {"line", NewLineObjectRecord, 1, false},
      {"field", NewFieldObjectRecord, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handle r = Record(c.make, {10, 10, 30, 30});
    // Fields get no flag, since neither the text nor the shape accessor fits their record.
    if (FormObjectRecord::kind::Get(r) == kTextObject)
      TextObjectRecord::opaque::Set(r, c.filledOrOpaque);
    else if (FormObjectRecord::kind::Get(r) != kFieldObject)
      ShapeObjectRecord::filled::Set(r, c.filledOrOpaque);
    VFormObject* o = Object(r);
    EXPECT_EQ(o->IsOpaqueKind(), c.opaque);
    // With all bits set every object matches. Bit 0x2 alone matches none of these, so the next two
    // filters show what the added bit does: 0x10 lets all of them in, 0x80 only the opaque kinds.
    EXPECT_TRUE(o->MatchesBandFilter(0xFFFFFFFFu));
    EXPECT_FALSE(o->MatchesBandFilter(0x2)) << "no detail band outside a list form";
    EXPECT_TRUE(o->MatchesBandFilter(0x12));
    EXPECT_EQ(o->MatchesBandFilter(0x82), c.opaque);
  }
}

TEST_F(FormObjectTest, CoverRegionsByKind) {
  struct Case {
    const char* name;
    Handle (*make)();
    Rect rect;
    void (*setUp)(Handle);
    std::vector<Rect> covered;  // the coverage after, starting from none
  };
  // The unfilled rectangle covers only its frame. With 2-point strips the top runs from 10 to 12
  // and the bottom from 28 to 30, and the sides fill the rows between, 12 to 28. Kinds that do not
  // fill their rectangle, such as the oval and the diagonal line, add nothing.
  const Case cases[] = {
      {"empty rectangle, look 4, pen 1: 2-point strips",
       NewRectObjectRecord,
       {10, 10, 30, 40},
       [](Handle r) {
         ShapeObjectRecord::lookNumber::Set(r, 4);
         ShapeObjectRecord::penWidth::Set(r, 1);
         ShapeObjectRecord::penHeight::Set(r, 1);
       },
       {{10, 10, 12, 40}, {12, 10, 28, 12}, {12, 38, 28, 40}, {28, 10, 30, 40}}},
      {"filled rectangle",
       NewRectObjectRecord,
       {10, 10, 30, 40},
       [](Handle r) { ShapeObjectRecord::filled::Set(r, 1); },
       {{10, 10, 30, 40}}},
      {"diagonal line", NewLineObjectRecord, {10, 10, 30, 40}, [](Handle) {}, {}},
      {"horizontal line, pen 3",
       NewLineObjectRecord,
       {10, 10, 10, 40},
       [](Handle r) { ShapeObjectRecord::penHeight::Set(r, 3); },
       {{10, 10, 13, 40}}},
      {"transparent text",
       NewTextObjectRecord,
       {10, 10, 30, 40},
       [](Handle r) { TextObjectRecord::opaque::Set(r, 0); },
       {}},
      {"oval", NewOvalObjectRecord, {10, 10, 30, 40}, [](Handle) {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handle r = Record(c.make, c.rect);
    c.setUp(r);
    RgnHandle object = NewRgn();
    RgnHandle coverage = NewRgn();
    // For the horizontal line this rectangle has no height and gives an empty region. Its expected
    // cover down to 13 must come from the pen, not from this region.
    RectRgn(object, &c.rect);
    Object(r)->AddToCoverRegion(object, coverage);
    // The order counts as well: the rectangles are compared in the sequence RegionRects returns
    // them.
    std::vector<std::string> got, want;
    for (const Rect& x : RegionRects(coverage)) got.push_back(RectText(x));
    for (const Rect& x : c.covered) want.push_back(RectText(x));
    EXPECT_EQ(got, want);
    // Regions are handles, so one left over would fail the leak check in TearDown.
    DisposeRgn(object);
    DisposeRgn(coverage);
  }
}

TEST_F(FormObjectTest, FieldsOutsideAListBandUncoverTheirRectangle) {
  Handle r = Record(NewFieldObjectRecord, {10, 10, 30, 40});
  RgnHandle object = NewRgn();
  RgnHandle coverage = NewRgn();
  const Rect all = {0, 0, 100, 100};
  // Starts from a fully covered area, because a field takes cover away and an empty start would
  // hide that. Afterwards no part of its rectangle may be left, while the rest stays covered.
  RectRgn(coverage, &all);
  const Rect own = {10, 10, 30, 40};
  RectRgn(object, &own);
  Object(r)->AddToCoverRegion(object, coverage);
  EXPECT_FALSE(RectInRgn(&own, coverage));
  const Rect elsewhere = {50, 50, 60, 60};
  EXPECT_TRUE(RectInRgn(&elsewhere, coverage));
  DisposeRgn(object);
  DisposeRgn(coverage);
}

// Each drawer notes the kind and the record's text (or "-").
std::vector<std::string> gDrawn;
// Copies the text at the moment of drawing, so the note shows whether references were resolved
// before the drawer ran. A text record gives a note such as "5:n=7", other kinds just their
// number.
void NoteDrawn(Handle record) {
  std::string note = std::to_string(FormObjectRecord::kind::Get(record));
  const UInt8 kind = FormObjectRecord::kind::Get(record);
  if (kind == kTextObject || kind == kGroupBoxObject) {
    Handle text = TextObjectRecord::text::GetHandle(record);
    note += ":" + (text ? std::string(*text, size_t(GetHandleSize(text))) : std::string("-"));
  }
  gDrawn.push_back(note);
}

TEST_F(FormObjectTest, PassiveKindsDrawThroughTheLayoutDrawers) {
  FormLayoutServicesTable& layout = FormLayoutServices();
  // Every entry is the same function, so the notes tell which records were drawn and in what
  // order, but not which entry of the table was used.
  layout = FormLayoutServicesTable{NoteDrawn, NoteDrawn, NoteDrawn, NoteDrawn, NoteDrawn,
                                   NoteDrawn, NoteDrawn, NoteDrawn, NoteDrawn};
  SetTextReferenceResolver(ResolveForTest);
  gResolved = "7";
  gDrawn.clear();
  const auto groupBox = [] {
    Handle h = NewTextObjectRecord();
    FormObjectRecord::kind::Set(h, kGroupBoxObject);
    return h;
  };
  const auto libraryPicture = [] {
    Handle h = NewPictureObjectRecord();
    FormObjectRecord::kind::Set(h, kLibraryPictureObject);
    return h;
  };
  Handle (*const makers[])() = {
      NewRectObjectRecord,     NewRoundRectObjectRecord, NewOvalObjectRecord,
      NewLineObjectRecord,     NewPictureObjectRecord,   libraryPicture,
      NewGroupObjectRecord,    NewMatrixObjectRecord,    NewFieldObjectRecord,
      NewVariableObjectRecord, NewSubformObjectRecord};
  // Of these eleven kinds eight leave a note. Field, variable and subform are missing from the
  // expected list, which goes from "19" straight to the text.
  for (auto make : makers) Object(Record(make, {10, 10, 30, 30}))->Draw(nullptr, false);
  Handle text = Record(NewTextObjectRecord, {10, 10, 30, 30});
  SetText(text, "n=<x>");
  // The text goes through Redraw and the group box through Draw. Both must resolve "<x>" to 7
  // first, without an UpdateIfNeeded before.
  Object(text)->Redraw(nullptr);
  Handle box = Record(groupBox, {10, 10, 30, 30});
  SetText(box, "<x> items");
  Object(box)->Draw(nullptr, true);
  EXPECT_EQ(gDrawn, (std::vector<std::string>{"2", "3", "4", "6", "10", "21", "18", "19", "5:n=7",
                                              "20:7 items"}))
      << "fields, variables and subforms draw nothing here; texts resolve first";

  // Empties the table again; a missing drawer must be skipped rather than called.
  layout = FormLayoutServicesTable{};
  gDrawn.clear();
  Object(Record(NewRectObjectRecord, {10, 10, 30, 30}))->Draw(nullptr, false);
  EXPECT_TRUE(gDrawn.empty()) << "without drawers a passive object draws nothing";
}

TEST_F(FormObjectTest, EntryInfoIsMadeOnlyWhenAskedAndOnlyForFieldsAndVariables) {
  struct Case {
    const char* name;
    Handle (*make)();
    bool hasEntryInfo;
  };
  const Case cases[] = {
      {"field", NewFieldObjectRecord, true},
      {"variable", NewVariableObjectRecord, true},
      {"static text", NewTextObjectRecord, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handle r = Record(c.make, {10, 10, 30, 30});
    VFormObject* o = Object(r);
    // Asking with false never creates: even a field answers null at first. After a call with true
    // the same handle comes back, and the test does not dispose it. For a static text both answers
    // stay null.
    EXPECT_EQ(o->GetEntryInfo(false), nullptr);
    Handle made = o->GetEntryInfo(true);
    EXPECT_EQ(made != nullptr, c.hasEntryInfo);
    EXPECT_EQ(o->GetEntryInfo(false), made) << "kept in the record";
  }
}

TEST_F(FormObjectTest, PackedColoursGoToThePortAndLookColoursLeaveIt) {
  // Made and disposed here: the fixture's worlds outlive the handle count.
  const Rect bounds{0, 0, 20, 20};
  GWorldPtr world = nullptr;
  // Stops the test before the port is switched, so a failure here leaves nothing to restore.
  ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
  CGrafPtr savedPort;
  GDHandle savedDevice;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);
  const RGBColor black = {0, 0, 0}, white = {0xFFFF, 0xFFFF, 0xFFFF};
  // Gives the port known colours, so that "left alone" can be told from "set".
  RGBForeColor(&black);
  RGBBackColor(&white);

  Handle r = Record(NewRectObjectRecord, {10, 10, 30, 30});
  VFormObject* o = Object(r);
  // One automatic colour (-1) is enough to leave both alone: the back colour stays white although
  // a packed value was passed for it.
  o->SetDrawingColors(-1, 0x102030, nullptr);
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  EXPECT_EQ(fore.red, 0) << "an automatic colour is the look's choice";
  EXPECT_EQ(back.red, 0xFFFF);

  ShapeObjectRecord::foreColor::Set(r, 0x12AB34);
  ShapeObjectRecord::backColor::Set(r, 0xFF0080);
  // Takes the colours from the record. Each byte of 0xRRGGBB fills both halves of a 16-bit
  // component: 0x12AB34 gives red 0x1212, green 0xABAB and blue 0x3434.
  o->ApplyColors(false);
  GetForeColor(&fore);
  GetBackColor(&back);
  EXPECT_EQ(fore.red, 0x1212);
  EXPECT_EQ(fore.green, 0xABAB);
  EXPECT_EQ(fore.blue, 0x3434);
  EXPECT_EQ(back.red, 0xFFFF);
  EXPECT_EQ(back.green, 0x0000);
  EXPECT_EQ(back.blue, 0x8080);
  // The old port comes back before the world is disposed, so the current port never points to a
  // disposed one.
  SetGWorld(savedPort, savedDevice);
  DisposeGWorld(world);
}

TEST_F(FormObjectTest, ObjectsThatDoNotDrawThemselvesCutNothingOutOfTheForm) {
  Handle r = Record(NewFieldObjectRecord, {10, 10, 30, 30});
  RgnHandle excluded = NewRgn();
  Object(r)->AddToExcludedRegion(excluded);
  // The region starts empty and must still be empty, so a plain field adds nothing of its 20 by 20
  // rectangle.
  EXPECT_TRUE(EmptyRgn(excluded));
  DisposeRgn(excluded);
}

}  // namespace
}  // namespace forms
