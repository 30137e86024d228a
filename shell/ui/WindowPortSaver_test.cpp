// Drawing into a window it is given, code comes back to the port it found.
#include "shell/ui/WindowPortSaver.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(WindowPortSaver, TheWindowsPortIsCurrentUntilTheSavedOneIsRestored) {
  GrafPtr outer = nullptr;
  GetPort(&outer);
  GrafPtr own = CreateNewPort();
  SetPort(own);
  const Rect bounds{40, 40, 140, 240};
  const unsigned char title[] = {1, 'w'};
  WindowRef window = NewCWindow(nullptr, &bounds, title, false, 0, nullptr, false, 0);
  ASSERT_NE(window, nullptr);

  PortSaver saver;
  SaveAndSetWindowPort(&saver, window);
  GrafPtr now = nullptr;
  GetPort(&now);
  EXPECT_EQ(now, GetWindowPort(window));
  EXPECT_EQ(saver.port, own);
  RestoreSavedPort(&saver);
  GetPort(&now);
  EXPECT_EQ(now, own);

  DisposeWindow(window);
  SetPort(outer);
  DisposePort(own);
}

}  // namespace
}  // namespace shell
