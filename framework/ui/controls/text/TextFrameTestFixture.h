// The fixture of the tests of text frames in a window: the text engine and
// the text frames' program state from scratch, the scrap empty, typed keys
// through the event queue the window's keyboard handler reads, and a shown
// window of content 400 x 300 at (50, 50). Header only: linked into tests
// alone.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "framework/ui/controls/text/MLTEText.h"
#include "framework/ui/controls/text/TypedKeysForTests.h"
#include "framework/ui/views/VWindow.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "platform/Events.h"
#include "platform/Scrap.h"
#include "platform/draw/TextObjects.h"

namespace text::test {

class TextFrameTest : public views::test::ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    platform::sim::ResetTextObjects();
    platform::sim::ResetScrap();
    MLTEResetProgramState();
    queue_.Install();
    window_ = MakeShownWindow(50, 50, 400, 300);
  }
  void TearDown() override {
    window_.reset();
    queue_.Release();
    MLTEResetProgramState();
    platform::sim::ResetTextObjects();
    platform::sim::ResetScrap();
    platform::sim::ResetEvents();
    ViewsTest::TearDown();
  }

  std::unique_ptr<VWindow> window_;
  TypedKeyQueue queue_;
};

}  // namespace text::test
