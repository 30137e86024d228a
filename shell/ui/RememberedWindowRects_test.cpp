// The 'POSW' entries of forms: whole entries only, the 16-bit user number
// that the closing form window writes, and rectangles brought back on the
// screen.
#include "shell/ui/RememberedWindowRects.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/ui/WindowRects.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/draw/Devices.h"
#include "platform/ui/Windows.h"

namespace shell {
namespace {

class RememberedWindowRectsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::sim::ResetWindows();
    platform::sim::ResetDevices();
    framework::ResetForTests();
  }
  // Whole entries of {user, top, left, bottom, right}, then `tail` bytes.
  static Handle Entries(const std::vector<std::vector<SInt16>>& entries, Size tail = 0) {
    Handle h = NewHandleClear(Size(entries.size() * kRememberedRectEntryBytes + tail));
    UInt8* p = reinterpret_cast<UInt8*>(*h);
    for (const auto& e : entries)
      for (SInt16 v : e) {
        platform::WriteBE16(p, UInt16(v));
        p += 2;
      }
    return h;
  }
  static std::vector<SInt16> Of(const Rect& r) { return {r.top, r.left, r.bottom, r.right}; }
};

TEST_F(RememberedWindowRectsTest, EntriesStayInsideTheResourceAndComeBackOnScreen) {
  Rect screen;
  ASSERT_TRUE(GetMainScreenRect(&screen));
  // A short entry after the whole ones names user 3 by its first bytes only.
  Handle h = Entries({{1, 100, 100, 300, 400}, {2, -5000, -5000, -4800, -4700}}, 4);
  UInt8* tail = reinterpret_cast<UInt8*>(*h) + 2 * kRememberedRectEntryBytes;
  platform::WriteBE16(tail, 3);
  Rect r;
  ASSERT_TRUE(ReadRememberedWindowRect(h, 1, &r));
  EXPECT_EQ(Of(r), (std::vector<SInt16>{100, 100, 300, 400}));
  ASSERT_TRUE(ReadRememberedWindowRect(h, 2, &r));
  EXPECT_TRUE(r.left >= screen.left && r.right <= screen.right) << "brought onto the screen";
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_FALSE(ReadRememberedWindowRect(h, 3, &r)) << "a short entry is not read";
  EXPECT_FALSE(ReadRememberedWindowRect(nullptr, 1, &r));

  // Overwritten in place; a new user replaces the short tail.
  ASSERT_TRUE(RememberWindowRect(h, 1, Rect{110, 120, 310, 420}));
  EXPECT_EQ(GetHandleSize(h), Size(2 * kRememberedRectEntryBytes + 4));
  ASSERT_TRUE(RememberWindowRect(h, 3, Rect{150, 160, 350, 460}));
  EXPECT_EQ(GetHandleSize(h), Size(3 * kRememberedRectEntryBytes));
  ASSERT_TRUE(ReadRememberedWindowRect(h, 3, &r));
  EXPECT_EQ(r.top, 150);
  ASSERT_TRUE(ReadRememberedWindowRect(h, 1, &r));
  EXPECT_EQ(r.left, 120);
  // A handle that cannot grow keeps what it had.
  platform::sim::FailAllocationAfter(1);
  EXPECT_FALSE(RememberWindowRect(h, 4, Rect{1, 2, 3, 4}));
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(GetHandleSize(h), Size(3 * kRememberedRectEntryBytes));
  DisposeHandle(h);
}

// The user is the whole first word: users whose numbers share a byte, or
// whose high byte is 0, are told apart, and a negative number is one of
// its own.
TEST_F(RememberedWindowRectsTest, TheUserIsTheWholeSixteenBitNumber) {
  Handle h = Entries({{0, 100, 10, 150, 60},
                      {2, 200, 20, 260, 70},
                      {0x0102, 300, 30, 370, 80},
                      {-2, 400, 40, 480, 90},
                      {0x0200, 500, 50, 590, 100}});
  struct Case {
    SInt16 user;
    bool found;
    SInt16 top;
  } cases[] = {{0, true, 100},      {2, true, 200}, {0x0102, true, 300}, {-2, true, 400},
               {0x0200, true, 500}, {1, false, 0},  {-1, false, 0},      {0x0201, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    Rect r{};
    EXPECT_EQ(ReadRememberedWindowRect(h, c.user, &r), c.found);
    if (c.found) {
      EXPECT_EQ(r.top, c.top);
    }
  }
  DisposeHandle(h);
}

}  // namespace
}  // namespace shell
