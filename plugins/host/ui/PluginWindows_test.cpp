// Plug-in areas in windows of their own, the window selectors and the area
// notifiers, through the entry point with a plug-in whose entry is a
// function of this test: its area routine "%Chart" takes the reference 55
// when created and records the events it gets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "language/core/Expressions.h"
#include "language/core/LangValue.h"
#include "language/core/PluginRoutines.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "plugins/host/HostEntryPoint.h"
#include "plugins/host/ui/PluginAreas.h"
#include "plugins/host/ui/PluginNotifiers.h"
#include "plugins/host/ui/WindowSelectors.h"
#include "plugins/loading/PluginCalling.h"
#include "plugins/loading/PluginTable.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/Q7Event.h"
#include "shell/TaskUser.h"
#include "shell/ui/AppToolBar.h"
#include "shell/ui/ExternalWindows.h"
#include "shell/ui/WindowTestSupport.h"

namespace plugins {
namespace {

// Sends numbered selectors through HostEntryPoint with a filled HostParamBlock and checks what
// comes back, both in the block and in the window list, process records, notifier lists and event
// queues. The fixture registers the plug-in, one table with one field and a record for process 2,
// and the tests build on those. The plug-in's entry and the notification procedures are plain
// functions, so they reach the running test through a static pointer and store what they receive
// in its vectors. Tests on an area's properties or notifiers open the area first, because those
// selectors find it by the reference the plug-in gave at creation.
constexpr SInt32 kChartReference = 55;

// One callback as it arrived. The ids are copied out of the handle, so the record stays valid
// whatever becomes of the handle after the callback returns.
struct Notification {
  void* area;
  std::vector<SInt32> ids;
  // Sampled inside the callback, since the flag is expected to be back at 0 once the round of
  // notifications ends.
  UInt8 callActive;
};

// Order matters at both ends: current_ is set before the plug-in is registered, and the windows
// are reset while the plug-in, its selectors and process 2's record are still in place.
class PluginWindowsTest : public shell::test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    current_ = this;
    InstallPluginWindowServices();
    PluginRegistration registration;
    // A length byte of 5 and then the name. The literal is split because C is a hex digit: written
    // as one piece, the escape would swallow it and give a different first byte.
    registration.name = reinterpret_cast<const unsigned char*>(
        "\x05"
        "Chart");
    registration.entry = Entry;
    plugin_ = RegisterPlugin(registration);
    language::PluginRoutine routine;
    // Seven bytes: the length 6 and the six characters of the name. No split is needed here, as
    // the percent sign ends the hex escape.
    std::memcpy(routine.name, "\x06%Chart", 7);
    routine.key = 1;
    routine.plugin = plugin_;
    routine.areaFlag = 1;
    language::PluginRoutineTables().routines.push_back(routine);
    // The routine was pushed straight into the table, so an index built earlier must not outlive
    // the change.
    language::DisposePluginRoutineIndex();
    auto people = std::make_unique<TableStructure>();
    // A single table with a single field sets the limits the error cases rely on: table 2 and
    // field 2 are the first numbers out of range.
    people->AddField("Name", kFieldAlpha);
    OpenTableStructures().Append(std::move(people), "People");
    CreateInterprocessVariables();
    // Process 2's record, as a process that is not running keeps it.
    process2_.processNumber = 2;
    shell::GetProcessEntry(2)->savedGlobals.processContext = &process2_;
  }
  void TearDown() override {
    shell::ResetExternalWindows();
    // process2_ is a member of this fixture, so the process table must let go of its address
    // before the object is destroyed.
    shell::GetProcessEntry(2)->savedGlobals.processContext = nullptr;
    RemovePluginWindowServices();
    ReleaseInterprocessVariables();
    OpenTableStructures().Clear();
    ClearPluginTables();
    ResetHostSelectorsForTests();
    current_ = nullptr;
    WindowFixture::TearDown();
  }

  // The plug-in: command 1 is the area routine.
  static void Entry(SInt32 selector, void* params, void**, SInt32*) {
    // current_ is null outside a test's lifetime, and a call that arrives then is ignored.
    if (selector != 1 || current_ == nullptr) return;
    auto** p = static_cast<void**>(params);
    // The parameters are an array of pointers, the event first and the area's state second.
    auto* event = static_cast<HostAreaEvent*>(p[0]);
    auto* state = static_cast<HostAreaState*>(p[1]);
    current_->events_.push_back(event->what);
    // With acceptArea_ false the event is still recorded but no reference is stored, which the
    // host is expected to treat as a refusal to create the area.
    if (event->what == 16 && current_->acceptArea_) state->areaReference = kChartReference;
  }
  static void Notified(void* area, int32_t** ids, int32_t count) {
    // ids is a handle, so one dereference gives the first id and count bounds the range; ids 4, 9,
    // 4 with count 3 become a vector of three.
    Notification n{area, std::vector<SInt32>(*ids, *ids + count), PluginCalls().pluginCallActive};
    current_->notifications_.push_back(n);
  }
  // Records like Notified and then blanks the area, so a null area in a record shows that this
  // procedure ran and not the other.
  static void OtherProcedure(void* area, int32_t** ids, int32_t count) {
    Notified(area, ids, count);
    current_->notifications_.back().area = nullptr;
  }

  // The block is taken by value: the caller's own block keeps its inputs and can be sent again,
  // and answers are seen only in the returned copy.
  static HostParamBlock Call(SInt32 selector, HostParamBlock b) {
    HostEntryPoint(selector, &b);
    return b;
  }
  // 67 for a routine, in process 2; the area object.
  void* OpenArea(const char* routine = "%Chart", const std::string& title = "") {
    HostParamBlock b;
    std::strcpy(reinterpret_cast<char*>(b.text2), routine);
    // The order is top, left, bottom, right, so the window is 400 wide and 200 high. The four
    // 16-bit values fill exactly longs 0 and 1, where selector 67 reads them back.
    const Rect bounds{50, 60, 250, 460};
    std::memcpy(&b.longs[0], &bounds, sizeof bounds);
    b.text[0] = UInt8(title.size());
    std::memcpy(b.text + 1, title.data(), title.size());
    // Process 2 is current only during the call, so the window is opened on its behalf and the
    // test goes on as process 0.
    shell::SetCurrentProcessNumber(2);
    HostEntryPoint(67, &b);
    shell::SetCurrentProcessNumber(0);
    // Selector 67 clears this field before it tries to open the window, so null means that no
    // window was made.
    return b.handleOrPtr;
  }
  static HostParamBlock Watch(SInt32 selector, SInt32 id, HostNotifyProc procedure = Notified,
                              const char* variable = "vWatched") {
    HostParamBlock b;
    // The area is named by its reference cast to a pointer, not by the area object that OpenArea
    // returns.
    b.handleOrPtr = reinterpret_cast<void*>(intptr_t(kChartReference));
    b.longAddresses[0] = reinterpret_cast<void*>(procedure);
    b.longs[1] = id;
    b.longs[2] = 1000 + id;
    b.byte8 = 1;  // interprocess
    b.text[0] = UInt8(std::strlen(variable));
    std::memcpy(b.text + 1, variable, b.text[0]);
    // Table and field are filled in for the selectors that watch data; the same block can then
    // serve 500 and 502.
    b.tableNumber = 1;
    b.fieldNumber = 1;
    HostEntryPoint(selector, &b);
    return b;
  }
  // Sets an interprocess variable, the scope Watch asks for with byte8; in another scope the
  // notifier would not see the assignment.
  static void Assign(const char* name, SInt32 n) {
    Str255 pname;
    pname[0] = UInt8(std::strlen(name));
    std::memcpy(pname + 1, name, pname[0]);
    LangValue v;
    v.type = kLongintType;
    v.longint = n;
    SetTypedVariable(nullptr, kInterprocessScope, pname, &v, nullptr, nullptr);
  }
  // Runs one round of checks and returns one inner vector per callback, not per notifier, then
  // empties the record. Tests that need the area or the call flag run the round themselves and
  // clear afterwards.
  std::vector<std::vector<SInt32>> Fired() {
    NotifyAllPluginAreas();
    std::vector<std::vector<SInt32>> out;
    for (const Notification& n : notifications_) out.push_back(n.ids);
    notifications_.clear();
    return out;
  }
  // Indexes start at 1. The entry is looked up on each use, so no pointer is kept across calls
  // that may change the list.
  shell::ExternalWindowEntry* Entry1() { return shell::GetExternalWindowEntry(1); }

  shell::taskuser process2_;
  SInt16 plugin_ = 0;
  bool acceptArea_ = true;
  std::vector<UInt16> events_;
  std::vector<Notification> notifications_;
  static inline PluginWindowsTest* current_ = nullptr;
};

TEST_F(PluginWindowsTest, AWindowShowsThePluginsAreaAndClosesByItsObject) {
  void* area = OpenArea();
  ASSERT_NE(area, nullptr);
  ASSERT_EQ(shell::CountExternalWindows(), 1);
  EXPECT_EQ(Entry1()->areaRecord, area);
  EXPECT_EQ(AreaRecordPlugin(area), plugin_);
  EXPECT_EQ(events_, (std::vector<UInt16>{16, 20}));
  Str255 title;
  GetWTitle(Entry1()->window, title);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Untitled");

  // 66: by area object; an empty title becomes the default one.
  HostParamBlock b;
  b.handleOrPtr = area;
  b.text[0] = 5;
  std::memcpy(b.text + 1, "Chart", 5);
  b = Call(66, b);
  EXPECT_EQ(b.shortArgument, 1);
  GetWTitle(Entry1()->window, title);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Chart");
  HostParamBlock byWindow;
  // No area object is given, so the selector falls back to the window in pointer. The text is
  // empty, so it puts the default title back over the one just set.
  byWindow.pointer = reinterpret_cast<intptr_t>(Entry1()->window);
  byWindow = Call(66, byWindow);
  EXPECT_EQ(byWindow.shortArgument, 1);
  GetWTitle(Entry1()->window, title);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Untitled");
  HostParamBlock unknown;
  // The address of a local block serves as a value that no window has as its area object.
  unknown.handleOrPtr = &b;
  EXPECT_EQ(Call(66, unknown).shortArgument, 0);

  // 68: the index, and the window is gone.
  HostParamBlock close;
  close.handleOrPtr = area;
  shell::SetCurrentProcessNumber(2);
  close = Call(68, close);
  shell::SetCurrentProcessNumber(0);
  EXPECT_EQ(close.pointer, 1);
  EXPECT_EQ(shell::CountExternalWindows(), 0);
  // The old address is only a key to search for now. pointer still holds 1 from the first close,
  // so the 0 below shows that the selector wrote it anew.
  close.handleOrPtr = area;
  EXPECT_EQ(Call(68, close).pointer, 0);
}

TEST_F(PluginWindowsTest, NoAreaWithoutTheRoutineOrItsReference) {
  EXPECT_EQ(OpenArea("%Missing"), nullptr);
  // The routine exists this time and does run, but leaves no reference; the first call failed
  // earlier, on the name.
  acceptArea_ = false;
  EXPECT_EQ(OpenArea(), nullptr);
  EXPECT_EQ(shell::CountExternalWindows(), 0);
}

TEST_F(PluginWindowsTest, DragAndDropPropertiesOfAPluginWindow) {
  ASSERT_NE(OpenArea(), nullptr);
  // A table of one entry whose margins are all `fill` bytes; `capacity`
  // above 1 claims more entries than the block holds.
  const auto block = [](SInt16 version, UInt8 fill, SInt16 capacity = 1) {
    // 26 bytes of header and 70 for one entry, 96 in all. Version is at 0, the filled bytes at 2
    // to 17, capacity at 22 and count at 24. A capacity of 2 would need 26 + 140 = 166 bytes.
    Handle h = NewHandleClear(26 + 70);
    std::memcpy(*h, &version, 2);
    std::memset(*h + 2, fill, 16);
    const SInt16 count = 1;
    std::memcpy(*h + 22, &capacity, 2);
    std::memcpy(*h + 24, &count, 2);
    return h;
  };
  const auto set = [](Handle h, SInt32 reference) {
    HostParamBlock b;
    b.handleOrPtr = h;
    b.longs[0] = reference;
    // Preset to a value no case expects, so a 0 that comes back was written during the call.
    b.error = 99;
    return Call(524, b);
  };
  const auto get = [](SInt32 reference) {
    HostParamBlock b;
    b.longs[0] = reference;
    // Preset to something other than null, so a null answer shows that the selector cleared it.
    b.handleOrPtr = &b;
    return Call(525, b);
  };
  Handle first = block(1, 0xAB);
  EXPECT_EQ(set(first, kChartReference).error, 0);
  DisposeHandle(first);  // the properties keep a copy
  HostParamBlock got = get(kChartReference);
  EXPECT_EQ(got.error, 0);
  ASSERT_NE(got.handleOrPtr, nullptr);
  // Byte 10 lies within the filled range 2 to 17, so it tells which block's contents are held.
  EXPECT_EQ(UInt8((*static_cast<Handle>(got.handleOrPtr))[10]), 0xAB);
  // A block of another version changes nothing.
  Handle other = block(2, 0xCD);
  EXPECT_EQ(set(other, kChartReference).error, 0);
  DisposeHandle(other);
  EXPECT_EQ(UInt8((*static_cast<Handle>(get(kChartReference).handleOrPtr))[10]), 0xAB);
  // A block claiming room it does not have is refused: an empty table.
  Handle tooShort = block(1, 0xEF, 2);
  EXPECT_EQ(set(tooShort, kChartReference).error, 0);
  DisposeHandle(tooShort);
  Handle table = static_cast<Handle>(get(kChartReference).handleOrPtr);
  ASSERT_NE(table, nullptr);
  // The same 96 bytes as a table of one entry, but cleared: byte 10 is neither the refused 0xEF
  // nor the earlier 0xAB.
  EXPECT_EQ(GetHandleSize(table), 96);
  EXPECT_EQ(UInt8((*table)[10]), 0);
  // No block removes them: 525 then gives no block and no error.
  EXPECT_EQ(set(nullptr, kChartReference).error, 0);
  got = get(kChartReference);
  EXPECT_EQ(got.handleOrPtr, nullptr);
  EXPECT_EQ(got.error, 0);
  // Nothing matches: -1.
  EXPECT_EQ(set(nullptr, 9).error, -1);
  // The handle is null here as well; only the error tells an unknown reference from an area
  // without properties.
  EXPECT_EQ(get(9).error, -1);
  HostParamBlock pointer;
  pointer.handleOrPtr = &pointer;
  pointer = Call(536, pointer);
  EXPECT_EQ(pointer.error, -1);
  EXPECT_EQ(pointer.handleOrPtr, nullptr);
}

TEST_F(PluginWindowsTest, AVariableAssignedBetweenChecksFiresOnce) {
  ASSERT_NE(OpenArea(), nullptr);
  Assign("vWatched", 1);
  EXPECT_EQ(Watch(500, 7).error, 0);
  ASSERT_NE(Entry1()->notifiers, nullptr);
  // The value assigned before the watch is the starting point, so attaching does not itself count
  // as a change.
  EXPECT_TRUE(Fired().empty());
  Assign("vWatched", 2);
  // Called directly because Fired would drop the area and the call flag, which are checked next.
  NotifyAllPluginAreas();
  ASSERT_EQ(notifications_.size(), 1u);
  EXPECT_EQ(notifications_[0].ids, (std::vector<SInt32>{7}));
  EXPECT_EQ(notifications_[0].area, Entry1()->areaRecord);
  // The call runs under a plug-in call's state, put back afterwards.
  EXPECT_EQ(notifications_[0].callActive, 1);
  EXPECT_EQ(PluginCalls().pluginCallActive, 0);
  notifications_.clear();
  // Firing has taken the new value in, so the same assignment is not reported twice.
  EXPECT_TRUE(Fired().empty());
  // 539 takes the change in without firing.
  Assign("vWatched", 3);
  HostParamBlock rearm;
  rearm.handleOrPtr = reinterpret_cast<void*>(intptr_t(kChartReference));
  // Selectors 539 and 503 take the id in long 0, while Watch passes it in long 1.
  rearm.longs[0] = 7;
  Call(539, rearm);
  EXPECT_TRUE(Fired().empty());
}

TEST_F(PluginWindowsTest, NotifiersFireInListOrderAndGoByTheirId) {
  ASSERT_NE(OpenArea(), nullptr);
  Watch(500, 4, Notified, "vA");
  Watch(500, 9, Notified, "vB");
  Watch(500, 4, Notified, "vC");
  Assign("vA", 1);
  Assign("vB", 1);
  Assign("vC", 1);
  // One callback carries all three ids, in the order they were attached, with the repeated 4 kept.
  EXPECT_EQ(Fired(), (std::vector<std::vector<SInt32>>{{4, 9, 4}}));
  // 500 on an area with a list gives every notifier the new procedure.
  Watch(500, 5, OtherProcedure, "vD");
  Assign("vA", 2);
  NotifyAllPluginAreas();
  ASSERT_EQ(notifications_.size(), 1u);
  // vA was attached with Notified, yet the blanked area shows that OtherProcedure was called for
  // it.
  EXPECT_EQ(notifications_[0].area, nullptr);
  notifications_.clear();
  // 503 removes both with id 4; the last one removed deletes the list.
  HostParamBlock remove;
  remove.handleOrPtr = reinterpret_cast<void*>(intptr_t(kChartReference));
  remove.longs[0] = 4;
  Call(503, remove);
  Assign("vA", 3);
  Assign("vC", 3);
  EXPECT_TRUE(Fired().empty());
  // These are the two left, vB with 9 and vD with 5; the list must exist until the second is
  // removed.
  for (SInt32 id : {9, 5}) {
    remove.longs[0] = id;
    Call(503, remove);
  }
  EXPECT_EQ(Entry1()->notifiers, nullptr);
  // A deleted list is no dead end: the next request builds a new one.
  Watch(500, 6);
  EXPECT_NE(Entry1()->notifiers, nullptr);
}

TEST_F(PluginWindowsTest, SelectionNotifiersFireOnlyInTheirProcess) {
  ASSERT_NE(OpenArea(), nullptr);
  shell::SetCurrentProcessNumber(3);
  EXPECT_EQ(Watch(502, 8).error, 0);
  // Raising the table's change counter is what the notifier sees as a new selection.
  GetTableState(1)->changeCounter += 1;
  shell::SetCurrentProcessNumber(4);
  EXPECT_TRUE(Fired().empty());
  shell::SetCurrentProcessNumber(3);
  // The check under process 4 must not use the change up: it is still pending when process 3 is
  // current again.
  EXPECT_EQ(Fired(), (std::vector<std::vector<SInt32>>{{8}}));
  shell::SetCurrentProcessNumber(0);
}

TEST_F(PluginWindowsTest, WatchRequestsThatAttachNothing) {
  // 501 needs an existing field, so field 0 gives 4003. The 502 cases fail on the table number
  // alone, with 4001.
  struct Case {
    SInt32 selector;
    SInt16 table, field;
    SInt16 error;
  } cases[] = {
      {501, 2, 1, 4001}, {501, 0, 1, 4001}, {501, 1, 2, 4003},
      {501, 1, 0, 4003}, {502, 2, 0, 4001}, {502, -1, 0, 4001},
  };
  ASSERT_NE(OpenArea(), nullptr);
  for (const Case& c : cases) {
    HostParamBlock b;
    b.handleOrPtr = reinterpret_cast<void*>(intptr_t(kChartReference));
    b.longAddresses[0] = reinterpret_cast<void*>(&Notified);
    b.tableNumber = c.table;
    b.fieldNumber = c.field;
    EXPECT_EQ(Call(c.selector, b).error, c.error) << c.selector << " " << c.table;
  }
  EXPECT_EQ(Entry1()->notifiers, nullptr);
  // An area no one shows holds nothing.
  HostParamBlock lost;
  lost.handleOrPtr = reinterpret_cast<void*>(intptr_t(3));
  lost.tableNumber = 1;
  lost.fieldNumber = 1;
  // An error of 0 does not prove that something was attached, so the notifier list is checked as
  // well.
  EXPECT_EQ(Call(501, lost).error, 0);
  EXPECT_EQ(Entry1()->notifiers, nullptr);
  lost.byte8 = 1;
  EXPECT_EQ(Call(597, lost).error, -1);
}

TEST_F(PluginWindowsTest, ToolBarFlagsAndFormlessAnswers) {
  // The starting state is read and not assumed, so the checks below compare with it, and two
  // toggles must lead back to it.
  const bool shownBefore = Call(178, HostParamBlock{}).longs[0] != 0;
  HostParamBlock toggle;
  toggle.longs[0] = 2;
  Call(179, toggle);
  EXPECT_NE(Call(178, HostParamBlock{}).longs[0] != 0, shownBefore);
  Call(179, toggle);
  HostParamBlock state = Call(178, HostParamBlock{});
  EXPECT_EQ(state.longs[0] != 0, shownBefore);
  EXPECT_EQ(state.longs[1], shell::GetToolBarHeight(shell::AppToolBar(), -1));
  HostParamBlock other;
  // Only 0, 1 and 2 act; any other value leaves the tool bar as it was.
  other.longs[0] = 7;
  Call(179, other);
  EXPECT_EQ(Call(178, HostParamBlock{}).longs[0] != 0, shownBefore);

  // No form window in this server.
  HostParamBlock page;
  // Both selectors give a fixed answer, 1 for 80 and 0 for 180; the 9 put in first shows that it
  // is really written.
  page.longs[0] = 9;
  EXPECT_EQ(Call(80, page).longs[0], 1);
  HostParamBlock drag;
  drag.longs[0] = 9;
  EXPECT_EQ(Call(180, drag).longs[0], 0);

  // Windows the list does not hold answer -1.
  HostParamBlock flag;
  flag.handleOrPtr = &flag;
  EXPECT_EQ(Call(419, flag).error, -1);
  EXPECT_EQ(Call(422, flag).error, -1);
  WindowRef floating = Window(2, kFloatingWindowClass, Rect{10, 10, 50, 50}, shell::kLayerFloating);
  flag.handleOrPtr = floating;
  // The selector writes error only on failure. The two failed calls above worked on copies, so no
  // -1 is carried into this one.
  flag = Call(419, flag);
  EXPECT_EQ(flag.error, 0);
  EXPECT_EQ(flag.byte8, 1);

  // 414: the abort flag; 0 for a number that is no process.
  process2_.abortRequested = 1;
  HostParamBlock abort;
  abort.longs[0] = 2;
  EXPECT_EQ(Call(414, abort).byte8, 1);
  abort.longs[0] = 999;
  // 999 is above the process count, so no record is looked up; the preset 7 shows that 0 is stored
  // and not just left.
  abort.byte8 = 7;
  EXPECT_EQ(Call(414, abort).byte8, 0);
}

TEST_F(PluginWindowsTest, PointerRecordsToFieldsAndTables) {
  // Field 0 is valid and points to the table itself. Table 0 is left out because it asks for a
  // variable pointer instead; -1 is not 0, so it counts as a table number and fails.
  struct Case {
    SInt16 table, field;
    SInt16 error;
  } cases[] = {{1, 0, 0}, {1, 1, 0}, {2, 0, 4001}, {-1, 0, 4001}, {1, 2, 4003}, {1, -1, 4003}};
  for (const Case& c : cases) {
    HostParamBlock b;
    b.tableNumber = c.table;
    b.fieldNumber = c.field;
    b.handleOrPtr = &b;
    b = Call(513, b);
    EXPECT_EQ(b.error, c.error) << c.table << " " << c.field;
    if (c.error != 0) {
      EXPECT_EQ(b.handleOrPtr, nullptr);
      continue;
    }
    auto h = static_cast<Handle>(b.handleOrPtr);
    ASSERT_NE(h, nullptr);
    // The size of one pointer record, which is copied below and decoded to show that table and
    // field survive the round trip.
    ASSERT_EQ(GetHandleSize(h), 42);
    PointerRecord record;
    std::memcpy(record.bytes, *h, sizeof record.bytes);
    const language::PointerTarget target = language::ReadPointerRecord(record);
    EXPECT_EQ(target.kind, language::kFieldPointerKind);
    EXPECT_EQ(target.field.table, c.table);
    EXPECT_EQ(target.field.field, c.field);
    EXPECT_EQ(target.field.pathCount, 0);
    // Each successful call allocates a new handle that the caller owns, unlike the block of 525,
    // which stays with the properties.
    DisposeHandle(h);
  }
}

TEST_F(PluginWindowsTest, ProgressRectangleAndDialogState) {
  shell::taskuser* process = &process2_;
  // The current context is replaced by a fixture member, so it has to be put back before the test
  // ends.
  void* saved = platform::gProcessGlobals.processContext;
  platform::gProcessGlobals.processContext = process;
  HostParamBlock b;
  b.longs[0] = 0x10005;  // left, cut to 16 bits
  // The longs come as left, top, right, bottom, while a Rect is stored top first, so the selector
  // swaps each pair. For left, 0x10005 is 65541, and its low 16 bits are 5.
  b.longs[1] = 6;
  b.longs[2] = 70;
  b.longs[3] = 80;
  Call(121, b);
  EXPECT_EQ(process->progressWindowRect.left, 5);
  EXPECT_EQ(process->progressWindowRect.top, 6);
  EXPECT_EQ(process->progressWindowRect.right, 70);
  EXPECT_EQ(process->progressWindowRect.bottom, 80);
  // 2 means that record calls are let through; it is reached only while the server has not been
  // marked as started, since that answer, 1, is decided first.
  EXPECT_EQ(Call(535, HostParamBlock{}).longs[0], 2);
  process->recordCallBlocked = 1;
  EXPECT_EQ(Call(535, HostParamBlock{}).longs[0], 0);
  process->recordCallBlocked = 0;
  platform::gProcessGlobals.processContext = saved;
}

TEST_F(PluginWindowsTest, AKeyGoesToTheOwnerOfTheWindowItWouldReach) {
  // Process 3's window has the focus: keys go there.
  shell::ActivateAppWindow(Window(3), false, true);
  // Both queues are emptied after the activation, so the counts below cover only the posted
  // events.
  ClearQueue(3);
  ClearQueue(4);
  const auto post = [](UInt16 what, SInt32 process) {
    const EventRecord record{what, 'a', 0, Point{0, 0}, 0};
    // The test holds a reference of its own and releases it at the end, which leaves the queued
    // event's reference to keep the node alive.
    auto* node = new ::VQ7Event(nullptr, &record);
    HostParamBlock b;
    b.handleOrPtr = node;
    b.longs[0] = process;
    HostEntryPoint(560, &b);
    EXPECT_EQ(node->refCount, 2);  // the queued event carries it
    ::ReleaseEventNode(node);
  };
  // Sent to process 0, the key is redirected to the owner of the window that would receive it,
  // process 3.
  post(keyDown, 0);
  ASSERT_EQ(Queue(3).size(), 1u);
  EXPECT_EQ(Queue(3)[0].what, keyDown);
  // Any other event goes where it is sent.
  post(mouseUp, 4);
  ASSERT_EQ(Queue(4).size(), 1u);
  EXPECT_EQ(Queue(4)[0].what, mouseUp);
  // Still the one key event: the mouse event was not redirected to the focused window.
  EXPECT_EQ(Queue(3).size(), 1u);
}

TEST_F(PluginWindowsTest, TipsShowOnlyWhileTipsAreOn) {
  const Rect frame{0, 0, 20, 100};
  HostParamBlock b;
  b.longAddresses[0] = const_cast<Rect*>(&frame);
  // This tag makes the selector read the title from text; without it the name in text2 would be
  // shown.
  b.pointer = 'TIPS';
  b.text[0] = 3;
  std::memcpy(b.text + 1, "tip", 3);
  // With this tag, longs 2 and 3 are left and top; without it the tip would be placed by the
  // mouse, which a test cannot foresee.
  b.longs[1] = 'WHER';
  b.longs[2] = 200;
  b.longs[3] = 150;
  TipsOn() = false;
  Call(305, b);
  EXPECT_EQ(shell::WindowList().tipWindow, nullptr);
  TipsOn() = true;
  Call(305, b);
  WindowRef tip = shell::WindowList().tipWindow;
  ASSERT_NE(tip, nullptr);
  Rect bounds;
  GetWindowBounds(tip, kWindowContentRgn, &bounds);
  EXPECT_EQ(bounds.left, 200);
  EXPECT_EQ(bounds.top, 150);
  // The frame gives only the size: 100 - 0 wide, so the tip runs from 200 to 300 whatever the
  // frame's own position.
  EXPECT_EQ(bounds.right - bounds.left, 100);
  Str255 title;
  GetWTitle(tip, title);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "tip");
}

}  // namespace
}  // namespace plugins
