/*
 * Checks a form context from three sides: forms built by hand in memory, forms read from a scratch
 * resource file, and forms painted into an offscreen world or a window. The hand-built path keeps
 * one order: the run-time objects are made for the records, the form is attached to the context,
 * and then a page is chosen, which chains that page's list behind page 0's. Behaviour is observed
 * through subclasses of the context or object and through makers, drawers and hooks put into
 * global tables, so each fixture resets the tables it fills. The fixtures also compare live slots,
 * and the first two live handles, with their starting state, which makes ownership part of what
 * most tests prove.
 */
#include "forms/runtime/ui/VFormContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/structure/DatabaseParameters.h"
#include "engine/structure/TableStructure.h"
#include "forms/runtime/CompactFormBytesForTests.h"
#include "forms/runtime/FormLayoutServices.h"
#include "forms/runtime/FormLookServices.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/StyleSheets.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "language/core/MethodResources.h"
#include "language/core/TableFormRefs.h"
#include "language/core/VQ7Variables.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/GoldenImages.h"
#include "shell/ApplicationTestFiles.h"
#include "shell/TaskUser.h"
#include "shell/ui/EventRouting.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace forms {
namespace {

using test::BuildForm;
using test::NameOf;
using test::Obj;
using test::SetName;

// The tests share one heap context, or build their own on the stack. A stack context is destroyed
// when its test body ends, before TearDown counts handles and slots, so a form attached to either
// kind must be gone by then.
class FormContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFormsRuntime();
    ResetFormObjectFactory();
    // Taken after both resets, so that handles the resets free or create do not show up as a
    // difference at the end.
    handlesBefore = platform::sim::LiveHandleCount();
  }
  void TearDown() override {
    // The context goes before the counts because it owns its form records, and the run-time
    // objects live as long as those records. Counting first would report the whole form as leaked.
    delete context;
    context = nullptr;
    platform::sim::ResetMemoryHooks();
    ResetFormObjectFactory();
    EXPECT_EQ(platform::sim::LiveHandleCount(), handlesBefore) << "a handle leaked";
    EXPECT_EQ(LiveFormSlotCount(), 0) << "an id of a disposed record or object is still live";
  }
  // A context without a table showing the hand-built form at `page`.
  VFormContext* Show(const std::vector<std::vector<Obj>>& pages, SInt32 page = 1) {
    // An existing context is reused and its form pointer is simply overwritten below. A test that
    // shows a second form must therefore delete the context and null the pointer first, as the
    // iterator and sorting tests do, or the first form would be lost.
    if (context == nullptr) context = new VFormContext(nullptr, false);
    Handle form = BuildForm(pages);
    // The form is passed in because the context does not hold it yet. Attaching it next hands over
    // ownership, and choosing the page comes last since it works on the attached form.
    context->BuildFormObjects(form);
    context->form = form;
    context->SetCurrentPage(page);
    return context;
  }
  std::vector<std::string> PageNames() {
    std::vector<std::string> out;
    // The list starts with page 0's records and runs on into the current page's, so a shared
    // object is named before the page's own.
    for (Handle r = context->pageObjects; r; r = FormObjectRecord::next::GetHandle(r))
      out.push_back(NameOf(r));
    return out;
  }
  VFormContext* context = nullptr;
  SInt32 handlesBefore = 0;
};

// Page 2 is empty and gives no step, so the expected page numbers go 0, 1, 1, 3. With page 3
// shown, the shared record links straight to p3; a walk that only followed the links would miss
// page 1.
TEST_F(FormContextTest, IteratorVisitsEveryPageOnceWithAnEmptyPage) {
  // The current page links page 0's last record to its own list; the walk
  // must still give each record once, page by page.
  for (SInt32 shown : {1, 3}) {
    SCOPED_TRACE(shown);
    delete context;
    context = nullptr;
    Show({{{"shared"}}, {{"p1a"}, {"p1b"}}, {}, {{"p3"}}}, shown);
    std::vector<std::string> names;
    std::vector<SInt32> pages;
    for (VFormObjectIterator it(context); it.Current(); it.Next()) {
      names.push_back(NameOf(it.Current()));
      pages.push_back(it.Page());
      // Four records are expected. The limit turns a walk that circles through the page links into
      // a failure instead of a hang, and it must be an ASSERT to leave the loop.
      ASSERT_LT(names.size(), 10u) << "the walk does not end";
    }
    EXPECT_EQ(names, (std::vector<std::string>{"shared", "p1a", "p1b", "p3"}));
    EXPECT_EQ(pages, (std::vector<SInt32>{0, 1, 1, 3}));
  }
  // A context with no form gives an iterator that is already finished, so callers need no check of
  // their own before walking.
  VFormContext empty(nullptr, false);
  EXPECT_EQ(VFormObjectIterator(&empty).Current(), nullptr);
}

TEST_F(FormContextTest, EveryRecordGetsOneObjectOfItsPage) {
  Show({{{"shared"}}, {{"a"}, {"b"}}, {{"c"}}});
  // The links are checked both ways, from record to object and back. The object's page must be the
  // one its record is stored on: the shared object answers 0 although page 1 is the page shown.
  for (VFormObjectIterator it(context); it.Current(); it.Next()) {
    VFormObject* object = VFormObject::OfRecord(it.Current());
    ASSERT_NE(object, nullptr) << NameOf(it.Current());
    EXPECT_EQ(object->GetObjectRecord(), it.Current());
    EXPECT_EQ(object->GetPageNumber(), it.Page());
    EXPECT_EQ(object->GetContext(), context);
  }
}

// The maker of each class records which class it was asked for.
std::vector<FormObjectClass>* gMade = nullptr;
// The class is a template argument because a maker is not told which table slot it was called
// through; one instantiation per class makes the function itself carry the answer. gMade is
// dereferenced unchecked, so it must point to a list whenever such a maker can run.
template <FormObjectClass kClass>
VFormObject* RecordingMaker(VFormContext* c, Handle record, SInt32 page) {
  gMade->push_back(kClass);
  return new VFormObject(c, record, page);
}

template <size_t... I>
void RegisterRecordingMakers(std::index_sequence<I...>) {
  ((FormObjectFactory().makers[I] = &RecordingMaker<FormObjectClass(I)>), ...);
}

// Several display kinds may share a class, such as 10 and 11 for plug-in areas or 18 and 20 for
// bevel buttons, while variables of kinds 0, 21 and 28 come out as plain controls. The records are
// pushed in the order of the cases and built in that order, so made[i] belongs to cases[i].
TEST_F(FormContextTest, FactoryChoosesTheClassByKindAndDisplayKind) {
  struct Case {
    UInt8 kind;
    UInt8 displayKind;
    FormObjectClass expected;
  };
  const Case cases[] = {
      {kFieldObject, 0, FormObjectClass::kControl},
      {kVariableObject, 10, FormObjectClass::kPlugin},
      {kVariableObject, 11, FormObjectClass::kPlugin},
      {kVariableObject, 6, FormObjectClass::kArray},
      {kVariableObject, 17, FormObjectClass::kPictureMenu},
      {kVariableObject, 18, FormObjectClass::kBevelButton},
      {kVariableObject, 20, FormObjectClass::kBevelButton},
      {kVariableObject, 23, FormObjectClass::kList},
      {kVariableObject, 25, FormObjectClass::kComboBox},
      {kVariableObject, 27, FormObjectClass::kPictureButton},
      {kVariableObject, 0, FormObjectClass::kControl},
      {kVariableObject, 28, FormObjectClass::kControl},
      {kVariableObject, 21, FormObjectClass::kControl},
      {kSubformObject, 0, FormObjectClass::kSubform},
      {kListBoxObject, 0, FormObjectClass::kGrid},
      {kRectObject, 0, FormObjectClass::kPlain},
      {kTextObject, 0, FormObjectClass::kPlain},
      {kLineObject, 0, FormObjectClass::kPlain},
  };
  std::vector<Obj> page;
  std::vector<FormObjectClass> expected;
  for (const Case& c : cases) {
    page.push_back(Obj{"o", 0, 0, 10, 10, c.kind, c.displayKind});
    expected.push_back(c.expected);
  }
  std::vector<FormObjectClass> made;
  gMade = &made;
  // The makers are looked up while the objects are built, so they have to be in place before Show.
  RegisterRecordingMakers(std::make_index_sequence<size_t(FormObjectClass::kCount)>());
  // Page 0 stays empty on purpose: a shared record would add an entry in front and shift every
  // index.
  Show({{}, page});
  // The list is local to this test while the makers stay registered until the next factory reset,
  // so the pointer must not outlive the build.
  gMade = nullptr;
  // Fatal, because the loop below uses one index for both vectors.
  ASSERT_EQ(made.size(), expected.size());
  for (size_t i = 0; i < made.size(); ++i)
    EXPECT_EQ(FormObjectClassName(made[i]), std::string(FormObjectClassName(expected[i]))) << i;
}

// SetUp has just reset the factory and nothing is registered here, so a field and a list, which
// would otherwise get classes of their own, fall back to the base object. Comparing typeid demands
// exactly that class; a dynamic_cast would also accept a derived one.
TEST_F(FormContextTest, ClassesWithoutAMakerStandAsPlainObjects) {
  Show({{}, {{"field", 0, 0, 10, 10, kFieldObject}, {"list", 0, 0, 10, 10, kVariableObject, 23}}});
  for (Handle r = context->pageObjects; r; r = FormObjectRecord::next::GetHandle(r)) {
    VFormObject* object = VFormObject::OfRecord(r);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(typeid(*object), typeid(VFormObject));
  }
}

// First a normal build counts its allocation requests, then the build is repeated once per request
// with that single request failing. Wherever the failure falls, exactly one of the four records
// must end up without an object and the other three must be complete.
TEST_F(FormContextTest, FailedAllocationSkipsTheRecordAndGoesOn) {
  const std::vector<std::vector<Obj>> pages = {{{"s"}}, {{"a"}, {"b"}, {"c"}}};
  // Count the requests of a build that succeeds, then fail each in turn.
  SInt64 requests = 0;
  {
    Handle probe = BuildForm(pages);
    VFormContext c(nullptr, false);
    const SInt64 before = platform::sim::AllocationRequests();
    c.BuildFormObjects(probe);
    requests = platform::sim::AllocationRequests() - before;
    // Attaching the form lets the context's destructor dispose of the probe's records and objects
    // at the end of the block.
    c.form = probe;
  }
  // Four records need at least one request each. A lower count would mean the loop below does not
  // exercise every record.
  ASSERT_GE(requests, 4);
  for (SInt32 n = 1; n <= SInt32(requests); ++n) {
    SCOPED_TRACE(n);
    // Built before the failure is armed, so that the countdown covers only the requests of
    // BuildFormObjects.
    Handle form = BuildForm(pages);
    VFormContext c(nullptr, false);
    platform::sim::ResetMemoryHooks();
    platform::sim::FailAllocationAfter(n);
    c.BuildFormObjects(form);
    // Disarmed before the walk and the clean-up, so a request made there cannot fail by accident.
    platform::sim::ResetMemoryHooks();
    c.form = form;
    SInt32 without = 0, with = 0;
    for (VFormObjectIterator it(form); it.Current(); it.Next()) {
      VFormObject* object = VFormObject::OfRecord(it.Current());
      if (object == nullptr) {
        ++without;
        // A skipped record must hold id 0 and not the id of an object that was given up, since a
        // stale id could later name something else.
        EXPECT_EQ(FormObjectRecord::runtimeObject::Id(it.Current()), 0);
      } else {
        ++with;
        EXPECT_EQ(object->GetObjectRecord(), it.Current());
      }
    }
    EXPECT_EQ(without, 1) << "one failed allocation skips one record";
    EXPECT_EQ(with, 3);
  }
}

// Header is settled first, then detail, break and footer, each against the one before. For {30,
// 20, 10, 5}, header stays 20, detail 10 becomes 21, break 5 rises to 21 and footer 30 already
// fits. In the last case detail equals header at 5 and is kept; only a detail marker below the
// header moves to one past it.
TEST_F(FormContextTest, ClampBoundsOrdersTheMarkers) {
  struct Case {
    SInt16 in[4];  // footer, header, detail, break
    SInt16 out[4];
  };
  const Case cases[] = {
      {{30, 20, 10, 5}, {30, 20, 21, 21}},
      {{-9, -3, -5, -9}, {1, 0, 1, 1}},
      {{40, 10, 20, 30}, {40, 10, 20, 30}},
      {{0, 5, 5, 5}, {5, 5, 5, 5}},
  };
  VFormContext c(nullptr, false);
  for (const Case& k : cases) {
    // ClampBounds changes its argument in place, so it gets a copy and the failure message can
    // still print the input.
    SInt16 m[4] = {k.in[0], k.in[1], k.in[2], k.in[3]};
    c.ClampBounds(m);
    EXPECT_EQ(std::vector<SInt16>(m, m + 4), std::vector<SInt16>(k.out, k.out + 4))
        << k.in[0] << "," << k.in[1] << "," << k.in[2] << "," << k.in[3];
  }
}

// Counts the scrolls that reach the objects and the window.
class CountingContext : public VFormContext {
 public:
  CountingContext() : VFormContext(nullptr, false) {}
  // SetScrollH and SetScrollV reach this only when the position really changes, so the count shows
  // whether a call had any effect and the deltas show the signed distance moved.
  void Scrolled(SInt32 dx, SInt32 dy, bool redrawNow) override {
    ++scrolls;
    lastDx = dx;
    lastDy = dy;
    // The base still runs, so the counted scroll does its normal work on the objects and the
    // window.
    VFormContext::Scrolled(dx, dy, redrawNow);
  }
  int scrolls = 0;
  SInt32 lastDx = 0, lastDy = 0;
};

// The value is clamped first and compared with the current position afterwards. From 50, asking
// for 500 gives 200 and a delta of 150. From 200, asking for 201 also clamps to 200, which is
// where it already stands, so no scroll is reported.
TEST_F(FormContextTest, SetScrollClampsAndTheSameValueDoesNothing) {
  struct Case {
    SInt32 start;
    SInt32 asked;
    SInt32 expected;
    int scrolls;
  };
  // Area 100 high over 300 of content: at most 200.
  const Case cases[] = {
      {50, -5, 0, 1}, {50, 500, 200, 1},  {50, 50, 50, 0},
      {0, -5, 0, 0},  {200, 201, 200, 0}, {50, 120, 120, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.asked);
    CountingContext c;
    c.areaWidth = 100;
    c.areaHeight = 100;
    c.scrollHeight = 300;
    c.scrollWidth = 300;
    c.scrollV = k.start;
    c.scrollH = k.start;
    EXPECT_EQ(c.GetMaxScrollV(), 200);
    c.SetScrollV(k.asked, true, false);
    EXPECT_EQ(c.scrollV, k.expected);
    EXPECT_EQ(c.scrolls, k.scrolls);
    if (k.scrolls) {
      EXPECT_EQ(c.lastDy, k.expected - k.start);
    }
    // Cleared so that the horizontal half, run with the same numbers, counts only its own scroll.
    c.scrolls = 0;
    c.SetScrollH(k.asked, true, false);
    EXPECT_EQ(c.scrollH, k.expected);
    EXPECT_EQ(c.scrolls, k.scrolls);
    if (k.scrolls) {
      EXPECT_EQ(c.lastDx, k.expected - k.start);
    }
  }
  // The difference is 60 - 100 = -40, which has to come out as 0; a negative maximum would break
  // the clamp to 0..max.
  CountingContext small;
  small.areaHeight = 100;
  small.scrollHeight = 60;
  EXPECT_EQ(small.GetMaxScrollV(), 0) << "content smaller than the area never scrolls";
}

// Form pixels 50 to 150 are visible in both directions. A top of 45 is 5 above, so the position
// goes to 50 - 5 - 10 = 35; a bottom of 160 is 10 below, so it goes to 50 + 10 + 10 = 70. The
// rectangle with its left at 60 and right at 260 stays put, because moving right would push its
// visible left edge out.
TEST_F(FormContextTest, ScrollToShowMovesByTheOverlapAndTenPixels) {
  struct Case {
    const char* what;
    Rect rect;  // form coordinates; the area is 100 by 100 scrolled to 50, 50
    SInt32 scrollH, scrollV;
  };
  const Case cases[] = {
      {"5 pixels above", {45, 60, 55, 70}, 50, 35},
      {"10 pixels below", {140, 60, 160, 70}, 50, 70},
      {"inside", {60, 60, 70, 70}, 50, 50},
      {"10 pixels left", {60, 40, 70, 45}, 30, 50},
      {"10 pixels right", {60, 140, 70, 160}, 70, 50},
      {"wider than the area, its left inside", {60, 60, 70, 260}, 50, 50},
      {"taller than the area, covering it", {40, 60, 250, 70}, 50, 50},
      {"above and left", {45, 45, 55, 55}, 35, 35},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CountingContext c;
    c.areaWidth = 100;
    c.areaHeight = 100;
    // Content of 400 allows positions up to 300, so the clamp never hides an error in the expected
    // values, which lie between 30 and 70.
    c.scrollWidth = 400;
    c.scrollHeight = 400;
    c.scrollH = 50;
    c.scrollV = 50;
    c.ScrollToShow(k.rect, -1);
    EXPECT_EQ(c.scrollH, k.scrollH);
    EXPECT_EQ(c.scrollV, k.scrollV);
  }
}

// Tops of 10 and 11 count as one row, so the object at left 20 comes before the one at 50; tops of
// 10 and 12 are two rows and the upper one stays first. In the last case top 20 and bottom 10 are
// taken in their proper order, which puts the object on the same row as its neighbour. Read as
// stored, it would have sorted below.
TEST_F(FormContextTest, SortPageObjectsPutsRowsInReadingOrder) {
  struct Case {
    const char* what;
    std::vector<Obj> page;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"same top, left first",
       {{"right", 10, 50, 20, 60}, {"left", 10, 20, 20, 30}},
       {"left", "right"}},
      {"one pixel lower is the same row",
       {{"right", 10, 50, 20, 60}, {"left", 11, 20, 21, 30}},
       {"left", "right"}},
      {"two pixels lower is the next row",
       {{"upper", 10, 50, 20, 60}, {"lower", 12, 20, 22, 30}},
       {"upper", "lower"}},
      {"entirely above",
       {{"below", 100, 10, 120, 20}, {"above", 10, 200, 20, 210}},
       {"above", "below"}},
      {"rows of two",
       {{"c", 50, 0, 60, 10}, {"b", 10, 60, 20, 70}, {"a", 10, 0, 20, 10}, {"d", 50, 60, 60, 70}},
       {"a", "b", "c", "d"}},
      {"edges stored the other way round",
       {{"right", 10, 50, 20, 60}, {"left", 20, 30, 10, 20}},
       {"left", "right"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    delete context;
    context = nullptr;
    // The shared object lies below and to the right of all the others, so it would end up last if
    // page 0 took part in the sort.
    Show({{{"shared", 500, 500, 510, 510}}, k.page});
    context->SortPageObjects();
    std::vector<std::string> expected = {"shared"};
    expected.insert(expected.end(), k.expected.begin(), k.expected.end());
    EXPECT_EQ(PageNames(), expected) << "page 0 stays first and the page follows in order";
    // The form's own first and last links for the page must follow the new order too, since
    // iterators and later page changes start from them and not from the context's list.
    EXPECT_EQ(NameOf(FormRecord::PageFirst(context->form, 1)), k.expected.front());
    EXPECT_EQ(NameOf(FormRecord::PageLast(context->form, 1)), k.expected.back());
    // Relinking must neither drop a record nor visit one twice: the walk has to give the page's
    // records plus the shared one.
    SInt32 walked = 0;
    for (VFormObjectIterator it(context); it.Current(); it.Next()) ++walked;
    EXPECT_EQ(walked, SInt32(k.page.size() + 1));
  }
}

Obj Button(const std::string& name, UInt8 displayKind = 1) {
  return Obj{name, 0, 0, 10, 10, kVariableObject, displayKind};
}

// Modifiers must match exactly, so an added shift defeats the shortcut, but caps lock is left out
// of the comparison and letter case is folded. With the default button asked for, the key no
// longer matters: even command-s, which matches "save", answers "ok". The plain rectangle is there
// because it has no shortcut fields and must be passed over.
TEST_F(FormContextTest, FindShortcutObjectMatchesCharacterAndModifiers) {
  Show({{}, {{"rect"}, Button("plain"), Button("save"), Button("ok", 28), Button("f5")}});
  auto record = [&](const std::string& name) {
    for (Handle r = context->pageObjects; r; r = FormObjectRecord::next::GetHandle(r))
      if (NameOf(r) == name) return r;
    return Handle(nullptr);
  };
  VariableObjectRecord::shortcutChar::Set(record("save"), 's');
  VariableObjectRecord::shortcutModifiers::Set(record("save"), cmdKey);
  // Function keys all report character 16 on this platform, so such a shortcut also stores the key
  // code, and 0x60 must not answer to 0x61.
  VariableObjectRecord::shortcutChar::Set(record("f5"), 16);
  VariableObjectRecord::shortcutKeyCode::Set(record("f5"), 0x60);
  struct Case {
    const char* what;
    UInt16 type;
    UInt8 ch;
    UInt8 keyCode;
    UInt16 modifiers;
    bool withDefault;
    const char* expected;  // null: none
  };
  const Case cases[] = {
      {"character and command", keyDown, 's', 1, cmdKey, false, "save"},
      {"upper case folds", keyDown, 'S', 1, cmdKey, false, "save"},
      {"auto-key", autoKey, 's', 1, cmdKey, false, "save"},
      {"shift held as well", keyDown, 's', 1, cmdKey | shiftKey, false, nullptr},
      {"without command", keyDown, 's', 1, 0, false, nullptr},
      {"caps lock is not a modifier here", keyDown, 's', 1, cmdKey | alphaLock, false, "save"},
      {"another character", keyDown, 'x', 1, cmdKey, false, nullptr},
      {"a key up", keyUp, 's', 1, cmdKey, false, nullptr},
      {"a click", mouseDown, 's', 1, cmdKey, false, nullptr},
      {"function key of its code", keyDown, 16, 0x60, 0, false, "f5"},
      {"function key of another code", keyDown, 16, 0x61, 0, false, nullptr},
      {"no shortcut never matches character 0", keyDown, 0, 0, 0, false, nullptr},
      {"default button with any key", keyDown, 'q', 1, 0, true, "ok"},
      {"default button wins over a match", keyDown, 's', 1, cmdKey, true, "ok"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EventRecord e;
    e.what = k.type;
    // A key event carries the character in the low byte of the message and the key code in the
    // byte above; character 16 with code 0x60 gives 0x6010.
    e.message = UInt32(k.ch) | (UInt32(k.keyCode) << 8);
    e.modifiers = k.modifiers;
    VFormObject* found = context->FindShortcutObject(e, k.withDefault);
    // The message in the first branch reads through `found`, which is fine because a failed
    // expectation is the only case that evaluates it, and then `found` is not null.
    if (k.expected == nullptr)
      EXPECT_EQ(found, nullptr) << NameOf(found->GetObjectRecord());
    else
      EXPECT_EQ(found, VFormObject::OfRecord(record(k.expected)));
  }
}

// The shared record and the page's own form one list here: shared, a, b. A null start means "from
// outside", so next gives the first record and previous the last, with or without wrapping.
TEST_F(FormContextTest, PageRecordsWrapAtTheEnds) {
  Show({{{"shared", 0, 0, 50, 50}}, {{"a", 10, 10, 30, 30}, {"b", 20, 20, 40, 40}}});
  Handle shared = context->pageObjects;
  Handle a = FormObjectRecord::next::GetHandle(shared);
  Handle b = FormObjectRecord::next::GetHandle(a);
  EXPECT_EQ(context->NextRecordInPage(nullptr, false), shared);
  EXPECT_EQ(context->NextRecordInPage(b, false), nullptr);
  EXPECT_EQ(context->NextRecordInPage(b, true), shared);
  EXPECT_EQ(context->PreviousRecordInPage(nullptr, false), b);
  EXPECT_EQ(context->PreviousRecordInPage(shared, false), nullptr);
  EXPECT_EQ(context->PreviousRecordInPage(shared, true), b);
  EXPECT_EQ(context->PreviousRecordInPage(b, true), a);
}

// A form point maps by adding the area's origin and taking off the scroll: top 30 + 7 - 20 = 17
// and left 40 + 5 - 10 = 35. The sums are made in more than 16 bits and then pinned.
TEST_F(FormContextTest, FormBoundsAndMappingFollowAreaAndScroll) {
  VFormContext c(nullptr, false);
  Rect bounds;
  c.GetFormBounds(&bounds, true);
  EXPECT_EQ(bounds.right, 32767) << "an area never sized is the whole plane";
  c.areaLeft = 5;
  c.areaTop = 7;
  c.areaWidth = 100;
  c.areaHeight = 80;
  c.GetFormBounds(&bounds, false);
  EXPECT_EQ((std::vector<SInt16>{bounds.top, bounds.left, bounds.bottom, bounds.right}),
            (std::vector<SInt16>{7, 5, 87, 105}));
  c.scrollH = 10;
  c.scrollV = 20;
  Rect mapped;
  c.MapFormRect(&mapped, Rect{30, 40, 50, 60}, -1);
  EXPECT_EQ((std::vector<SInt16>{mapped.top, mapped.left, mapped.bottom, mapped.right}),
            (std::vector<SInt16>{17, 35, 37, 55}));
  // The bottom comes to 32000 + 7 + 40000 = 72007, which would wrap to 6471 in a 16-bit coordinate
  // and put the object back on screen. The left comes to -71995 and is pinned at the other end.
  c.scrollH = 40000;
  c.scrollV = -40000;
  c.MapFormRect(&mapped, Rect{32000, -32000, 32000, 0}, -1);
  EXPECT_EQ(mapped.bottom, 32767) << "clamped, never wrapped";
  EXPECT_EQ(mapped.left, -32768);
}

TEST_F(FormContextTest, VariableTablesByScope) {
  VQ7Variables* locals = new VQ7Variables();
  VQ7Variables* process = new VQ7Variables();
  // These tables are process-wide globals shared with other tests, so they are put back before the
  // ones made here are released.
  VQ7Variables* savedLocals = LocalVariableTable();
  VQ7Variables* savedProcess = ProcessVariableTable();
  SetLocalVariableTable(locals);
  SetProcessVariableTable(process);
  CreateInterprocessVariables();
  // Built after the tables are installed, so the result is the same whether they are taken at
  // construction or at the time of the call.
  VFormContext c(nullptr, false);
  struct Case {
    SInt16 scope;
    VQ7Variables* expected;
  };
  const Case cases[] = {
      {0, locals}, {1, process}, {2, InterprocessVariableTable()}, {3, nullptr}, {-1, nullptr}};
  for (const Case& k : cases) EXPECT_EQ(c.GetVariableTable(k.scope), k.expected) << k.scope;
  EXPECT_NE(InterprocessVariableTable(), nullptr);
  ReleaseInterprocessVariables();
  SetLocalVariableTable(savedLocals);
  SetProcessVariableTable(savedProcess);
  locals->Release();
  process->Release();
}

// Counts its idle refreshes; the first one refreshes its form again, which
// must not nest.
class RefreshingObject : public VFormObject {
 public:
  using VFormObject::VFormObject;
  // Each refresh calls back into the refresh of the whole form. Unless UpdateObjects notices that
  // it is already running, the two would call each other without end; with the guard, the inner
  // call returns and every object still counts exactly one.
  void UpdateIfNeeded() override {
    ++refreshes;
    GetContext()->UpdateObjects();
  }
  int refreshes = 0;
};

VFormObject* MakeRefreshing(VFormContext* c, Handle record, SInt32 page) {
  return new RefreshingObject(c, record, page);
}

// Height and width come from different pages: page 1 reaches down to 300 and page 2 across to 250,
// and each gains the margin of 1, giving 301 and 251. Measuring covers both pages, so the checks
// at the end make sure that page 1 and its chained list are current again.
TEST_F(FormContextTest, IdleRefreshReachesEveryObjectOnceAndSizesTheScroll) {
  // The objects made by Show are later cast to RefreshingObject without a check, so this maker has
  // to be registered first.
  FormObjectFactory().makers[size_t(FormObjectClass::kPlain)] = MakeRefreshing;
  Show({{{"shared", 0, 0, 10, 10}}, {{"a", 0, 0, 300, 120}}, {{"b", 0, 0, 80, 250}}});
  context->areaWidth = 100;
  context->areaHeight = 100;
  context->UpdateObjects();
  for (VFormObjectIterator it(context); it.Current(); it.Next())
    EXPECT_EQ(static_cast<RefreshingObject*>(VFormObject::OfRecord(it.Current()))->refreshes, 1)
        << NameOf(it.Current()) << ": every page, each once";
  // The largest page's window size: its objects' extent and the form's
  // automatic margin of 1.
  EXPECT_EQ(context->scrollHeight, 301) << "the largest page's height";
  EXPECT_EQ(context->scrollWidth, 251) << "the largest page's width";
  // The two stamps start out different, 0 and -1, which makes the first refresh measure the form.
  // Equal stamps afterwards mean the size is up to date.
  EXPECT_EQ(context->sizeStampSeen, context->sizeStamp);
  EXPECT_EQ(context->updateDepth, 0);
  EXPECT_EQ(context->currentPage, 1) << "the current page comes back";
  EXPECT_EQ(NameOf(context->pageObjects), "shared");
  EXPECT_EQ(NameOf(FormObjectRecord::next::GetHandle(context->pageObjects)), "a");
}

class ResettingObject : public VFormObject {
 public:
  using VFormObject::VFormObject;
  // Keeps each call's argument, so comparing with a list of one false proves both that the object
  // was reset once and that no defaults were asked for.
  void ResetForRecord(bool loadDefaults) override { resets.push_back(loadDefaults); }
  std::vector<bool> resets;
};

VFormObject* MakeResetting(VFormContext* c, Handle record, SInt32 page) {
  return new ResettingObject(c, record, page);
}

TEST_F(FormContextTest, ResetObjectsReachesEveryPageWithoutDefaultsWhenNoNewRecord) {
  FormObjectFactory().makers[size_t(FormObjectClass::kPlain)] = MakeResetting;
  Show({{{"shared"}}, {{"a"}}, {{"b"}}});
  context->ResetObjects();
  for (VFormObjectIterator it(context); it.Current(); it.Next())
    EXPECT_EQ(static_cast<ResettingObject*>(VFormObject::OfRecord(it.Current()))->resets,
              std::vector<bool>{false})
        << NameOf(it.Current());
}

// A subform's context over one object of its parent's page.
class SubformContext : public VFormContext {
 public:
  // Passing a parent puts the context in list mode and makes window and bounds questions go up the
  // chain, so the parent has to outlive it. Declared on the stack after the fixture's context, it
  // does.
  SubformContext(VFormContext* parentContext, VFormObject* object)
      : VFormContext(nullptr, parentContext), subform(object) {}
  VFormObject* GetParentSubformObject() override { return subform; }
  VFormObject* subform;
};

// The parent supplies the position, 20 + 5 - 10 = 15 and 30 + 10 = 40, but the size is the
// subform's own area and not the object's rectangle. An area of 200 by 100 therefore reaches 115
// and 240, and clipping cuts that to the parent's 75 and 110.
TEST_F(FormContextTest, SubformBoundsAreItsObjectMappedByTheParent) {
  Show({{}, {{"sub", 20, 30, 60, 90, kSubformObject}}});
  context->areaLeft = 10;
  context->areaTop = 5;
  context->areaWidth = 100;
  context->areaHeight = 70;
  context->scrollV = 10;
  SubformContext sub(context, VFormObject::OfRecord(context->pageObjects));
  struct Case {
    SInt16 width, height;
    bool clip;
    Rect expected;
  };
  // The object's top left (20, 30) maps to (15, 40); the parent's area is
  // (5, 10) to (75, 110).
  const Case cases[] = {
      {40, 30, false, {15, 40, 45, 80}},
      {40, 30, true, {15, 40, 45, 80}},
      {200, 100, false, {15, 40, 115, 240}},
      {200, 100, true, {15, 40, 75, 110}},
  };
  for (const Case& k : cases) {
    sub.areaWidth = k.width;
    sub.areaHeight = k.height;
    Rect r;
    sub.GetFormBounds(&r, k.clip);
    EXPECT_EQ(
        (std::vector<SInt16>{r.top, r.left, r.bottom, r.right}),
        (std::vector<SInt16>{k.expected.top, k.expected.left, k.expected.bottom, k.expected.right}))
        << k.width << " x " << k.height << (k.clip ? " clipped" : "");
  }
  Rect own;
  // The base class answers no subform object, so having a parent is not enough to be placed by it:
  // the area starts at 0 and its right edge is 10, even with clipping asked for.
  VFormContext temporary(nullptr, context);
  temporary.areaWidth = 10;
  temporary.areaHeight = 10;
  temporary.GetFormBounds(&own, true);
  EXPECT_EQ(own.right, 10) << "a context with a parent but no subform object has its own area";
}

// ---- loading from the structure's resources

class FormLoadingTest : public FormContextTest {
 protected:
  // Builds a small structure in a scratch resource file: 3001 has three shapes on two pages, 3002
  // has no objects and 3003 holds a text that refers to a string list. The table's form list names
  // only the first two, so 3003 can be reached by id alone.
  void SetUp() override {
    FormContextTest::SetUp();
    // The forms come from the program's own resource file.
    formsProcess.useApplicationForms = 1;
    savedProcess = platform::gProcessGlobals.processContext;
    // Loading consults the current process record, so the fixture's own record stands in for it
    // until TearDown puts the saved one back.
    platform::gProcessGlobals.processContext = &formsProcess;
    file = folder.Path("Forms.rsrc");
    ASSERT_EQ(platform::CreateResFileAtPath(file), noErr);
    ref = platform::OpenResFileAtPath(file, fsRdWrPerm);
    ASSERT_GT(ref, 0);
    AddForm(3001, test::FormHead(2)
                      .Append(test::ShapeItem(2, 0, 0, 5, 5))
                      .Append(test::ShapeItem(4, 10, 0, 15, 5))
                      .Step(0)
                      .Append(test::ShapeItem(3, 0, 0, 5, 5))
                      .Step(0));
    AddForm(3002, test::FormHead(1).Step(0));
    // The text refers to the second string of list 300, so once resolved it must read "second".
    AddForm(3003, test::FormHead(1).Append(test::TextItem(5, ":300,2")).Step(0));
    Handle list = shell::test::MakeStringList({"first", "second"});
    AddResource(list, 'STR#', 300, reinterpret_cast<ConstStr255Param>("\0"));
    ASSERT_EQ(ResError(), noErr);
    // The form list: two forms; the first with list settings and markers
    // footer 30, header 20, detail 10, break 5.
    table.formList.assign(language::kFormListHeaderSize + 2 * language::kFormListEntrySize, 0);
    platform::WriteBE16(table.formList.data(), 2);
    Entry(0, "Three", 3001, 77);
    UInt8* e = table.formList.data() + language::kFormListHeaderSize;
    // The list settings sit at 218 and 220 of the entry, the four markers at 222 to 229 and the
    // 38-byte settings block at 230. The markers are deliberately out of order, so that a load in
    // list mode has to clamp them.
    platform::WriteBE16(e + 218, 4);
    platform::WriteBE16(e + 220, 6);
    const SInt16 marks[4] = {30, 20, 10, 5};
    for (int i = 0; i < 4; ++i) platform::WriteBE16(e + 222 + 2 * i, UInt16(marks[i]));
    e[230] = 0xAB;
    Entry(1, "Empty", 3002, 0);
    // The form method 77 of two lines and the table's trigger 78 of one.
    AddMethod(77, {"a", "bc"});
    AddMethod(78, {"xyz"});
    table.SetTriggerMethodId(78);
    // Taken again because the resources just added are live handles belonging to the open file,
    // and would otherwise count as leaks.
    handlesBefore = platform::sim::LiveHandleCount();
  }
  void TearDown() override {
    delete context;
    context = nullptr;
    // Checked while the file is still open, against the count taken with it open. Closing the file
    // then frees the resource handles, so a new baseline is needed for the base class to compare
    // with.
    EXPECT_EQ(platform::sim::LiveHandleCount(), handlesBefore) << "a handle leaked";
    CloseResFile(ref);
    handlesBefore = platform::sim::LiveHandleCount();
    platform::gProcessGlobals.processContext = savedProcess;
    FormContextTest::TearDown();
  }
  // Fills one big-endian entry: the name as a length byte and characters at 0, the form id at 32
  // and the method id at 40. A name longer than 31 characters would run into the id.
  void Entry(int i, const std::string& name, SInt16 id, SInt16 methodId) {
    UInt8* e =
        table.formList.data() + language::kFormListHeaderSize + i * language::kFormListEntrySize;
    e[0] = UInt8(name.size());
    std::memcpy(e + 1, name.data(), name.size());
    platform::WriteBE16(e + 32, UInt16(id));
    platform::WriteBE16(e + 40, UInt16(methodId));
  }
  // After AddResource the handle belongs to the resource file, so it is not disposed of here. A
  // failed ASSERT leaves this helper only; the SetUp that called it goes on.
  void AddForm(SInt16 id, const test::Bytes& bytes) {
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand(bytes.b.data(), &h, Size(bytes.b.size())), noErr);
    AddResource(h, kFormResourceType, id, reinterpret_cast<ConstStr255Param>("\0"));
    ASSERT_EQ(ResError(), noErr);
  }
  // Writes a zeroed header, the number of lines, then each line behind its 16-bit length. For
  // {"a", "bc"} that is 2, then 1 and "a", then 2 and "bc".
  void AddMethod(SInt16 id, const std::vector<std::string>& lines) {
    test::Bytes b;
    b.Zeros(language::kMethodHeaderSize).W(SInt16(lines.size()));
    for (const std::string& line : lines) {
      b.W(SInt16(line.size()));
      b.b.insert(b.b.end(), line.begin(), line.end());
    }
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand(b.b.data(), &h, Size(b.b.size())), noErr);
    AddResource(h, language::kMethodCodeType, id, reinterpret_cast<ConstStr255Param>("\0"));
    ASSERT_EQ(ResError(), noErr);
  }
  language::TableFormRef Ref(SInt16 id, const std::string& name) {
    language::TableFormRef r;
    r.formId = id;
    r.name[0] = UInt8(name.size());
    std::memcpy(r.name + 1, name.data(), name.size());
    return r;
  }
  // Counts records that have an object, so 3 proves that the objects were built and not just that
  // the records were read.
  SInt32 ObjectCount() {
    SInt32 n = 0;
    for (VFormObjectIterator it(context); it.Current(); it.Next())
      if (VFormObject::OfRecord(it.Current())) ++n;
    return n;
  }
  shell::test::ScratchFolder folder;
  std::string file;
  SInt16 ref = 0;
  TableStructure table;
  shell::taskuser formsProcess;
  void* savedProcess = nullptr;
};

TEST_F(FormLoadingTest, LoadFormTwiceLoadsOnce) {
  context = new VFormContext(&table, false);
  const language::TableFormRef r = Ref(3001, "Three");
  ASSERT_TRUE(context->LoadForm(&r, false));
  EXPECT_EQ(context->formId, 3001);
  EXPECT_EQ(context->formMethodId, 77);
  EXPECT_EQ(context->currentPage, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(context->formName + 1), context->formName[0]),
            "Three");
  EXPECT_EQ(ObjectCount(), 3);
  Handle form = context->form;
  VFormObject* first = VFormObject::OfRecord(context->pageObjects);
  const SInt32 handles = platform::sim::LiveHandleCount();
  const SInt32 slots = LiveFormSlotCount();

  // Moved off page 1 so that the second load shows it keeps the current page instead of starting
  // again at the first.
  context->SetCurrentPage(2);
  EXPECT_TRUE(context->LoadForm(&r, false)) << "the second call takes the page list again";
  EXPECT_EQ(context->form, form);
  EXPECT_EQ(context->currentPage, 2);
  EXPECT_EQ(VFormObject::OfRecord(FormRecord::PageFirst(form, 1)), first) << "objects not rebuilt";
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles) << "nothing loaded again";
  EXPECT_EQ(LiveFormSlotCount(), slots);
  EXPECT_EQ(ObjectCount(), 3);
}

// The ids are known after every load, but the code and its line counts stay empty unless asked
// for. A null code handle therefore does not mean that the form has no method.
TEST_F(FormLoadingTest, MethodsLoadOnlyWhenAsked) {
  for (bool loadMethods : {false, true}) {
    SCOPED_TRACE(loadMethods);
    VFormContext c(&table, false);
    const language::TableFormRef r = Ref(3001, "Three");
    ASSERT_TRUE(c.LoadForm(&r, loadMethods));
    EXPECT_EQ(c.formMethodId, 77);
    EXPECT_EQ(c.triggerId, 78);
    EXPECT_EQ(c.formMethod != nullptr, loadMethods);
    EXPECT_EQ(c.triggerCode != nullptr, loadMethods);
    EXPECT_EQ(c.formMethodLines, loadMethods ? 2 : 0);
    EXPECT_EQ(c.triggerLines, loadMethods ? 1 : 0);
    if (loadMethods) {
      ASSERT_EQ(language::MethodLineCount(c.formMethod), 2);
      Handle second = language::MethodLines(c.formMethod)[1];
      EXPECT_EQ(std::string(*second, size_t(GetHandleSize(second))), "bc");
    }
  }
}

TEST_F(FormLoadingTest, LoadFormByIdResolvesReferencesWhateverTheProcessKeeps) {
  // Set so that an ordinary load would leave the reference as written; LoadFormById has to
  // override it for the length of the load and then put it back.
  formsProcess.keepUnresolvedReferences = 1;
  struct Case {
    SInt16 methodId;
    SInt16 expectedMethodId;
  };
  // Method 77 exists, 99 has no resource and 0 names none. The last two must both leave id 0 and
  // no code, so a non-zero id after this call means that the method is loaded.
  for (const Case& k : {Case{77, 77}, Case{99, 0}, Case{0, 0}}) {
    SCOPED_TRACE(k.methodId);
    VFormContext c(&table, false);
    SInt16 home = -1;
    ASSERT_TRUE(c.LoadFormById(3003, k.methodId, &home));
    EXPECT_EQ(home, ref) << "the form's resource file";
    EXPECT_EQ(c.formId, 3003);
    EXPECT_EQ(c.triggerId, 0) << "no trigger for the program's dialogs";
    EXPECT_EQ(c.formMethodId, k.expectedMethodId) << "0 when the method does not load";
    EXPECT_EQ(c.formMethod != nullptr, k.expectedMethodId != 0);
    Handle text = TextObjectRecord::text::GetHandle(c.pageObjects);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(*text, size_t(GetHandleSize(text))), "second");
    EXPECT_EQ(formsProcess.keepUnresolvedReferences, 1) << "the flag comes back";
  }
}

// The program's own forms load in the style sheets of their block of 3000
// ids (what the reader sees while it reads), and the previous ones come
// back afterwards.
TEST_F(FormLoadingTest, LoadFormByIdReadsInTheStyleSheetsOfItsBlock) {
  // 'Stlx' 3000: one sheet, id 5, its variants at 17 points.
  Handle sheets = NewHandleClear(kStyleSheetTableHeaderBytes + kStyleSheetEntryBytes);
  auto* bytes = reinterpret_cast<UInt8*>(*sheets);
  platform::WriteBE16(bytes, 1);
  UInt8* entry = bytes + kStyleSheetTableHeaderBytes;
  platform::WriteBE16(entry + kStyleSheetEntryIdOffset, 5);
  platform::WriteBE16(entry + kStyleSheetEntryVariantCountOffset, UInt16(kStyleSheetVariantCount));
  // Every variant gets the same size, so the lookup gives 17 whichever variant it picks.
  for (SInt16 v = 0; v < kStyleSheetVariantCount; ++v) {
    UInt8* spec = entry + kStyleSheetEntryVariantsOffset + v * kStyleFontSpecBytes;
    // The length byte stands in its own literal because a hex escape takes every hex digit that
    // follows it, and the name begins with D and e. The 13 bytes are the length 12 and the 12
    // characters.
    std::memcpy(spec,
                "\x0C"
                "DejaVu Serif",
                13);
    spec[kStyleFontSpecSizeOffset] = 17;
  }
  AddResource(sheets, kStyleSheetTableType, 3000, reinterpret_cast<ConstStr255Param>("\0"));
  ASSERT_EQ(ResError(), noErr);
  handlesBefore = platform::sim::LiveHandleCount();

  // Static so that the hook below can reach it without a capture; it is cleared because it would
  // keep its contents if the test ran again in the same process.
  static std::vector<SInt16> seen;
  seen.clear();
  FormLoadingHooks& hooks = GetFormLoadingHooks();
  const FormLoadingHooks saved = hooks;
  // The reader calls this for an object's colours in the middle of a load, which gives the test a
  // moment to look up the size of sheet 5 as the reader sees it. It answers -1 for both colours.
  hooks.paletteColor = [](SInt16, SInt16, SInt32* fore, SInt32* back) {
    SInt16 size = 0;
    GetStyleSheetFont(5, nullptr, &size, nullptr);
    seen.push_back(size);
    *fore = *back = -1;
  };
  Handle before = StyleSheetTable();
  {
    VFormContext c(&table, false);
    ASSERT_TRUE(c.LoadFormById(3001, 0, nullptr));
  }
  hooks = saved;
  // Without this, a load that never called the hook would pass the loop below with nothing
  // checked.
  ASSERT_FALSE(seen.empty()) << "the reader read no colour";
  for (const SInt16 size : seen) {
    EXPECT_EQ(size, 17) << "the block's sheet while the form loads";
  }
  EXPECT_EQ(StyleSheetTable(), before) << "the previous sheets come back";
}

// The entry's markers 30, 20, 10, 5 go through the clamp as they are copied: detail 10 lies above
// header 20 and becomes 21, break follows to 21, and footer 30 stays.
TEST_F(FormLoadingTest, ListModeCopiesTheEntrySettingsAndClampsTheMarkers) {
  context = new VFormContext(&table, true);
  const language::TableFormRef r = Ref(3001, "Three");
  ASSERT_TRUE(context->LoadForm(&r, false));
  EXPECT_EQ(context->listSetting1, 4);
  EXPECT_EQ(context->listSetting2, 6);
  EXPECT_EQ(std::vector<SInt16>(context->markers, context->markers + 4),
            (std::vector<SInt16>{30, 20, 21, 21}));
  EXPECT_EQ(context->listSettings[0], 0xAB);
  UInt8 entry[270];
  ASSERT_TRUE(context->GetFormEntry(entry));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry + 1), entry[0]), "Three");
}

TEST_F(FormLoadingTest, FormsThatDoNotLoadLeaveNoForm) {
  struct Case {
    const char* what;
    SInt16 id;
  };
  const Case cases[] = {{"not in the table's list", 3009}, {"no form chosen", 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    VFormContext c(&table, false);
    const language::TableFormRef r = Ref(k.id, "x");
    EXPECT_FALSE(c.LoadForm(&r, false));
    EXPECT_FALSE(c.HasForm());
    EXPECT_EQ(VFormObjectIterator(&c).Current(), nullptr);
    UInt8 entry[270];
    // Dirtied first, so that the zero found afterwards must have been written by the failed call.
    entry[5] = 9;
    EXPECT_FALSE(c.GetFormEntry(entry));
    EXPECT_EQ(entry[5], 0) << "zero-filled";
  }
  // The result tells whether the page has objects, not whether a form was loaded. An empty form
  // answers false and still leaves the context owning it, so a caller that needs to know asks
  // HasForm.
  VFormContext c(&table, false);
  const language::TableFormRef r = Ref(3002, "Empty");
  EXPECT_FALSE(c.LoadForm(&r, false)) << "a form whose page has no objects";
  EXPECT_TRUE(c.HasForm());
}

TEST_F(FormLoadingTest, ReloadFormRebuildsRecordsAndObjects) {
  context = new VFormContext(&table, false);
  EXPECT_FALSE(context->ReloadForm(false)) << "nothing loaded: nothing to reload";
  EXPECT_FALSE(context->HasForm());
  const language::TableFormRef r = Ref(3001, "Three");
  ASSERT_TRUE(context->LoadForm(&r, false));
  const SInt32 handles = platform::sim::LiveHandleCount();
  const SInt32 slots = LiveFormSlotCount();
  Handle oldFirst = FormRecord::PageFirst(context->form, 1);
  // The id is kept instead of the pointer because reloading deletes the object; looking up an old
  // id is still valid and gives null.
  const SInt32 oldObjectId = FormObjectRecord::runtimeObject::Id(oldFirst);
  context->SetCurrentPage(2);
  ASSERT_TRUE(context->ReloadForm(false));
  EXPECT_EQ(FormSlotObject(oldObjectId), nullptr) << "the old objects are gone";
  EXPECT_EQ(context->currentPage, 2);
  EXPECT_EQ(ObjectCount(), 3);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles) << "the old records were disposed";
  EXPECT_EQ(LiveFormSlotCount(), slots);
  // Page 2 holds the only round rectangle of the form, so its kind shows that the page list was
  // taken from the new records of page 2.
  EXPECT_EQ(FormObjectRecord::kind::Get(context->pageObjects), kRoundRectObject);
}

// Right to left only while the database says so (text direction 2) and the
// loaded form does not opt out; a context without a form never is.
TEST_F(FormLoadingTest, RightToLeftFollowsTheDatabaseUnlessTheFormOptsOut) {
  // The text direction is a database-wide setting, saved here and put back at the end so that
  // later tests see it unchanged.
  const SInt32 savedDirection = DatabaseParameters().textDirection;
  struct Case {
    SInt32 direction;
    UInt8 optOut;
    bool load, want;
  };
  for (const Case& c : {Case{2, 0, true, true}, Case{2, 1, true, false}, Case{1, 0, true, false},
                        Case{0, 0, true, false}, Case{2, 0, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.direction << " " << int(c.optOut) << " " << c.load);
    DatabaseParameters().textDirection = c.direction;
    VFormContext context(&table, false);
    const language::TableFormRef r = Ref(3001, "Three");
    if (c.load) {
      ASSERT_TRUE(context.LoadForm(&r, false));
      // The opt-out is stored in the form record, so it can only be set once the form is loaded.
      FormRecord::directionOption::Set(context.form, c.optOut);
    }
    EXPECT_EQ(context.UsesRightToLeft(), c.want);
  }
  DatabaseParameters().textDirection = savedDirection;
}

}  // namespace
}  // namespace forms

// ---- drawing

namespace forms {
namespace {

constexpr const char* kFormGoldenFolder = "forms/runtime/ui/testdata/golden";
constexpr UInt32 kBackground = 0xDDDDDD, kWhite = 0xFFFFFF;

// Multiplying by 0x101 spreads an 8-bit level over 16 bits exactly: 0xDD becomes 0xDDDD and 0xFF
// becomes 0xFFFF, so reading the pixel back gives the original colour.
void ForeRGB(UInt32 rgb) {
  const RGBColor c{UInt16(((rgb >> 16) & 0xFF) * 0x101), UInt16(((rgb >> 8) & 0xFF) * 0x101),
                   UInt16((rgb & 0xFF) * 0x101)};
  RGBForeColor(&c);
}

// The test drawers standing for the layout objects' primitives: each
// paints its object's window rectangle in a colour of its kind.
int gContextDrawn = 0;
// Paints the rectangle the object itself reports in the window, so the pixels show the area's
// offset and the scroll as well as the fact that the object was drawn. The counter tells how many
// objects were reached, even those painted outside the clip.
void ContextPaintObject(Handle record, UInt32 rgb) {
  ++gContextDrawn;
  ForeRGB(rgb);
  const Rect r = VFormObject::OfRecord(record)->GetOuterBounds(false);
  PaintRect(&r);
}
void ContextDrawRect(Handle record) { ContextPaintObject(record, 0xFF0000); }
void ContextDrawOval(Handle record) { ContextPaintObject(record, 0x0000FF); }
void ContextDrawRoundRect(Handle record) { ContextPaintObject(record, 0x00A000); }

void PaintBackground(void*, SInt32 part, const Rect& r) {
  if (part != 0) return;
  ForeRGB(kBackground);
  PaintRect(&r);
}

// The form area covers 4 to 54 across and 4 to 40 down inside a world of 64 by 48, which leaves a
// white border on every side where drawing outside the form bounds would show.
class FormDrawingTest : public views::test::ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    ResetFormsRuntime();
    ResetFormObjectFactory();
    FormLookServices().drawInterfaceRect = PaintBackground;
    FormLayoutServices().drawRectObject = ContextDrawRect;
    FormLayoutServices().drawOvalObject = ContextDrawOval;
    FormLayoutServices().drawRoundRectObject = ContextDrawRoundRect;
    gContextDrawn = 0;
    world = MakeWorld(64, 48);
    context = new VFormContext(nullptr, false);
    context->areaLeft = 4;
    context->areaTop = 4;
    context->areaWidth = 50;
    context->areaHeight = 36;
  }
  void TearDown() override {
    // The context goes first, while the drawing tables it may use are still filled and before the
    // slots of its records and objects are counted.
    delete context;
    ResetFormObjectFactory();
    FormLookServices() = FormLookServicesTable{};
    FormLayoutServices() = FormLayoutServicesTable{};
    EXPECT_EQ(LiveFormSlotCount(), 0);
    ViewsTest::TearDown();
  }
  void ShowPage() {
    Handle form = BuildForm({{{"shared", 0, 0, 20, 20, kRectObject}},
                             {{"over", 10, 10, 30, 40, kOvalObject},
                              {"hidden", 5, 30, 15, 45, kRoundRectObject},
                              {"cut", 30, 40, 60, 70, kRoundRectObject}}});
    context->BuildFormObjects(form);
    context->form = form;
    context->SetCurrentPage(1);
    Handle hidden = FormObjectRecord::next::GetHandle(FormRecord::PageFirst(form, 1));
    FormObjectRecord::flags::Set(hidden, FormObjectRecord::kHiddenFlag);
    // Written directly because SetScrollV would clamp it to 0: no scroll height is set yet, so the
    // maximum is 0. The "cut" object then lies from 28 to 58 down and 44 to 74 across, and the
    // form bounds trim it at 40 and 54.
    context->scrollV = 6;
  }
  GWorldPtr world = nullptr;
  VFormContext* context = nullptr;
};

TEST_F(FormDrawingTest, DrawsPageZeroThenThePageClippedAndScrolled) {
  ShowPage();
  SetGWorld(world, nullptr);
  context->DrawForm(nullptr);
  EXPECT_EQ(gContextDrawn, 3) << "the hidden object is skipped";
  platform::draw::test::ExpectPortMatchesGolden(world, "form-context-page", kFormGoldenFolder);
}

// The oval's window rectangle runs from 14 to 44 across and 8 to 28 down. Column 20 lies in both
// it and the given area, and column 30 is past the area's edge at 24. Column 2 is inside the area
// but left of the form bounds at 4, so the two limits have to be combined.
TEST_F(FormDrawingTest, DrawsOnlyInsideTheAreaGiven) {
  ShowPage();
  SetGWorld(world, nullptr);
  RgnHandle area = NewRgn();
  const Rect left{0, 0, 48, 24};
  RectRgn(area, &left);
  context->DrawForm(area);
  DisposeRgn(area);
  EXPECT_EQ(PixelRGB(world, 20, 20), 0x0000FFu) << "the oval, inside the area";
  EXPECT_EQ(PixelRGB(world, 30, 20), kWhite) << "the oval, outside the area";
  EXPECT_EQ(PixelRGB(world, 2, 20), kWhite) << "outside the form bounds";
}

// The steps build on one another from position 6. The maximum is 200 - 36 = 164, so 999 stops
// there, and asking for 164 again changes nothing and must leave no update pending.
TEST_F(FormDrawingTest, ScrollingInvalidatesTheWindowOnlyWhenItMoves) {
  ShowPage();
  context->scrollHeight = 200;
  // The context takes ownership of the window and deletes it when another one or null is attached,
  // so the test never deletes it and must not use the pointer after the last call.
  context->SetFormWindow(new VFormWindow(nullptr, VWindow::kDocument, false, false, false));
  VFormWindow* window = context->window;
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetFormContext(), context);
  WindowRef ref = window->GetWindowRef();
  // Dropped so that an update left by making the window is not taken for one caused by the first
  // case.
  shell::DropWindowUpdateRecord(ref);
  struct Case {
    SInt32 asked;
    SInt32 expected;
    bool pending;
  };
  const Case cases[] = {
      {6, 6, false}, {-5, 0, true}, {0, 0, false}, {999, 164, true}, {164, 164, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.asked);
    Rect before = VFormObject::OfRecord(context->pageObjects)->GetWindowRect();
    context->SetScrollV(k.asked, true, false);
    EXPECT_EQ(context->scrollV, k.expected);
    EXPECT_EQ(shell::WindowHasPendingUpdate(ref), k.pending);
    if (k.pending) {
      RgnHandle pending = shell::GetWindowUpdateRegion(ref);
      ASSERT_NE(pending, nullptr);
      Rect box;
      GetRegionBounds(pending, &box);
      EXPECT_EQ((std::vector<SInt16>{box.top, box.left, box.bottom, box.right}),
                (std::vector<SInt16>{4, 4, 40, 54}))
          << "the scroll area is redrawn";
      EXPECT_NE(VFormObject::OfRecord(context->pageObjects)->GetWindowRect().top, before.top)
          << "the objects follow the scroll";
    }
    shell::DropWindowUpdateRecord(ref);
  }
  context->SetFormWindow(nullptr);
  EXPECT_EQ(context->window, nullptr);
}

// A hold or being the modal window each make the owner window count as active, but a suspended
// program overrides both. The child has no window and no holds of its own, so its matching answers
// show that the question goes up to the top context.
TEST_F(FormDrawingTest, OwnerWindowIsActiveWhenModalOrHeld) {
  EXPECT_TRUE(context->IsOwnerWindowActive()) << "no window: nothing to be inactive";
  context->SetFormWindow(new VFormWindow(nullptr, VWindow::kDocument, false, false, false));
  WindowRef ref = context->window->GetWindowRef();
  VFormContext child(nullptr, context);
  struct Case {
    const char* what;
    SInt32 holds;
    bool modal;
    bool suspended;
    bool expected;
  };
  const Case cases[] = {
      {"a plain window behind", 0, false, false, false},
      {"held by a plug-in call", 1, false, false, true},
      {"the modal window", 0, true, false, true},
      {"the program in the background", 1, true, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    context->activeHolds = k.holds;
    shell::SetModalWindow(k.modal ? ref : nullptr);
    shell::Routing().appSuspended = k.suspended ? 1 : 0;
    EXPECT_EQ(context->IsOwnerWindowActive(), k.expected);
    EXPECT_EQ(child.IsOwnerWindowActive(), k.expected) << "a subform asks its top context";
    EXPECT_EQ(context->OwnerWindowIsModal(), k.modal);
  }
  // The modal window is global state that would go on naming a window which TearDown is about to
  // delete.
  shell::SetModalWindow(nullptr);
  shell::Routing().appSuspended = 0;
}

TEST_F(FormDrawingTest, ScrollingWithRedrawNowDrawsTheWindowAtOnce) {
  ShowPage();
  context->scrollHeight = 200;
  context->SetFormWindow(new VFormWindow(nullptr, VWindow::kDocument, false, false, false));
  WindowRef ref = context->window->GetWindowRef();
  context->window->ResizeTo(64, 48, false);
  shell::DropWindowUpdateRecord(ref);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  // Moves from 6 to 0, which is a real change; asking for the current position would draw nothing
  // even with an immediate redraw requested.
  context->SetScrollV(0, true, true);
  GrafPtr after = nullptr;
  GetPort(&after);
  EXPECT_EQ(after, saved) << "the port comes back";
  EXPECT_EQ(gContextDrawn, 3) << "drawn at once";
  CGrafPtr port = GetWindowPort(ref);
  // At position 0 the shared rectangle covers 4 to 24 both ways and the oval starts at 14, so this
  // pixel belongs to the rectangle alone.
  EXPECT_EQ(PixelRGB(port, 10, 10), 0xFF0000u) << "page 0's rectangle, scrolled back to the top";
  EXPECT_FALSE(shell::WindowHasPendingUpdate(ref));
}

TEST_F(FormDrawingTest, AFormNeverLoadedDrawsOnlyItsBackground) {
  SetGWorld(world, nullptr);
  context->DrawForm(nullptr);
  EXPECT_EQ(gContextDrawn, 0);
  // Right and bottom edges are exclusive: the bounds run from 4 to 54 and 4 to 40, so (53, 39) is
  // the last pixel inside and (54, 40) the first one outside.
  EXPECT_EQ(PixelRGB(world, 4, 4), kBackground);
  EXPECT_EQ(PixelRGB(world, 53, 39), kBackground);
  EXPECT_EQ(PixelRGB(world, 54, 40), kWhite) << "the background stays in the form bounds";
  EXPECT_EQ(PixelRGB(world, 3, 3), kWhite);
}

}  // namespace
}  // namespace forms
