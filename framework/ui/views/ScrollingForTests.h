// Test support for scrolled views, view scrollers and scroll bars: a parent
// that records the messages it is sent, a look whose metrics a test sets and
// which records the boxes it is asked to draw, and a scrolled view whose
// content is a checkerboard of colours that any pixel can be checked
// against; a fixture for list views shown in a scroller.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "framework/system/KeyCodes.h"
#include "framework/system/LookHandlerTable.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VScrolledView.h"
#include "framework/ui/views/VView.h"
#include "framework/ui/views/VViewScroller.h"
#include "framework/ui/views/VWindow.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "platform/Clock.h"
#include "platform/Events.h"

namespace views::test {

// Answers every message 1 and keeps (message, param) in order.
class MessageRecorder : public VView {
 public:
  explicit MessageRecorder(VView* parent = nullptr, const VRect* rect = nullptr)
      : VView(parent, rect) {}
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override {
    if (message == kFrameMsgLeaving) return VView::HandleMessage(sender, message, param);
    messages.emplace_back(message, SInt64(param));
    return 1;
  }
  std::vector<std::pair<SInt32, SInt64>> Of(SInt32 message) const {
    std::vector<std::pair<SInt32, SInt64>> out;
    for (const auto& m : messages)
      if (m.first == message) out.push_back(m);
    return out;
  }
  std::vector<std::pair<SInt32, SInt64>> messages;
};

// A frame's place in its parent: left, top, width, height; empty without
// a frame.
inline std::vector<SInt32> FrameBounds(const VFrame* frame) {
  if (!frame) return {};
  return {frame->GetLeft(), frame->GetTop(), frame->GetWidth(), frame->GetHeight()};
}

struct DrawnBox {
  SInt32 type, state, left, top, width, height;
  bool operator==(const DrawnBox&) const = default;
};

// What the recording looks were asked to draw, shared by all of them.
struct LookLog {
  std::vector<DrawnBox> boxes;
  std::vector<SInt32> wholeBarExtra;
};

// A look with the scroll bar metrics a test gives, recording every box.
// It draws nothing unless asked to: then each box is filled with a colour
// of its type, darkened when pressed, lightened when dimmed, and framed in
// black.
class RecordingLook : public VLookHandler {
 public:
  struct Metrics {
    SInt32 proportional = 1, thickness = 15, minimumThumb = 16, arrowsTogether = 0,
           smallThickness = 11, drawsWholeBar = 0;
  };
  RecordingLook(Metrics metrics, bool fill, std::shared_ptr<LookLog> log)
      : metrics_(metrics), fill_(fill), log_(std::move(log)) {}
  bool DrawBox(VPainter* painter, SInt32 type, SInt32 state, SInt32 left, SInt32 top, SInt32 width,
               SInt32 height, const VString*, const SInt32* extra) override {
    log_->boxes.push_back({type, state, left, top, width, height});
    if (type == 36 && extra) log_->wholeBarExtra.assign(extra, extra + 5);
    if (fill_ && painter) {
      UInt8 shade = UInt8(40 + (type * 37) % 160);
      if (state == -100) shade = UInt8(shade / 2);
      if (state == -96) shade = UInt8(shade + (255 - shade) / 2);
      painter->SetFillColorBytes(shade, UInt8(255 - shade), UInt8(type * 9));
      // The bar's outline (23) lies over its parts: framed only.
      if (type != 23) painter->FillRectCoords(left, top, width, height);
      painter->SetLineColorRGB(0, 0, 0);
      painter->FrameRectCoords(left, top, width, height);
    }
    return true;
  }
  SInt32 GetMetric(SInt32 kind) override {
    switch (kind) {
      case 0: return metrics_.proportional;
      case 2: return metrics_.thickness;
      case 3: return metrics_.minimumThumb;
      case 4: return metrics_.arrowsTogether;
      case 5: return metrics_.smallThickness;
      case 6: return metrics_.drawsWholeBar;
      default: return 0;
    }
  }

 private:
  Metrics metrics_;
  bool fill_;
  std::shared_ptr<LookLog> log_;
};

// Installs a recording look as every look (the table owns them: frames ask
// the table's entry of their look, painters entries 3 and 5); answers the
// log they share.
inline std::shared_ptr<LookLog> InstallRecordingLook(RecordingLook::Metrics metrics,
                                                     bool fill = false) {
  auto log = std::make_shared<LookLog>();
  for (int i = 0; i < kLookHandlerCount; ++i)
    SetLookHandler(i, i >= kFirstLook ? new RecordingLook(metrics, fill, log) : nullptr);
  return log;
}

// Leaves every look without a handler.
inline void RemoveLooks() {
  for (int i = 0; i < kLookHandlerCount; ++i) SetLookHandler(i, nullptr);
}

// The content colour at a content point: 20 x 20 squares of four colours.
inline UInt32 CheckerRGB(SInt32 h, SInt32 v) {
  static const UInt32 kColours[4] = {0xCC2200, 0x0044CC, 0x22AA00, 0xEEBB00};
  const SInt32 column = (h / 20) & 1, row = (v / 20) & 1;
  return kColours[row * 2 + column];
}

// A scrolled view over a checkerboard content. Counts its Draw calls and
// the squares they filled (those within the clip); with movesPixels it keeps its drawn pixels
// when scrolled, drawing only the strips that come into view.
class CheckerView : public VScrolledView {
 public:
  CheckerView(VView* parent, const VRect* rect, bool movesPixels)
      : VScrolledView(parent, rect), movesPixels_(movesPixels) {}
  void Draw(VPainter* painter) override {
    ++draws;
    // Only the squares of the visible part: the content can be long.
    const SInt32 top = std::max(0, (fScrollV / 20) * 20);
    const SInt32 left = std::max(0, (fScrollH / 20) * 20);
    for (SInt32 v = top; v < fScrollV + fHeight && v < fContentHeight; v += 20) {
      for (SInt32 h = left; h < fScrollH + fWidth && h < fContentWidth; h += 20) {
        // Squares outside the clip are skipped, as real views skip them.
        if (!painter->IsRectVisible(VRect(h, v, 20, 20))) continue;
        ++fills;
        const UInt32 rgb = CheckerRGB(h, v);
        painter->SetFillColorBytes(UInt8(rgb >> 16), UInt8(rgb >> 8), UInt8(rgb));
        painter->FillRectCoords(h, v, 20, 20);
      }
    }
  }
  void ScrollContentBy(VPainter* painter, SInt32 dh, SInt32 dv) override {
    VScrolledView::ScrollContentBy(painter, dh, dv);
    if (movesPixels_ && (dh != 0 || dv != 0)) MoveDrawnContent(painter, dh, dv);
  }
  void ShiftScrollPosition(SInt32 dh, SInt32 dv) override {
    const VViewScroller* scroller = dynamic_cast<const VViewScroller*>(GetParent());
    shifts.push_back({dh, dv, TickCount(), scroller && scroller->IsBatchOpen()});
    VScrolledView::ShiftScrollPosition(dh, dv);
  }
  struct Shift {
    SInt32 dh, dv;
    UInt32 tick;
    bool inBatch;  // the scroller's batch was open
  };
  int draws = 0;
  int fills = 0;
  std::vector<Shift> shifts;

 private:
  bool movesPixels_;
};

// Every look a recording look with the default metrics, and a window the
// case may show, gone after the case.
class RecordingLookTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    look_ = InstallRecordingLook(RecordingLook::Metrics{});
  }
  void TearDown() override {
    window_.reset();
    ViewsTest::TearDown();
  }

  std::shared_ptr<LookLog> look_;
  std::unique_ptr<VWindow> window_;
};

// A list view shown in a scroller with a vertical bar only, filling a
// window whose content is at (40, 60) on the screen; the commands the list
// sends reach a recording owner.
class ScrolledListTest : public ViewsTest {
 protected:
  void TearDown() override {
    window_.reset();
    owner_.reset();
    ViewsTest::TearDown();
  }
  // The window, the owner and the scroller for a view viewWidth x
  // viewHeight; the caller makes the view in the scroller.
  VViewScroller* MakeListScroller(SInt32 viewWidth, SInt32 viewHeight) {
    owner_ = std::make_unique<MessageRecorder>();
    window_ = MakeShownWindow(40, 60, viewWidth + 15, viewHeight, owner_.get());
    const VRect rect(0, 0, viewWidth + 15, viewHeight);
    scroller_ = new VViewScroller(window_.get(), true, false, false, &rect);
    return scroller_;
  }
  // A press at a point of the window (its content's coordinates) at a
  // tick: the click count comes from the framework's click tracker, as for
  // a real click.
  void ClickAt(SInt32 h, SInt32 v, UInt32 when = 100) {
    EventRecord event{};
    event.what = mouseDown;
    event.when = when;
    event.where = Point{SInt16(60 + v), SInt16(40 + h)};
    VClic clic(event, window_->GetWindowRef());
    clic.ComputeClickCount();
    EXPECT_TRUE(window_->DispatchClick(&clic));
  }
  // The params of every command sent to the owner, in order.
  std::vector<SInt64> Sent(SInt32 command) const {
    std::vector<SInt64> params;
    for (const auto& m : owner_->Of(command)) params.push_back(m.second);
    return params;
  }
  static VKeySwitch Key(SInt16 code, bool shift = false) {
    return VKeySwitch(UniChar(code < 128 ? code : 0), code, false, false, shift);
  }

  std::unique_ptr<MessageRecorder> owner_;
  std::unique_ptr<VWindow> window_;
  VViewScroller* scroller_ = nullptr;
};

}  // namespace views::test
