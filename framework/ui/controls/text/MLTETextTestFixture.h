// Test support for text object records: the framework started (so pasted
// text composes), every family drawing with the test font, a window, the
// engine and the records' program-wide state reset around each test, and
// records made and disposed by the fixture.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/ui/controls/text/MLTEText.h"
#include "platform/Scrap.h"
#include "platform/draw/Fonts.h"
#include "platform/ui/Windows.h"

namespace mlte::test {

class MLTETextTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    platform::sim::DrawEveryFamilyWithTestFont(true);
    platform::sim::ResetTextObjects();
    MLTEResetProgramState();
    Rect bounds{100, 100, 400, 500};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &window_), noErr);
  }
  void TearDown() override {
    for (auto& t : texts_)
      if (t) MLTEDisposeText(t.get());
    texts_.clear();
    DisposeWindow(window_);
    MLTEResetProgramState();
    platform::sim::ResetTextObjects();
    platform::sim::ResetScrap();
    platform::sim::DrawEveryFamilyWithTestFont(false);
    platform::sim::ResetFonts();
    platform::sim::ResetWindows();
    FrameworkTest::TearDown();
  }
  // An enterable record over frame in the window (windowless with inWindow
  // false).
  MLTEText* Make(UInt32 flags, Rect frame = Rect{10, 10, 30, 210}, bool inWindow = true) {
    texts_.push_back(std::make_unique<MLTEText>());
    MLTEInitText(texts_.back().get(), &frame, inWindow ? window_ : nullptr,
                 flags | kMLTECreateEnterable);
    return texts_.back().get();
  }
  void Dispose(MLTEText* t) {
    for (auto& owned : texts_)
      if (owned.get() == t) {
        MLTEDisposeText(t);
        owned.reset();
      }
  }
  SInt32 RegisteredCount() {
    struct {
      SInt32 count;
      void* handler;
    } reg{};
    UInt64 size = 0;
    if (GetWindowProperty(window_, kMLTEWindowPropertyCreator, kMLTEWindowPropertyTag, sizeof reg,
                          &size, &reg) != noErr)
      return -1;
    return reg.count;
  }
  static std::vector<UniChar> U(const std::u16string& s) { return {s.begin(), s.end()}; }
  static void SetText(MLTEText* t, const std::u16string& s, bool replaceSelection = false) {
    MLTESetText(t, s.size() * 2, reinterpret_cast<const UniChar*>(s.data()), replaceSelection);
  }
  static std::u16string Text(MLTEText* t) {
    Handle h = NewHandle(0);
    const UInt64 bytes = MLTEGetText(t, h, 0, -1);
    std::u16string out(reinterpret_cast<const char16_t*>(*h), bytes / 2);
    DisposeHandle(h);
    return out;
  }

  WindowRef window_ = nullptr;
  std::vector<std::unique_ptr<MLTEText>> texts_;
};

}  // namespace mlte::test
