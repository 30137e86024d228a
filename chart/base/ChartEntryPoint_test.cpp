#include "chart/base/ChartEntryPoint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "chart/base/ChartCallHost.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/DateTimeUtils.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/ResponderTestSupport.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/TextServices.h"
#include "plugins/host/HostEntryPoint.h"

namespace chart_entry_test {
namespace {

// What the chart area code does for a selector, as the tests set it.
struct Served {
  std::vector<SInt32> selectors;
  std::vector<SInt16> commandSources;
  std::function<void(SInt32 command, SInt32* result)> command;
};
Served* gServed = nullptr;

// The module as the host holds it: the plug-in's data slot, over the real
// host entry point and the application's resources.
class ChartEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedCallback_ = HostHooks().hostCallback;
    HostHooks().hostCallback = plugins::HostEntryPoint;
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    resFile_ = platform::OpenResFileAtPath(resources, fsRdPerm);
    ASSERT_GT(resFile_, 0);
    gServed = &served_;
  }
  void TearDown() override {
    // The daemon's policy answers the note of areas left open.
    if (cell_ != nullptr) ShutDown();
    gServed = nullptr;
    ResetChartEntryForTests();
    plugins::ResetHostSelectorsForTests();
    platform::sim::ResetMemoryHooks();
    HostHooks().hostCallback = savedCallback_;
    if (resFile_ > 0) CloseResFile(resFile_);
  }

 public:
  void StartUp() {
    HostStartRecord start{};
    SInt32 result = 77;
    ChartEntryPoint(kChartSelStartUp, &start, &cell_, &result);
    EXPECT_EQ(result, 77);  // start-up answers nothing
  }
  void ShutDown() {
    SInt32 result = 77;
    ChartEntryPoint(kChartSelShutDown, nullptr, &cell_, &result);
    EXPECT_EQ(result, 77);
  }
  SInt32 Call(SInt32 selector, void* object = nullptr, SInt32 result = 5) {
    ChartEntryPoint(selector, object, &cell_, &result);
    return result;
  }
  ChartGlobals* Globals() { return ChartGlobalsInCell(&cell_); }

 protected:
  // Every selector the area code would serve is recorded; a command may
  // run `served_.command`.
  static void FillSelectors() {
    ChartSelectors().areaEvent = [](void*) { gServed->selectors.push_back(kChartSelAreaEvent); };
    ChartSelectors().pictureQuery = [](SInt32 selector, void*, SInt32* result) {
      gServed->selectors.push_back(selector);
      *result = -1;
    };
    ChartSelectors().runCommand = [](SInt32 command, void*, SInt32* result) {
      gServed->selectors.push_back(command);
      gServed->commandSources.push_back(gChartGlobals->commandSource);
      if (gServed->command) gServed->command(command, result);
    };
  }

  // A cleared area linked at the end of the chain by hand, as the area
  // code will make them.
  ChartAreaHandle LinkArea(bool commandArea) {
    Handle h = NewHandleClear(Size(sizeof(ChartArea)));
    EXPECT_NE(h, nullptr);
    ChartArea* area = new (*h) ChartArea;
    area->commandArea = commandArea ? 1 : 0;
    area->objects = NewHandleClear(2);  // an empty object list
    const ChartAreaHandle handle = reinterpret_cast<ChartAreaHandle>(h);
    ChartAreaHandle* link = &gChartGlobals->areaList;
    while (*link != nullptr) link = &(**link)->next;
    *link = handle;
    return handle;
  }
  void UnlinkAndDispose(ChartAreaHandle area) {
    ChartAreaHandle* link = &gChartGlobals->areaList;
    while (*link != nullptr && *link != area) link = &(**link)->next;
    ASSERT_EQ(*link, area);
    *link = (*area)->next;
    DisposeHandle((*area)->objects);
    DisposeHandle(reinterpret_cast<Handle>(area));
  }

  void* cell_ = nullptr;
  Served served_;

 private:
  HostCallbackProc savedCallback_ = nullptr;
  SInt16 resFile_ = 0;
};

TEST_F(ChartEntryTest, StartUpBuildsTheGlobalsFromTheHostAndTheModulesResources) {
  StartUp();
  ChartGlobals* g = Globals();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g, gChartGlobals);
  EXPECT_TRUE(HGetState(static_cast<Handle>(cell_)) & 0x80) << "the block stays locked";
  EXPECT_EQ(g->hostVersion, 2053);
  EXPECT_EQ(g->hostStoresDocuments, 0);
  EXPECT_EQ(g->commandsEnabled, 1);
  EXPECT_EQ(g->depth, 0);
  for (UInt8 flag : {g->eventSeen, g->colorQD, g->usePalette, g->waitWithMouseRegion, g->reserved1})
    EXPECT_EQ(flag, 1);
  EXPECT_EQ(g->useTempMemory, 0);
  EXPECT_EQ(g->enabledScripts, 1);
  EXPECT_EQ(g->decimalPoint, '.');
  EXPECT_EQ(g->dateOrder, 0);
  EXPECT_EQ(g->screenRect.right - g->screenRect.left, 1024);
  EXPECT_EQ(g->screenRect.bottom - g->screenRect.top, 768);
  EXPECT_NE(g->tsmDocument, nullptr);
  EXPECT_FALSE(GetFractEnable());
  // The seven tools: cursors 14500 to 14506; kinds, the text tool's option
  // and the polygon's subtype.
  struct Tool {
    UInt8 kind, option, subtype;
  };
  const Tool tools[kChartToolCount] = {{0, 0, 0}, {0, 1, 0}, {2, 0, 0}, {1, 0, 0},
                                       {1, 0, 0}, {1, 0, 0}, {2, 0, 1}};
  for (int i = 0; i < kChartToolCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g->tools[i].cursorId, 14500 + i);
    EXPECT_EQ(g->tools[i].kind, tools[i].kind);
    EXPECT_EQ(g->tools[i].option, tools[i].option);
    EXPECT_EQ(g->tools[i].subtype, tools[i].subtype);
  }
  // 'DPRF' 14500 as it stands in the resources, its suffix "(CT)".
  Handle prefs = GetResource('DPRF', 14500);
  ASSERT_NE(prefs, nullptr);
  ASSERT_EQ(GetHandleSize(prefs), kChartDrawPrefsSize);
  EXPECT_EQ(std::memcmp(g->drawPrefs, *prefs, kChartDrawPrefsSize), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g->drawPrefs + 3), g->drawPrefs[2]), "(CT)");
  // 'Tmpl' 14500 and 'CHR#' 14510.
  EXPECT_EQ(g->defaultSaveThroughHost, 1);
  EXPECT_EQ(g->defaultOpenThroughHost, 1);
  EXPECT_EQ(g->markChar, 0x12);
  EXPECT_EQ(g->listChars[0], '[');
  EXPECT_EQ(g->listChars[1], ']');
  EXPECT_EQ(g->char3, ' ');
  EXPECT_EQ(g->displayColors, 2);
  EXPECT_EQ(g->colorMenuColors, 2);
  EXPECT_EQ(g->pictureFileTypes[0], OSType('PICT'));
  EXPECT_EQ(g->pictureFileTypes[1], OSType('PICT'));
  // Black, red, green, blue, cyan, magenta, yellow as QuickDraw has them,
  // packed with red in the low byte: each colour's strong channels.
  const UInt32 strong[7] = {0, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0xFF00FF, 0x00FFFF};
  EXPECT_EQ(g->classicColors[0], 0);
  for (int i = 1; i < 7; ++i) {
    SCOPED_TRACE(i);
    const UInt32 packed = UInt32(g->classicColors[i]);
    EXPECT_EQ(packed & 0xFF000000u, 0u);
    for (int channel = 0; channel < 3; ++channel) {
      const UInt32 mask = 0xFFu << (8 * channel);
      const UInt32 value = (packed & mask) >> (8 * channel);
      if (strong[i] & mask)
        EXPECT_GE(value, 0x80u) << channel;
      else
        EXPECT_LE(value, 0x20u) << channel;
    }
  }
  // A host from 1104 on keeps an error table per process: a count of 0.
  ASSERT_NE(g->lastErrors, nullptr);
  EXPECT_EQ(GetHandleSize(g->lastErrors), 4);
}

// The separator and the date order follow the system's number format
// record, whatever it holds when the module starts.
TEST_F(ChartEntryTest, StartUpTakesTheSeparatorAndDateOrderOfTheNumberFormat) {
  Handle itl0 = GetIntlResource(0);
  ASSERT_NE(itl0, nullptr);
  Intl0Rec* numbers = reinterpret_cast<Intl0Rec*>(*itl0);
  numbers->decimalPt = ',';
  numbers->dateOrder = dmy;
  StartUp();
  platform::sim::ResetIntlResources();
  ASSERT_NE(Globals(), nullptr);
  EXPECT_EQ(Globals()->decimalPoint, ',');
  EXPECT_EQ(Globals()->dateOrder, dmy);
}

// Commands that must do nothing: the result cell keeps what the host put
// in it and no code of the module runs.
TEST_F(ChartEntryTest, CommandsBeforeOrAfterAStoppedStartUpAndTheIdleSelectorsDoNothing) {
  FillSelectors();
  struct Case {
    const char* what;
    std::function<void(ChartEntryTest*)> before;
    std::vector<SInt32> selectors;
    UInt8 commandsEnabled;  // after the start-up, when there is one
  };
  const Case cases[] = {
      {"no start-up", nullptr, {2, 13, 32767}, 0},
      {"a host older than 1317",
       [](ChartEntryTest* t) {
         plugins::SetHostSelector(56, [](HostParamBlock* b) { b->longs[1] = 1316; });
         t->StartUp();
       },
       {2, 13, 32767},
       0},
      {"less than 0x80000 free bytes",
       [](ChartEntryTest* t) {
         platform::sim::SetMemoryBudget(platform::sim::LiveBlockBytes() + 0x80000 - 1);
         t->StartUp();
         platform::sim::SetMemoryBudget(-1);
       },
       {2, 13, 32767},
       0},
      {"selectors that name nothing",
       [](ChartEntryTest* t) { t->StartUp(); },
       {0, -3, -7, -100, 32768, 40000},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    served_ = Served{};
    plugins::ResetHostSelectorsForTests();
    if (c.before) c.before(this);
    if (ChartGlobals* g = Globals()) {
      EXPECT_EQ(g->commandsEnabled, c.commandsEnabled);
      if (c.commandsEnabled == 0) {
        EXPECT_EQ(g->lastErrors, nullptr) << "the settings were never loaded";
      }
    }
    for (SInt32 selector : c.selectors) {
      EXPECT_EQ(Call(selector, nullptr, 1234), 1234) << selector;
      EXPECT_FALSE(ChartLastCallServed()) << selector;
    }
    EXPECT_TRUE(served_.selectors.empty());
    if (cell_ != nullptr) ShutDown();
    EXPECT_EQ(cell_, nullptr);
  }
}

TEST_F(ChartEntryTest, EachSelectorGoesToItsMemberOfTheTableAndCommandsComeFromTheLanguage) {
  StartUp();
  // Before the area code fills the table, nothing serves them.
  EXPECT_EQ(Call(27, nullptr, 0), 0);
  EXPECT_FALSE(ChartLastCallServed());
  FillSelectors();
  served_.command = [](SInt32 command, SInt32* result) { *result = command * 10; };
  EXPECT_EQ(Call(kChartSelAreaEvent), 5);
  EXPECT_EQ(Call(kChartSelPictureFromData), -1);
  EXPECT_EQ(Call(kChartSelPictureFromFile), -1);
  EXPECT_EQ(Call(kChartSelPictureFromArea), -1);
  EXPECT_EQ(Call(2), 20);
  EXPECT_TRUE(ChartLastCallServed());
  EXPECT_EQ(Call(32767), 327670);
  EXPECT_EQ(served_.selectors, (std::vector<SInt32>{1, -4, -5, -6, 2, 32767}));
  EXPECT_EQ(served_.commandSources, (std::vector<SInt16>{2, 2}));
  EXPECT_EQ(Globals()->depth, 0);
}

// A command run from inside another (a method an area event started) gives
// the outer call its area back, or none when it closed that area.
TEST_F(ChartEntryTest, ANestedCallGivesTheOuterAreaBackUnlessItClosedIt) {
  StartUp();
  FillSelectors();
  const ChartAreaHandle outer = LinkArea(false);
  const ChartAreaHandle other = LinkArea(false);
  struct Case {
    bool closeOuter;
    ChartAreaHandle currentAfter;
  };
  for (const Case& c : {Case{false, outer}, Case{true, nullptr}}) {
    SCOPED_TRACE(c.closeOuter);
    std::vector<SInt16> depths;
    ChartAreaHandle seenAfterInner = nullptr;
    served_.command = [&](SInt32 command, SInt32*) {
      depths.push_back(gChartGlobals->depth);
      if (command == 50) {
        EXPECT_TRUE(ChartSelectArea(outer));
        Call(51);
        seenAfterInner = gChartGlobals->currentArea;
        Call(0);  // a nested call that does nothing answers for itself alone
      } else {
        EXPECT_TRUE(ChartSelectArea(other));
        if (c.closeOuter) UnlinkAndDispose(outer);
      }
    };
    Call(50);
    EXPECT_TRUE(ChartLastCallServed());
    EXPECT_EQ(depths, (std::vector<SInt16>{1, 2}));
    EXPECT_EQ(seenAfterInner, c.currentAfter);
    EXPECT_EQ(Globals()->depth, 0);
  }
  // At depth 1 the area the call chose stays current.
  served_.command = [&](SInt32, SInt32*) { EXPECT_TRUE(ChartSelectArea(other)); };
  Call(2);
  EXPECT_EQ(Globals()->currentArea, other);
}

TEST_F(ChartEntryTest, SelectAreaTakesOnlyAreasOfTheChain) {
  StartUp();
  const ChartAreaHandle first = LinkArea(false);
  const ChartAreaHandle second = LinkArea(true);
  EXPECT_TRUE(ChartSelectArea(second));
  EXPECT_EQ(Globals()->currentArea, second);
  Handle stranger = NewHandleClear(Size(sizeof(ChartArea)));
  EXPECT_FALSE(ChartSelectArea(reinterpret_cast<ChartAreaHandle>(stranger)));
  EXPECT_EQ(Globals()->currentArea, nullptr);
  EXPECT_FALSE(ChartSelectArea(nullptr));
  DisposeHandle(stranger);
  UnlinkAndDispose(first);
  EXPECT_TRUE(ChartSelectArea(second));
  EXPECT_FALSE(ChartSelectArea(first));
}

// Shut-down closes every area of the chain and frees all the module
// holds; the note alert comes once when command areas other than the
// default one were left open.
TEST_F(ChartEntryTest, ShutDownFreesEverythingAndTellsOnceOfCommandAreasLeftOpen) {
  // A first run loads the resources the module reads, which stay with the
  // resource file, as does the note's text.
  StartUp();
  ShutDown();
  ASSERT_NE(GetResource('STR#', 14510), nullptr);
  const SInt32 handlesBefore = platform::sim::LiveHandleCount();
  struct Case {
    const char* what;
    std::vector<bool> commandAreas;
    bool lastIsDefault;
    int alerts;
  };
  const Case cases[] = {
      {"two command areas", {true, true}, false, 1},
      {"a form's area", {false}, false, 0},
      {"the default area", {false, true}, true, 0},
      {"no area", {}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartUp();
    ASSERT_NE(Globals(), nullptr);
    ChartAreaHandle last = nullptr;
    for (bool command : c.commandAreas) last = LinkArea(command);
    if (c.lastIsDefault) Globals()->defaultArea = last;
    // The prototype objects of the shape tools go with the module.
    Globals()->tools[3].prototype = NewHandleClear(16);
    int alerts = 0;
    {
      platform::test::ScriptedResponder responder;
      for (int i = 0; i < c.alerts; ++i)
        responder.ExpectThenCall(platform::QuestionKind::kAlert, "",
                                 [&](const platform::Question&) { ++alerts; });
      ShutDown();
    }
    EXPECT_EQ(alerts, c.alerts);
    EXPECT_EQ(cell_, nullptr);
    EXPECT_EQ(gChartGlobals, nullptr);
    EXPECT_EQ(platform::sim::LiveHandleCount(), handlesBefore);
    EXPECT_EQ(platform::sim::TSMDocumentCount(), 0);
  }
}

// Whichever allocation fails, start-up and shut-down leave nothing behind;
// a start-up whose globals could not be had leaves the cell empty and
// ignores every command.
TEST_F(ChartEntryTest, AStartUpUnderAFailingAllocationLeavesNothingAllocated) {
  StartUp();
  ShutDown();
  const SInt32 handlesBefore = platform::sim::LiveHandleCount();
  FillSelectors();
  bool completed = false;
  for (SInt32 n = 1; n < 200 && !completed; ++n) {
    SCOPED_TRACE(n);
    const SInt64 before = platform::sim::AllocationRequests();
    platform::sim::FailAllocationAfter(n);
    StartUp();
    const SInt64 requests = platform::sim::AllocationRequests() - before;
    platform::sim::FailAllocationAfter(0);
    completed = requests < n;
    if (n == 1) {
      EXPECT_EQ(cell_, nullptr);
      served_ = Served{};
      EXPECT_EQ(Call(2, nullptr, 9), 9);
      EXPECT_TRUE(served_.selectors.empty());
    }
    if (cell_ != nullptr) ShutDown();
    EXPECT_EQ(platform::sim::LiveHandleCount(), handlesBefore);
    EXPECT_EQ(platform::sim::TSMDocumentCount(), 0);
  }
  EXPECT_TRUE(completed);
}

// The module's one door into the host: a positive selector goes negated
// (cut to 16 bits), which the host takes as its own call; 0 and below go
// as they are.
TEST(ChartCallHostTest, PositiveSelectorsGoNegatedAndCutTheOthersAsTheyAre) {
  struct Seen {
    SInt32 selector = 0;
    UInt8 internal = 9;
  };
  static Seen seen;
  const HostCallbackProc saved = HostHooks().hostCallback;
  HostHooks().hostCallback = [](SInt32 selector, HostParamBlock* block) {
    seen = {selector, block->internalCall};
  };
  const struct {
    SInt32 given, sent;
    UInt8 internal;
  } cases[] = {
      {56, -56, 1},         {1, -1, 1},        {32767, -32767, 1}, {32768, -32768, 1},
      {65536 + 56, -56, 1}, {32769, 32767, 0}, {0, 0, 0},          {-5, -5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    EntryPointParams block;
    seen = Seen{};
    EXPECT_EQ(ChartCallHost(c.given, &block), 0);
    EXPECT_EQ(seen.selector, c.sent);
    EXPECT_EQ(seen.internal, c.internal);
  }
  HostHooks().hostCallback = saved;
}

}  // namespace
}  // namespace chart_entry_test
