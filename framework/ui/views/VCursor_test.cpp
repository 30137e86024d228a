/*
 * Runs the cursor object against the simulated screen, reading back the image shown, the stored id
 * and the count of cursor changes. The count catches a needless redraw that the image alone would
 * hide. One test writes its own 'CURS' resources into a temporary file, and another restarts the
 * framework to see the shared object made and deleted.
 */
#include "framework/ui/views/VCursor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VMacResFile.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "platform/ui/Windows.h"

namespace {

class CursorTest : public FrameworkTest {
 protected:
  // Resource files still open are closed before their folder is removed. A test that made no
  // folder leaves dir_ empty and skips the removal.
  void TearDown() override {
    platform::CloseAllResFiles();
    if (!dir_.empty()) platform::test::RemoveTempFolder(dir_);
    FrameworkTest::TearDown();
    platform::sim::ResetWindows();
  }
  std::string dir_;
};

TEST_F(CursorTest, TheScreenIsTouchedOnlyWhenTheIdChanges) {
  VCursor cursor;
  // The id starts as -2, which Apply turns into 4 before it asks for the cursor.
  EXPECT_EQ(cursor.GetCurrent(), 4) << "the watch at start";
  EXPECT_FALSE(platform::sim::CursorIsArrow());
  const Cursor watch = platform::sim::CurrentCursor();
  const int changes = platform::sim::CursorChanges();
  cursor.Set(4);
  EXPECT_EQ(platform::sim::CursorChanges(), changes);
  cursor.Set(0);
  EXPECT_TRUE(platform::sim::CursorIsArrow());
  cursor.Set(0);
  // Only the first Set(0) counts: Set(4) and the second Set(0) find their id already stored and
  // return early.
  EXPECT_EQ(platform::sim::CursorChanges(), changes + 1);

  // -1 shows nothing new but lets the id shown before be shown again.
  cursor.Set(-1);
  EXPECT_EQ(platform::sim::CursorChanges(), changes + 1);
  EXPECT_EQ(cursor.GetCurrent(), -1);
  // The stored id is now -1, so 0 differs from it and is applied again.
  cursor.Set(0);
  EXPECT_EQ(platform::sim::CursorChanges(), changes + 2);

  // The system cursors differ from each other; -2 is the watch again.
  cursor.Set(1);
  const Cursor ibeam = platform::sim::CurrentCursor();
  EXPECT_NE(std::memcmp(ibeam.data, watch.data, sizeof watch.data), 0);
  cursor.Set(-2);
  EXPECT_EQ(cursor.GetCurrent(), 4);
  EXPECT_EQ(std::memcmp(platform::sim::CurrentCursor().data, watch.data, sizeof watch.data), 0);
}

TEST_F(CursorTest, ResourceCursorsAndMissingOnes) {
  dir_ = platform::test::MakeTempFolder("q7curs-");
  VMacResFile file(FSRef{dir_ + "/cursors.rsrc"}, 1);
  ASSERT_TRUE(file.IsOpen());
  Cursor grip{};
  for (int i = 0; i < 16; ++i) grip.data[i] = grip.mask[i] = UInt16(0x1111 * (i % 3));
  grip.hotSpot = {2, 3};
  // A resource is big-endian: the words swapped from this machine's order.
  UInt8 bytes[sizeof(Cursor)];
  for (size_t i = 0; i < sizeof(Cursor) / 2; ++i) {
    const UInt16 word = reinterpret_cast<const UInt16*>(&grip)[i];
    bytes[2 * i] = UInt8(word >> 8);
    bytes[2 * i + 1] = UInt8(word);
  }
  ASSERT_EQ(file.AddResource('CURS', 9001, nullptr, bytes, sizeof bytes), 9001);

  VCursor cursor;
  cursor.Set(9001);
  EXPECT_FALSE(platform::sim::CursorIsArrow());
  EXPECT_EQ(cursor.GetCurrent(), 9001);
  const Cursor& shown = platform::sim::CurrentCursor();
  EXPECT_EQ(std::memcmp(shown.data, grip.data, sizeof grip.data), 0);
  // Both bytes of each pattern word are equal, so the hot spot is what shows the byte order: 2 is
  // stored as 00 02.
  EXPECT_EQ(shown.hotSpot.v, 2);
  EXPECT_EQ(shown.hotSpot.h, 3);
  // A resource too short to be a cursor shows the arrow.
  ASSERT_EQ(file.AddResource('CURS', 9003, nullptr, bytes, 20), 9003);
  cursor.Set(9003);
  EXPECT_TRUE(platform::sim::CursorIsArrow());
  cursor.Set(9002);  // none: the arrow, the id kept
  EXPECT_TRUE(platform::sim::CursorIsArrow());
  EXPECT_EQ(cursor.GetCurrent(), 9002);
  cursor.Set(-7);  // negative ids are resource ids too
  EXPECT_TRUE(platform::sim::CursorIsArrow());
}

TEST_F(CursorTest, TheFrameworkMakesTheCursorWhenItsHookIsInstalled) {
  EXPECT_EQ(TheCursor(), nullptr) << "no hook: no cursor";
  // The fixture has already started the framework, and the hook makes the cursor only during a
  // start, so the framework is ended and started again.
  TermFramework();
  InstallFrameworkViewsHooks();
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  ASSERT_NE(TheCursor(), nullptr);
  EXPECT_EQ(TheCursor()->GetCurrent(), 4);
  TermFramework();
  EXPECT_EQ(TheCursor(), nullptr);
}

}  // namespace
