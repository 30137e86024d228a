/*
 * Checks how the appearance manager turns stored settings into default looks and a current
 * handler, and how look and platform numbers map to handlers. Scripted settings stand in for the
 * structure layer; they have to be filled in before a manager is created, because its construction
 * reads them. Further tests cover a handler that cannot be made, the program-wide calls without a
 * manager, and the colour calls, which are read back from the port of an offscreen world.
 */
#include "forms/looks/ui/VI_Manager.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "forms/looks/ui/LooksUiTestSupport.h"
#include "forms/looks/ui/VI_Handler.h"
#include "forms/looks/ui/VI_Looks.h"
#include "platform/draw/QuickDraw.h"

namespace forms {
namespace {

using test::gLookSettings;

// No handler lives at this address. It is the marker with all bits set by which GetLookIndex is
// asked for the running platform's look, so it must not be dereferenced.
const VI_Handler* PlatformLookPointer() {
  return reinterpret_cast<const VI_Handler*>(~std::uintptr_t(0));
}

// Each case pairs one set of stored answers with the three results they lead to. The database byte
// is 0-based: 0 means look 1 and replaces both defaults, while -1 leaves them as read. In the last
// case 42 stays in macDefaultLook as stored; only the choice of the handler falls back to 6.
TEST(AppearanceManagerTest, LoadsTheLookSettingsAsTheStructureAndDatabaseGiveThem) {
  struct Case {
    const char* name;
    test::LookSettings settings;
    SInt16 current, windowsDefault, macDefault;
  } cases[] = {
      {"no structure, the look byte before any database", {}, 6, 6, 6},
      {"no structure and no database look handle",
       {false, false, false, -1, -1, false, 0, true},
       6,
       6,
       6},
      {"database byte 0 selects look 1 and overrides both defaults",
       {true, true, true, 3, 4, true, 0, true},
       1,
       1,
       1},
      {"database byte -1 keeps the defaults as read",
       {true, true, true, 3, 4, true, -1, true},
       4,
       3,
       4},
      {"automatic preferences mean 6", {true, true, true, -1, -1, true, -1, true}, 6, 6, 6},
      {"a missing 'Look' 3 in a converted structure means look 1",
       {true, false, false, -1, -1, true, -1, false},
       1,
       6,
       1},
      {"a missing 'Look' 3 in a structure of this version means 6",
       {true, false, false, -1, -1, true, -1, true},
       6,
       6,
       6},
      {"a stored look outside 1..7 is the default's",
       {true, false, true, -1, 42, true, -1, true},
       6,
       6,
       42},
  };
  for (const Case& c : cases) {
    test::ScriptedLookSettings scripted;
    // Set after the script is installed and before the manager is created, since the constructor
    // loads the settings at once.
    gLookSettings = c.settings;
    CreateAppearanceManager();
    VI_Manager* manager = GetAppearanceManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->windowsDefaultLook, c.windowsDefault) << c.name;
    EXPECT_EQ(manager->macDefaultLook, c.macDefault) << c.name;
    // The handler table has eight slots, 0 to 7, so a larger look number must not be used as an
    // index; it stands for look 6.
    const SInt16 expected = c.current > 7 ? 6 : c.current;
    EXPECT_EQ(manager->currentHandler, manager->handlers[expected]) << c.name;
    EXPECT_NE(manager->currentHandler, nullptr) << c.name;
  }
}

TEST(AppearanceManagerTest, MapsLookNumbersToItsSevenHandlers) {
  test::ScriptedLookSettings scripted;
  gLookSettings.structureOpen = true;
  gLookSettings.hasMacLook = gLookSettings.hasWindowsLook = true;
  // The Mac default is 4 rather than 6, so that an answer from macDefaultLook can be told from the
  // fixed fallback kDefaultLook. The Windows default is 3 for the same reason.
  gLookSettings.macLook = 4;
  gLookSettings.windowsLook = 3;
  gLookSettings.databaseLook = -1;
  CreateAppearanceManager();
  VI_Manager& manager = *GetAppearanceManager();

  // Each handler's own number: looks 5 and 6 are two theme handlers saying
  // 5, the printer says the classic look's 1.
  const SInt16 ownNumbers[8] = {0, 1, 2, 3, 4, 5, 5, 1};
  for (SInt16 look = 1; look <= 7; ++look) {
    ASSERT_NE(manager.handlers[look], nullptr) << look;
    EXPECT_EQ(manager.GetLookIndex(manager.handlers[look]), ownNumbers[look]) << look;
  }
  // Look numbers index the table directly, and 0 means "the default look", so slot 0 stays empty.
  EXPECT_EQ(manager.handlers[0], nullptr);
  EXPECT_NE(manager.handlers[5], manager.handlers[6]);
  EXPECT_NE(dynamic_cast<VI_Handler_MacTheme*>(manager.handlers[6]), nullptr);
  EXPECT_NE(dynamic_cast<VI_Handler_Printer*>(manager.handlers[7]), nullptr);
  EXPECT_EQ(manager.dialogHandler, manager.handlers[6]);

  struct Case {
    SInt16 look;
    SInt16 handler;  // the entry GetHandler answers
  } handlers[] = {{0, 4}, {-1, 4}, {1, 1}, {6, 6}, {7, 7}, {8, 4}, {-2, 4}, {300, 4}};
  // Looks 0 and -1 and the numbers outside -1..7 (8, -2, 300) all end at handler 4, the Mac
  // default set above. SelectLook has to agree with GetHandler for each of them.
  for (const auto& c : handlers) {
    EXPECT_EQ(manager.GetHandler(c.look), manager.handlers[c.handler]) << c.look;
    manager.SelectLook(c.look);
    EXPECT_EQ(manager.currentHandler, manager.handlers[c.handler]) << c.look;
  }

  // Look 2 differs from the platform's 4, so the next two lines show that null and the marker
  // pointer give different answers.
  manager.SelectLook(2);
  EXPECT_EQ(manager.GetLookIndex(nullptr), 2) << "null asks for the current handler";
  EXPECT_EQ(manager.GetLookIndex(PlatformLookPointer()), 4) << "all bits: the running platform";
  EXPECT_EQ(VI_GetLookIndex(manager.handlers[6]), 5);

  struct Platform {
    SInt16 platform, look;
  } platforms[] = {{-1, 4}, {4, 4}, {3, 3}, {7, 5}, {0, 5}};
  // Only platform 3 reads the Windows default; -1 and 4 read the Mac default, and the others
  // answer 5. The program-wide call must give the same number as the method.
  for (const auto& p : platforms) {
    EXPECT_EQ(manager.GetPlatformLook(p.platform), p.look) << p.platform;
    EXPECT_EQ(VI_GetPlatformLook(p.platform), p.look) << p.platform;
  }
  EXPECT_EQ(manager.GetDefaultPlatformChoice(), 0);

  VI_SelectLook(3);
  EXPECT_EQ(manager.currentHandler, manager.handlers[3]);
}

// A manager whose handler of one look cannot be made.
class ManagerWithoutLook : public VI_Manager {
 public:
  // The base constructor is told not to build: a virtual call made from it would reach
  // VI_Manager::NewHandler, not the override below, and missing_ would not be set yet. Build runs
  // here, once both are ready.
  explicit ManagerWithoutLook(SInt16 missing) : VI_Manager(true), missing_(missing) { Build(); }

 protected:
  VI_Handler* NewHandler(SInt16 look) override {
    return look == missing_ ? nullptr : VI_Manager::NewHandler(look);
  }

 private:
  SInt16 missing_;
};

TEST(AppearanceManagerTest, AHandlerThatCouldNotBeMadeIsAnsweredByTheCurrentOne) {
  test::ScriptedLookSettings scripted;
  gLookSettings.databaseLook = 0;  // look 1, which is missing
  SetAppearanceManager(new ManagerWithoutLook(1));
  VI_Manager& manager = *GetAppearanceManager();
  EXPECT_EQ(manager.handlers[1], nullptr);
  EXPECT_EQ(manager.GetHandler(1), nullptr);
  ASSERT_NE(manager.currentHandler, nullptr) << "never a null current handler";
  // The settings ask for look 1, whose slot is null, so the current handler is the dialog handler
  // instead.
  EXPECT_EQ(manager.currentHandler, manager.dialogHandler);
  // Look 3 is selected first so that the handler kept after the failed selection of look 1 differs
  // from the dialog handler.
  manager.SelectLook(3);
  manager.SelectLook(1);
  EXPECT_EQ(manager.currentHandler, manager.handlers[3]);

  // A description of the missing look draws with the current handler.
  VIObj element;
  // GetHandler(1) passes null here, which a look element takes as "use the manager's current
  // handler".
  EXPECT_EQ(element.GetHandler(manager.GetHandler(1)), manager.handlers[3]);
}

// Drawing code may run before start-up creates the manager or after quit deletes it, so every call
// here must return without using a handler.
TEST(AppearanceManagerTest, WithoutAManagerTheProgramWideCallsAnswerTheDefault) {
  DeleteAppearanceManager();
  EXPECT_EQ(GetAppearanceManager(), nullptr);
  EXPECT_EQ(VI_GetLookIndex(nullptr), 6);
  // Platform 3 would read the Windows default from a manager; without one the answer is the fixed
  // 5.
  EXPECT_EQ(VI_GetPlatformLook(3), 5);
  VI_SelectLook(2);
  RGBColor untouched = {1, 2, 3};
  VI_GetLookSystemColor(0x102030, &untouched, 0);
  // The output colour is left as the caller filled it, so a caller without a manager must give it
  // a value beforehand.
  EXPECT_EQ(untouched.red, 1);
  VIObj element;
  EXPECT_EQ(element.GetHandler(nullptr), nullptr);
  EXPECT_FALSE(element.Track(Point{0, 0}, nullptr));
  element.Draw(0, nullptr);
}

TEST(LookColorTest, AveragesAndLookColoursOfTheProgramWideCalls) {
  RGBColor mean;
  // Red sums to 0x1FFFE and halves to 0xFFFF; a 16-bit sum would give 0x7FFF. Halves round down:
  // green 0xFFFF becomes 0x7FFF and blue 0x10001 becomes 0x8000.
  VI_AverageColors(RGBColor{0xFFFF, 0, 0x8000}, RGBColor{0xFFFF, 0xFFFF, 0x8001}, &mean);
  EXPECT_EQ(mean.red, 0xFFFF) << "summed in 32 bits, no overflow";
  EXPECT_EQ(mean.green, 0x7FFF);
  EXPECT_EQ(mean.blue, 0x8000);

  // With these looks installed a framework colour tells where it came from: red carries the colour
  // index and blue the look number, each times 257 to spread an 8-bit value over 16 bits.
  test::NamingLooks looks;
  test::ScriptedLookSettings scripted;
  CreateAppearanceManager();
  VI_Manager& manager = *GetAppearanceManager();
  GWorldPtr world = nullptr;
  const Rect bounds = {0, 0, 4, 4};
  ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);

  RGBColor color;
  VI_UseLookColor(12, manager.handlers[4]);
  GetForeColor(&color);
  EXPECT_EQ(color.red, 12 * 257);
  EXPECT_EQ(color.blue, 4 * 257) << "the framework look of the handler's number";
  VI_UseLookBackColor(9, manager.handlers[6]);
  GetBackColor(&color);
  EXPECT_EQ(color.red, 9 * 257);
  EXPECT_EQ(color.blue, 5 * 257) << "look 6's handler says 5";

  // A plain RGB kind is split into bytes and each byte is doubled to 16 bits: 0x12 becomes 0x1212.
  VI_UseLookRGBColor(0x123456, manager.handlers[2]);
  GetForeColor(&color);
  EXPECT_EQ(color.red, 0x1212);
  EXPECT_EQ(color.green, 0x3434);
  EXPECT_EQ(color.blue, 0x5656);

  VI_ForeColorAverage(RGBColor{0, 0, 0}, RGBColor{0x2000, 0x4000, 0xFFFF});
  GetForeColor(&color);
  EXPECT_EQ(color.green, 0x2000);
  EXPECT_EQ(color.blue, 0x7FFF);

  // The saved port comes back before the world is disposed of; otherwise the current port would be
  // one that no longer exists.
  SetGWorld(savedPort, savedDevice);
  DisposeGWorld(world);
}

}  // namespace
}  // namespace forms
