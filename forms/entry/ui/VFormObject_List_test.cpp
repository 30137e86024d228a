// The list object of a data-entry window over the engine and real methods:
// the object method appends each form event it sees to the interprocess
// variable vLog; clicks and keys go through the window's handler with the
// simulated mouse and keyboard, and the list is the model's, built here and
// named by the variable vList.
#include "forms/entry/ui/VFormObject_List.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "debugger/TipsManager.h"
#include "debugger/ui/TipWindow.h"
#include "engine/structure/PseudoResources.h"
#include "forms/entry/ChoiceLists.h"
#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/HListRows.h"
#include "forms/entry/HListSelection.h"
#include "forms/entry/HListTestSupport.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/HListDrawing.h"
#include "forms/entry/ui/HListEditing.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "framework/core/ACachedResourceArray.h"
#include "framework/core/IconCache.h"
#include "framework/core/ResListeners.h"
#include "framework/system/StructureHelpers.h"
#include "framework/ui/views/VKeySwitch.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodResources.h"
#include "platform/ColorIconTestSupport.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "platform/ui/Windows.h"
#include "shell/ApplicationGlobals.h"

// Its own namespace: the test programs are built in batches of files.
namespace forms::list_object_test {
namespace {

using test::BuildForm;
using test::NameOf;
using test::Obj;

// The live lists, program-wide.
SInt32 CountHListLists() {
  SInt32 count = 0;
  for (HListRecord* list = FirstLiveHList(); list != nullptr; list = list->nextList) ++count;
  return count;
}

constexpr UInt32 Bit(int n) { return UInt32(1) << (n % 32); }
// Click, double click, data change, selection change; expand and collapse.
constexpr UInt32 kMask1 = Bit(4) | Bit(13) | Bit(20) | Bit(31) | Bit(14) | Bit(15);
constexpr UInt32 kMask2 = Bit(43) | Bit(44);

// The starts of an edit the selection asks for, in their order.
struct FakeEditing {
  std::vector<std::string> calls;
};
FakeEditing& Editing() {
  static FakeEditing editing;
  return editing;
}

class ListObjectTest : public test::EngineFormWindowFixture {
 protected:
  void SetUp() override {
    EngineFormWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    FormObjectFactory().makers[size_t(FormObjectClass::kList)] = MakeListObject;
    InstallHListDrawing(true);
    Editing() = FakeEditing();
    HListInteraction().beginEdit = [](HListRecord* list) {
      Editing().calls.push_back("begin " + std::to_string(list->selectedRow));
    };
    platform::sim::ResetInputState();
    // The triangles' icons, as the application's resources hold them.
    folder_ = platform::test::MakeTempFolder("hlist-object-");
    ASSERT_EQ(platform::CreateResFileAtPath(folder_ + "/icons.rsrc"), noErr);
    resFile_ = platform::OpenResFileAtPath(folder_ + "/icons.rsrc", fsRdWrPerm);
    ASSERT_GT(resFile_, 0);
    UseResFile(resFile_);
    for (SInt16 id : {SInt16(140), SInt16(141)}) {
      const std::vector<UInt8> bytes = SolidIcon(9);
      Handle h = NewHandle(Size(bytes.size()));
      std::copy(bytes.begin(), bytes.end(), reinterpret_cast<UInt8*>(*h));
      const UInt8 noName[1] = {0};
      AddResource(h, 'cicn', id, noName);
    }
    if (ExistingIconList() == nullptr) MakeIconList();
  }
  void TearDown() override {
    if (AIconList* icons = ExistingIconList()) icons->Icons().RemoveAll();
    if (resFile_ > 0) CloseResFile(resFile_);
    platform::test::RemoveTempFolder(folder_);
    HListInteraction() = HListInteractionHooks();
    InstallHListDrawing(false);
    EngineFormWindowFixture::TearDown();
    for (HListRecord* list : lists_)
      if (IsHListValid(list)) FreeHList(list);
  }

  // Fruit (Apple, Pear; collapsed), Nuts, and a long last item.
  HListRecord* Fruit() {
    HListRecord* list = NewHList(255);
    lists_.push_back(list);
    HListItemHandle fruit = testing::AppendTop(list, "Fruit", 1);
    testing::AppendChild(list, fruit, "Apple", 11);
    testing::AppendChild(list, fruit, "Pear", 12);
    testing::AppendTop(list, "Nuts", 2);
    testing::AppendTop(list, "A rather long item text that the row cuts", 3);
    return list;
  }

  SInt16 Logger() {
    return language::test::StorePackMethod({"<>vLog:=<>vLog+VALUE AS TEXT(FORM EVENT)+\";\""});
  }

  // A list object "vList" (and, when asked, a second "vOther") at
  // (10, 10)-(110, 150) on the People table, in a shown window, opened
  // through event 16. Each variable holds the number given.
  saisierec* Open(SInt32 listValue, SInt32 look = 1, SInt32 otherValue = -1,
                  SInt16 choiceList = 0) {
    auto* context = new saisierec(Structure());
    contexts.push_back(context);
    const SInt16 method = Logger();
    Obj list{"vList", 10, 10, 110, 150, kVariableObject, 23, method, kMask1, kMask2};
    std::vector<Obj> page = {list};
    if (otherValue != -1) page.push_back(Obj{"vOther", 120, 10, 180, 150, kVariableObject, 23});
    Handle form = BuildForm({{}, page});
    for (VFormObjectIterator it(form); it.Current() != nullptr; it.Next()) {
      Handle r = it.Current();
      Str255 name;
      FormObjectRecord::name::Get(r, name);
      VariableObjectRecord::variableName::Set(r, name);
      VariableObjectRecord::takesFocus::Set(r, 1);
      VariableObjectRecord::lookNumber::Set(r, look);
      VariableObjectRecord::fontSize::Set(r, 9);
      if (choiceList != 0 && NameOf(r) == "vList") {
        Handle extra = NewObjectExtraRecord();
        ObjectExtraRecord::reference1::Set(extra, choiceList);
        VariableObjectRecord::extraRecord::Set(r, extra);
      }
    }
    Put("vList", language::test::MakeLongint(listValue));
    if (otherValue != -1) Put("vOther", language::test::MakeLongint(otherValue));
    context->BuildFormObjects(form);
    context->form = form;
    context->SetCurrentPage(1);
    ShowFormWindow(context, false, false, 300, 200);
    Send(context, kFormEventOpenForm);
    EXPECT_EQ(context->live, 1);
    ClearLogVariable();
    return context;
  }
  VFormObject* Object(saisierec* context, const std::string& name) {
    Str255 p;
    testing::ToPascal(name, p);
    return VFormObject::OfRecord(FindObjectByName(context->form, p));
  }
  // A click at a window point, held and released at once; the clock moves
  // by `ticks` first.
  // Released where `release` says when given.
  void Click(saisierec* context, Point at, UInt32 ticks = 100, Point release = {-1, -1}) {
    clock.AdvanceTicks(ticks);
    Rect content;
    GetWindowBounds(context->windowRef, kWindowContentRgn, &content);
    const Point global{SInt16(content.top + at.v), SInt16(content.left + at.h)};
    const Point up = release.h < 0
                         ? global
                         : Point{SInt16(content.top + release.v), SInt16(content.left + release.h)};
    platform::sim::QueueMousePath({{global, true, 1}, {up, true, 1}, {up, false, 1}});
    Send(context, mouseDown, 0, 0, global);
  }
  // The middle of a row's text, and of its triangle.
  static Point RowText(HListRecord* list, SInt32 row) {
    Rect r;
    Point pen;
    GetHListRowTextRect(list, row, &r, &pen);
    return Point{SInt16((r.top + r.bottom) / 2), SInt16(r.left + 8)};
  }
  static Point Triangle(HListRecord* list, SInt32 row) {
    const SInt16 top =
        SInt16(list->listRect.top + list->rowHeight * (row - list->firstVisible - 1));
    return Point{SInt16(top + (list->rowHeight - list->iconHeight) / 2 + 2),
                 SInt16(list->listRect.left + 4)};
  }

  static std::vector<UInt8> SolidIcon(SInt16 side) {
    platform::test::ColorIconSpec spec;
    spec.width = side;
    spec.height = side;
    spec.pixelSize = 8;
    spec.rowBytes = SInt16((side + 1) & ~1);
    spec.bitsRowBytes = SInt16(((side + 15) / 16) * 2);
    spec.mask.assign(size_t(spec.bitsRowBytes) * size_t(side), 0xFF);
    spec.image.assign(size_t(spec.bitsRowBytes) * size_t(side), 0xFF);
    spec.colors = {{0xFFFF, 0xFFFF, 0xFFFF}, {0x6000, 0x6000, 0x6000}};
    spec.pixels.assign(size_t(spec.rowBytes) * size_t(side), 1);
    return platform::test::BuildColorIconResource(spec);
  }

  std::vector<HListRecord*> lists_;
  std::string folder_;
  SInt16 resFile_ = 0;
};

// The list's reports become the object's events in their order: the
// triangle expands (43) before the click (4), again collapses (44, 4), a
// click on a row always reporting the selection (31) between; a click
// selecting another row reports the change (31, 4) and a second one at
// once is a double click (13).
TEST_F(ListObjectTest, TriangleAndRowClicksRaiseTheirEvents) {
  HListRecord* list = Fruit();
  saisierec* context = Open(HListReference(list));
  ASSERT_EQ(list->owner, Object(context, "vList"));
  ASSERT_EQ(list->installed, 1);
  ASSERT_EQ(list->rowCount, 3);
  ASSERT_GT(list->indentWidth, 4) << "room for a triangle";
  list->selectedRow = 1;
  Click(context, RowText(list, 1));

  struct Step {
    const char* what;
    bool triangle;
    SInt32 row;
    UInt32 ticks;
    const char* log;
    SInt32 rows, selected;
    bool releasedOutside = false;
  };
  const Step steps[] = {
      {"triangle released outside it", true, 1, 100, "", 3, 1, true},
      {"triangle of the collapsed item", true, 1, 100, "43;31;4;", 5, 1},
      {"triangle again", true, 1, 100, "44;31;4;", 3, 1},
      {"a click on another row", false, 2, 100, "31;4;", 3, 2},
      {"a second click at once", false, 2, 1, "13;", 3, 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    ClearLogVariable();
    const Point at = s.triangle ? Triangle(list, s.row) : RowText(list, s.row);
    Click(context, at, s.ticks,
          s.releasedOutside ? Point{SInt16(at.v + 40), SInt16(at.h + 60)} : Point{-1, -1});
    EXPECT_EQ(Log(), s.log);
    EXPECT_EQ(list->rowCount, s.rows);
    EXPECT_EQ(list->selectedRow, s.selected);
  }
}

// Return while an item is edited ends the edit (event 20) and is no key of
// the form; without an edit the form takes Return.
TEST_F(ListObjectTest, ReturnEndsAnEditAndOnlyThenStaysFromTheForm) {
  HListRecord* list = Fruit();
  saisierec* context = Open(HListReference(list));
  auto* object = static_cast<VFormObject_List*>(Object(context, "vList"));
  list->selectedRow = 2;
  struct Case {
    bool editing;
    bool formTakesReturn;
    const char* log;
  };
  for (const Case& c : {Case{true, false, "20;"}, Case{false, true, ""}}) {
    SCOPED_TRACE(c.editing ? "editing" : "not editing");
    if (c.editing) {
      BeginHListEdit(list);
      ASSERT_TRUE(IsHListEditing(list));
    }
    std::set<SInt16> keys;
    object->GetFormKeys(keys);
    EXPECT_EQ(keys.count(13) != 0, c.formTakesReturn);
    EXPECT_EQ(keys.count(3) != 0, c.formTakesReturn);
    EXPECT_EQ(keys.count(9), 1u);
    ClearLogVariable();
    if (c.editing) {
      VKeySwitch key(13, 36, false, false, false);
      key.event.what = keyDown;
      key.event.message = 13;
      (void)object->HandleKey(key);
      EXPECT_FALSE(IsHListEditing(list));
    }
    EXPECT_EQ(Log().substr(0, std::strlen(c.log)), c.log);
  }
}

// GoToRow 0 without a selection selects the first row and edits it; a row
// number selects that row.
TEST_F(ListObjectTest, GoToRowSelectsAndStartsTheEdit) {
  HListRecord* list = Fruit();
  saisierec* context = Open(HListReference(list));
  VFormObject* object = Object(context, "vList");
  list->selectedRow = 0;
  object->GoToRow(0);
  EXPECT_EQ(list->selectedRow, 1);
  object->GoToRow(3);
  EXPECT_EQ(list->selectedRow, 3);
  EXPECT_EQ(Editing().calls, (std::vector<std::string>{"begin 1", "begin 3"}));
}

// The look chooses the style (Mac looks triangles, Windows looks tree
// lines) unless the program chose it.
TEST_F(ListObjectTest, TheTriangleStyleFollowsTheLookUnlessTheProgramSetIt) {
  struct Case {
    SInt32 look;
    bool setByProgram;
    UInt8 triangles;
  };
  const Case cases[] = {{1, false, 1}, {2, false, 0}, {3, false, 0}, {4, false, 1},
                        {5, false, 1}, {2, true, 1},  {1, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.look) + (c.setByProgram ? " set by the program" : ""));
    HListRecord* list = Fruit();
    list->styleSetByProgram = c.setByProgram ? 1 : 0;
    list->triangleStyle = c.setByProgram ? UInt8(1 - c.triangles) : 1;
    if (c.setByProgram) list->triangleStyle = c.triangles;
    saisierec* context = Open(HListReference(list), c.look);
    EXPECT_EQ(list->triangleStyle, c.triangles);
    Send(context, kFormEventCloseForm);
  }
}

// A text the row cuts shows whole as a tip where the mouse rests; a text
// that fits shows none; a tip of the object's own comes first.
TEST_F(ListObjectTest, ATruncatedItemShowsWholeAsATip) {
  HListRecord* list = Fruit();
  saisierec* context = Open(HListReference(list));
  VFormObject* object = Object(context, "vList");
  debugger::Tips().shown = true;
  SetPortWindowPort(context->windowRef);
  object->ShowHelpTip(RowText(list, 2), -1);
  EXPECT_EQ(debugger::GetTipWindow(), nullptr) << "Nuts fits its row";
  object->ShowHelpTip(RowText(list, 3), -1);
  ASSERT_NE(debugger::GetTipWindow(), nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(debugger::TipWindow().text + 1),
                        debugger::TipWindow().text[0]),
            "A rather long item text that the row cuts");
  debugger::HideTipWindow(false);

  // The object's own tip comes before any row's text.
  const std::vector<UInt8> tips = {0,   1,   12,  'P', 'i', 'c', 'k', ' ',
                                   'a', ' ', 'f', 'r', 'u', 'i', 't'};
  Handle h = NewHandle(Size(tips.size()));
  std::copy(tips.begin(), tips.end(), reinterpret_cast<UInt8*>(*h));
  const UInt8 noName[1] = {0};
  AddResource(h, 'STR#', 300, noName);
  const SInt16 application = shell::AppGlobals().applicationResFile;
  shell::AppGlobals().applicationResFile = resFile_;
  Handle record = object->GetObjectRecord();
  VariableObjectRecord::varWord136::Set(record, 300);
  VariableObjectRecord::varWord138::Set(record, 1);
  clock.AdvanceTicks(200);
  object->ShowHelpTip(RowText(list, 2), -1);
  ASSERT_NE(debugger::GetTipWindow(), nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(debugger::TipWindow().text + 1),
                        debugger::TipWindow().text[0]),
            "Pick a fruit");
  shell::AppGlobals().applicationResFile = application;
  debugger::HideTipWindow(false);
  debugger::Tips().shown = false;
}

// A variable naming no live list (a number never given, a disposed list's
// reference) attaches nothing, and clicks raise nothing; a list another
// object owns stays with it.
TEST_F(ListObjectTest, NoLiveListOrAnotherOwnersListIsLeftAlone) {
  HListRecord* disposed = Fruit();
  const SInt32 stale = HListReference(disposed);
  FreeHList(disposed);
  for (SInt32 value : {SInt32(987654), stale}) {
    SCOPED_TRACE(value);
    saisierec* context = Open(value);
    auto* object = static_cast<VFormObject_List*>(Object(context, "vList"));
    EXPECT_EQ(object->GetList(), nullptr);
    Click(context, Point{30, 40});
    EXPECT_EQ(Log(), "");
    Send(context, updateEvt, UInt32(reinterpret_cast<uintptr_t>(context->windowRef)));
    Send(context, kFormEventCloseForm);
  }

  HListRecord* list = Fruit();
  saisierec* context = Open(HListReference(list), 1, HListReference(list));
  EXPECT_EQ(list->owner, Object(context, "vList"));
  EXPECT_EQ(list->areaRect.top, 10) << "laid out in the first object's rectangle";
}

// Moved and resized, the object lays its list out again in the new
// rectangle, its bar along the new right edge; a variable naming another
// list attaches that one at the next refresh.
TEST_F(ListObjectTest, TheListFollowsTheObjectsRectangleAndVariable) {
  HListRecord* list = Fruit();
  saisierec* context = Open(HListReference(list));
  auto* object = static_cast<VFormObject_List*>(Object(context, "vList"));
  auto bar = static_cast<ControlRef>(list->scrollBar);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(object->SetRect(Rect{20, 30, 80, 250}, false));
  EXPECT_EQ(list->areaRect.top, 20);
  EXPECT_EQ(list->areaRect.right, 250);
  EXPECT_EQ(list->scrollBar, bar) << "the same bar";
  Rect bounds;
  GetControlBounds(bar, &bounds);
  EXPECT_EQ(bounds.right, 250);
  EXPECT_EQ(bounds.bottom, 80);
  EXPECT_TRUE(IsControlVisible(bar));

  HListRecord* other = Fruit();
  testing::AppendTop(other, "Seeds", 4);
  Put("vList", language::test::MakeLongint(HListReference(other)));
  EXPECT_TRUE(object->RefreshContent(true));
  EXPECT_EQ(object->GetList(), other);
  EXPECT_EQ(other->owner, object);
  EXPECT_EQ(other->installed, 1);
  EXPECT_EQ(other->areaRect.top, 20);
}

// An object whose entry names a choice list shows a list made from it,
// the same one again at the next record, and the list goes with the
// object: its reference is refused afterwards.
TEST_F(ListObjectTest, AChoiceListBecomesTheObjectsOwnList) {
  Handle table = NewHandleClear(50);
  AddPseudoResource(table, 'LEQ7', 0);
  ASSERT_EQ(PseudoResError(), noErr);
  ASSERT_EQ(SaveChoiceList(7, Fruit()), noErr);
  saisierec* context = Open(0, 1, -1, 7);
  auto* object = static_cast<VFormObject_List*>(Object(context, "vList"));
  object->CallResetForRecord(false);
  HListRecord* list = object->GetList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(
      testing::RowTexts(list),
      (std::vector<std::string>{"Fruit", "Nuts", "A rather long item text that the row cuts"}));
  const SInt32 reference = HListReference(list);
  object->CallResetForRecord(false);
  EXPECT_EQ(object->GetLongValue(), reference) << "the same list";
  EXPECT_EQ(CountHListLists(), 2) << "no second list made";
  Send(context, kFormEventCloseForm);
  delete context;
  contexts.clear();
  EXPECT_EQ(HListForReference(reference), nullptr);
}

}  // namespace
}  // namespace forms::list_object_test
