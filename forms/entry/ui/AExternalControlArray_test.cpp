// The native controls program code places on the pages of a form window:
// drawn only for the page shown, never when marked hidden, and forgotten
// with the window.
#include "forms/entry/ui/AExternalControlArray.h"

#include <gtest/gtest.h>

#include <vector>

#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/InputFormContext.h"
#include "platform/ui/Controls.h"

namespace forms::external_controls_test {
namespace {

class ExternalControlsTest : public test::FormWindowFixture {
 protected:
  // Makes a control in the form's window, so SetUp must have opened that window first. The log is
  // cleared afterwards so that the counts start at zero whatever the creation itself recorded.
  ControlRef Make(const char* title, bool visible) {
    const Rect bounds{10, 10, 30, 80};
    Str255 p;
    p[0] = UInt8(std::strlen(title));
    std::memcpy(p + 1, title, p[0]);
    ControlRef control = NewControl(context_->windowRef, &bounds, p, visible, 0, 0, 1, 0, 0);
    platform::sim::ClearControlDrawLog(control);
    return control;
  }
  void SetUp() override {
    FormWindowFixture::SetUp();
    context_ = NewFormContext(&table, {{}, {}, {}}, false, 0);
    ShowFormWindow(context_, false, false);
    // The window has to be shown before it gets the open event.
    Send(context_, kFormEventOpenForm);
    ASSERT_NE(context_->windowRef, nullptr);
  }
  saisierec* context_ = nullptr;
};

// Puts two controls on page 1 that must not be drawn for different reasons, one marked hidden and
// one invisible under the marker title, next to one that must be drawn and one on page 2.
TEST_F(ExternalControlsTest, OnlyTheShownPagesUnmarkedControlsAreDrawn) {
  ControlRef first = Make("One", true);
  ControlRef second = Make("Two", true);
  ControlRef hidden = Make("Three", true);
  ControlRef marked = Make("\xC5\xB9\xBE", false);
  AddExternalControl(context_, nullptr, 0);
  ASSERT_NE(context_->externalControls, nullptr) << "made by the first registration";
  EXPECT_EQ(context_->externalControls->GetCount(), 0);
  AddExternalControl(context_, second, 1);
  AddExternalControl(context_, first, 2);
  AddExternalControl(context_, hidden, 1);
  AddExternalControl(context_, marked, 1);
  AExternalControlArray* controls = context_->externalControls;
  ASSERT_EQ(controls->GetCount(), 4);
  // Strictly less, so equal neighbours would fail as well as wrong order.
  for (SInt32 i = 1; i < controls->GetCount(); ++i)
    EXPECT_LT(reinterpret_cast<uintptr_t>(controls->At(i - 1).control),
              reinterpret_cast<uintptr_t>(controls->At(i).control))
        << "kept in the order of the references";
  // At returns a copy, so the mark is written back into the array's own storage. Only the hidden
  // byte differs and the control stays the same, so the sorted order still holds.
  for (SInt32 i = 0; i < controls->GetCount(); ++i) {
    if (controls->At(i).control != hidden) continue;
    ExternalControl element = controls->At(i);
    element.hidden = 1;
    std::memcpy(static_cast<char*>(controls->GetDataPtr()) + i * sizeof element, &element,
                sizeof element);
  }

  DrawExternalControls(context_, 1);
  struct Expect {
    ControlRef control;
    size_t draws;
  };
  // Page 1 draws only "Two": "One" is on page 2, "Three" is marked, and the marker-titled control
  // goes through the draw that skips invisible controls.
  for (const Expect& e :
       {Expect{second, 1}, Expect{first, 0}, Expect{hidden, 0}, Expect{marked, 0}}) {
    EXPECT_EQ(platform::sim::ControlDrawLog(e.control).size(), e.draws);
  }
  DrawExternalControls(context_, 2);
  EXPECT_EQ(platform::sim::ControlDrawLog(first).size(), 1u) << "page 2 shown";
  // The logs add up over the calls, so a count still at 1 shows that drawing page 2 left this
  // control alone.
  EXPECT_EQ(platform::sim::ControlDrawLog(second).size(), 1u);

  DeleteExternalControls(context_);
  EXPECT_EQ(context_->externalControls, nullptr);
  // With the array gone the call returns before it touches a control or the port.
  DrawExternalControls(context_, 1);
  EXPECT_EQ(platform::sim::ControlDrawLog(second).size(), 1u) << "forgotten";
}

}  // namespace
}  // namespace forms::external_controls_test
