// Test support for the colour and pattern menus: the controls' window and
// command host over the application's resources, and the menu driven
// through the framework's definition procedure as the Menu Manager drives
// it: built for a pop-up, drawn into a world of its size, asked for the
// item under points given from the top-left of its items.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/ui/controls/FrameworkMenuDef.h"
#include "framework/ui/controls/VMenu.h"
#include "framework/ui/controls/controls/ControlsTestFixture.h"
#include "platform/draw/GoldenImages.h"
#include "platform/ui/Menus.h"

namespace grid_menus::test {

inline constexpr const char* kGoldenFolder = "framework/ui/controls/menus/testdata/golden";

class GridMenuTest : public controls::test::ControlsTest {
 protected:
  void BeforeWindow() override { ASSERT_NO_FATAL_FAILURE(StartWithLooks()); }
  void TearDown() override {
    if (savedResFile_) Framework().resFile = *savedResFile_;
    platform::sim::ResetMenus();
    framework::ResetFrameworkMenusForTests();
    ControlsTest::TearDown();
  }

  // The menus read their grid from this file in place of the application's.
  void UseResources(VResourceFile* file) {
    if (!savedResFile_) savedResFile_ = Framework().resFile;
    Framework().resFile = file;
  }

  // Builds the menu for a pop-up and answers its bounds, at (0, 0) and of
  // the size its definition gave it while it was built.
  static Rect Built(VMenu& menu) {
    menu.Build(nullptr, true, false);
    MenuRef ref = menu.GetMenuRef();
    EXPECT_NE(ref, nullptr);
    if (!ref) return Rect{};
    return Rect{0, 0, GetMenuHeight(ref), GetMenuWidth(ref)};
  }
  // Draws the built menu into a new white world of its size, which stays
  // the current port for later finds.
  GWorldPtr Drawn(VMenu& menu, const Rect& bounds) {
    GWorldPtr world = MakeWorld(bounds.right, bounds.bottom);
    SetGWorld(world, nullptr);
    SInt16 item = 0;
    Rect r = bounds;
    FrameworkMenuDefProc(kMenuDrawMsg, menu.GetMenuRef(), &r, Point{0, 0}, &item);
    return world;
  }
  // The item the definition finds at (x, y) of the items (the menu's
  // content starts one pixel inside its bounds), the found item before
  // being `current`.
  static SInt16 Find(VMenu& menu, const Rect& bounds, SInt16 x, SInt16 y, SInt16 current = 0) {
    MenuTrackingData track{};
    track.menu = menu.GetMenuRef();
    track.itemSelected = MenuItemIndex(current);
    Rect r = bounds;
    const Point at{SInt16(bounds.top + 1 + y), SInt16(bounds.left + 1 + x)};
    FrameworkMenuDefProc(kMenuFindItemMsg, menu.GetMenuRef(), &r, at,
                         reinterpret_cast<SInt16*>(&track));
    return SInt16(track.itemSelected);
  }
  // The id the next menu made gets: the first from 1 no menu has.
  static MenuID NextMenuId() {
    MenuID id = 1;
    while (GetMenuHandle(id)) ++id;
    return id;
  }

  std::optional<VResourceFile*> savedResFile_;
};

}  // namespace grid_menus::test
