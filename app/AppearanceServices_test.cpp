// The appearance manager as the server wires it: made by the window layer's
// start-up step, deleted by its quit step, and drawing through the drawing
// utilities' bridges and the forms' look table.
#include "app/AppearanceServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Handler.h"
#include "forms/looks/ui/VI_Manager.h"
#include "forms/runtime/FormLookServices.h"
#include "forms/runtime/ui/BooleanObjectEvents.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/system/ExternalAreaEvents.h"
#include "framework/system/PrintPortAccess.h"
#include "language/commands/ui/WindowCommands.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/QuickDraw.h"
#include "shell/ApplicationSteps.h"

namespace app {
namespace {

constexpr const char* kAppGoldens = "app/testdata/golden";

class AppearanceServicesTest : public platform::test::GWorldsTest {
 protected:
  void SetUp() override {
    // The clicks below begin with the mouse up; a case that ran before in
    // this program may have left the button down, and a press would then be
    // tracked until it rose.
    platform::sim::ResetInputState();
    InstallAppearanceServices();
    forms::CreateAppearanceManager();
    GetGWorld(&savedPort_, &savedDevice_);
    world_ = World(32, Rect{0, 0, 40, 80});
    SetGWorld(world_, nullptr);
    const Rect all = {0, 0, 40, 80};
    EraseRect(&all);
  }
  void TearDown() override {
    SetGWorld(savedPort_, savedDevice_);
    RemoveAppearanceServices();
  }
  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

TEST_F(AppearanceServicesTest, TheQuitStepDeletesTheManagerAndRemovingEmptiesTheHooks) {
  ASSERT_NE(forms::GetAppearanceManager(), nullptr);
  // The language's look switch selects the manager's handler.
  ASSERT_NE(language::commands::CurrentWindowCommandHooks().selectLook, nullptr);
  language::commands::CurrentWindowCommandHooks().selectLook(3);
  EXPECT_EQ(forms::GetAppearanceManager()->currentHandler,
            forms::GetAppearanceManager()->handlers[3]);
  EXPECT_NE(DrawingUtilityHooks().drawObject, nullptr);
  EXPECT_NE(forms::FormLookServices().trackControl, nullptr);
  shell::RunQuitStep(shell::QuitStep::kDeleteAppearanceManager, true);
  EXPECT_EQ(forms::GetAppearanceManager(), nullptr);
  // Without a manager the bridges draw nothing and say so.
  EXPECT_FALSE(DrawingUtilityHooks().drawObject(0, nullptr, InterfaceDrawDescription{}));
  ReloadLookSettings();
  EXPECT_EQ(forms::GetAppearanceManager(), nullptr);
  RemoveAppearanceServices();
  EXPECT_EQ(DrawingUtilityHooks().drawObject, nullptr);
  EXPECT_EQ(DrawingUtilityHooks().applyColors, nullptr);
  EXPECT_EQ(forms::FormLookServices().drawInterfaceRect, nullptr);
  EXPECT_EQ(language::commands::CurrentWindowCommandHooks().selectLook, nullptr);
}

TEST_F(AppearanceServicesTest, TheBridgesDrawThroughTheHandlers) {
  // The classic look draws its own elements: a plain frame 1 pixel outside
  // the interface rectangle, a rounded push button.
  forms::VI_SelectLook(1);
  DrawInterfaceRect(Rect{2, 2, 12, 30}, nullptr, 1);
  InterfaceDrawDescription gauge;
  SetupLookRect(Rect{2, 40, 12, 76}, &gauge);
  DrawLookGauge(&gauge, 25, 0, 0, 100, 0, nullptr);
  // A form's part painted through the forms' table, with a handler that is
  // not an appearance handler (the framework's look) standing for none.
  int notAHandler = 0;
  forms::FormLookServices().drawInterfaceRect(&notAHandler, forms::kLookPushButton,
                                              Rect{16, 2, 36, 30});
  // The default theme look paints a form's background in the window's
  // brush (here beside the elements above).
  forms::VI_SelectLook(6);
  forms::FormLookServices().drawInterfaceRect(nullptr, forms::kLookBackground,
                                              Rect{16, 40, 40, 80});
  EXPECT_EQ(forms::FormLookServices().trackControl(nullptr, nullptr, Point{5, 5}), 0)
      << "no record: nothing to track";
  platform::draw::test::ExpectPortMatchesGolden(world_, "appearance-bridges", kAppGoldens);
}

// A boolean object clicked through the installed look (the mouse is up, so
// a press ends where it started): inside, a check box toggles and the third
// state cycles back to undetermined; outside nothing changes and the click
// is not the object's.
TEST_F(AppearanceServicesTest, ABooleanObjectIsTrackedByTheCurrentLook) {
  forms::VI_SelectLook(1);
  const struct {
    const char* what;
    const char* title;
    SInt16 value;
    bool threeStates;
    Point where;
    SInt16 expected;
    bool handled;
  } cases[] = {
      {"a check box turned on", "Agree", 0, false, Point{5, 5}, 1, true},
      {"a check box turned off", "Agree", 1, false, Point{5, 5}, 0, true},
      {"undetermined, three states: on to the next state", "Agree", -1, true, Point{5, 5}, 0, true},
      {"two labels, true and three states: undetermined", "Yes;No", 1, true, Point{5, 5}, -1, true},
      {"released outside", "Agree", 1, false, Point{30, 70}, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Str255 title;
    title[0] = UInt8(std::strlen(c.title));
    std::memcpy(title + 1, c.title, title[0]);
    EventRecord press{};
    press.what = mouseDown;
    press.where = c.where;
    bool handled = !c.handled;
    EXPECT_EQ(forms::HandleBooleanObjectEvent(press, Rect{0, 0, 20, 60}, c.value, title, nullptr,
                                              c.threeStates, &handled),
              c.expected);
    EXPECT_EQ(handled, c.handled);
  }
}

// The interface rectangle's bridge takes the classic look's handler while
// the current port is the print port, whatever look is current, and the
// current look's elsewhere: each path draws what its handler draws for the
// rectangle (on paper and under the default theme, a frame 1 pixel outside).
TEST_F(AppearanceServicesTest, TheInterfaceRectangleBridgePrintsInTheClassicLook) {
  static CGrafPtr printPort = nullptr;
  PrintPortAccess& access = CurrentPrintPortAccess();
  const PrintPortAccess saved = access;
  access.printingPort = [] { return printPort; };
  forms::VI_SelectLook(6);
  const Rect r = {10, 10, 20, 40};
  const Rect all = {0, 0, 40, 80};
  const auto pixels = [&all] {
    std::vector<UInt32> out;
    for (SInt16 v = all.top; v < all.bottom; ++v)
      for (SInt16 h = all.left; h < all.right; ++h) {
        RGBColor px;
        GetCPixel(h, v, &px);
        out.push_back((UInt32(px.red >> 8) << 16) | (UInt32(px.green >> 8) << 8) | (px.blue >> 8));
      }
    return out;
  };
  for (bool printing : {false, true}) {
    SCOPED_TRACE(printing ? "print port" : "screen");
    EraseRect(&all);
    printPort = printing ? world_ : nullptr;
    DrawInterfaceRect(r, nullptr, 1);
    RGBColor corner, inside;
    GetCPixel(9, 9, &corner);
    GetCPixel(10, 10, &inside);
    EXPECT_NE(corner.red, 0xFFFF) << "the frame 1 pixel outside";
    EXPECT_EQ(inside.red, 0xFFFF);
    const std::vector<UInt32> bridged = pixels();
    // The same rectangle drawn by the handler the path should take.
    printPort = nullptr;
    EraseRect(&all);
    forms::VI_Handler* expected = forms::GetAppearanceManager()->GetHandler(printing ? 7 : 6);
    ASSERT_NE(expected, nullptr);
    forms::VIObj area;
    area.SetRect(r);
    area.borderStyle = 1;
    area.foreColour = -1;
    area.backColour = -2;
    area.flags = forms::kVIAvailable;
    area.SetKind(11, true);
    expected->DrawObject(area, 0, false, false);
    EXPECT_EQ(bridged, pixels());
  }
  access = saved;
  printPort = nullptr;
}

// A plug-in area's event record carries the look number of its object's
// appearance handler: each of the manager's handlers its own look, and a
// slot holding anything else (the framework's look handler) or nothing
// look 0.
TEST_F(AppearanceServicesTest, AnAreasEventRecordCarriesItsHandlersLookNumber) {
  forms::VI_Manager* manager = forms::GetAppearanceManager();
  ASSERT_NE(manager, nullptr);
  static void* slot = nullptr;
  ExternalAreaHooks& hooks = CurrentExternalAreaHooks();
  ASSERT_NE(hooks.lookIndex, nullptr);
  const auto savedHandler = hooks.appearanceHandler;
  hooks.appearanceHandler = [](Handle) { return slot; };
  Handle object = NewHandleClear(210);
  int notAHandler = 0;
  struct Case {
    void* handler;
    SInt16 look;
  };
  // The slots of the manager and the look each handler is: the default
  // theme's slot 6 holds a theme handler, look 5.
  const Case cases[] = {{&notAHandler, 0},         {manager->handlers[1], 1},
                        {manager->handlers[2], 2}, {manager->handlers[3], 3},
                        {manager->handlers[4], 4}, {manager->handlers[5], 5},
                        {manager->handlers[6], 5}, {nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.look);
    slot = c.handler;
    AreaEventRecord record = {};
    FillAreaEventRecord(object, record);
    EXPECT_EQ(platform::ReadBE16(record + area_event_record::kLookNumber), UInt16(c.look));
  }
  DisposeHandle(object);
  hooks.appearanceHandler = savedHandler;
  RemoveAppearanceServices();
  EXPECT_EQ(CurrentExternalAreaHooks().lookIndex, nullptr);
}

TEST_F(AppearanceServicesTest, TheLookColoursOfTheBridgesReachThePort) {
  const RGBColor red = {0xFFFF, 0, 0};
  RGBForeColor(&red);
  // A colour kind the look resolves itself: its low 24 bits.
  DrawingUtilityHooks().applyColors(nullptr, SInt16(-300));
  RGBColor fore;
  GetForeColor(&fore);
  const UInt32 low = UInt32(SInt32(-300)) & 0xFFFFFF;
  EXPECT_EQ(fore.red, ((low >> 16) & 0xFF) * 257);
  EXPECT_EQ(fore.blue, (low & 0xFF) * 257);
}

}  // namespace
}  // namespace app
