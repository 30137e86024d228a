// A window description over a running form dialog's window: kit views live
// in the dialog's window while the dialog keeps what is its own.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "debugger/ui/AEventHandler.h"
#include "debugger/ui/ARegisterNewArray.h"
#include "debugger/ui/AWindowDesc.h"
#include "framework/system/ScriptedHostForTests.h"
#include "framework/ui/ScriptedFormToolkitForTests.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "framework/ui/views/dialogs/VDialQ7.h"
#include "platform/ui/Windows.h"

namespace debugger {
namespace {

using hosttest::ScriptedFormToolkit;
using hosttest::ScriptedHost;

// Hands OnLoad to a closure, so a test body runs while the dialog is loading and its window
// exists. Returning true lets the load go on.
class LoadingDialog : public VDialQ7 {
 public:
  LoadingDialog() : VDialQ7(nullptr, "Explorer", true) {}
  bool OnLoad() override {
    if (onLoad) onLoad(*this);
    return true;
  }
  std::function<void(LoadingDialog&)> onLoad;
};

class DialWindowDescTest : public views::test::ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    host_ = std::make_unique<ScriptedHost>();
    // The toolkit is built on the host, so the host comes first here and goes last in TearDown.
    toolkit_ = std::make_unique<ScriptedFormToolkit>(*host_);
    toolkit_->AddForm("Explorer");
    ASSERT_TRUE(RegisterViewKinds());
  }
  void TearDown() override {
    UnregisterViewKinds();
    toolkit_.reset();
    host_.reset();
    ViewsTest::TearDown();
  }
  std::unique_ptr<ScriptedHost> host_;
  std::unique_ptr<ScriptedFormToolkit> toolkit_;
};

// The checks run inside Run, through onLoad. The inner scope destroys the description while the
// dialog still has its window, so the reference constant can be compared before, during and after
// its life.
TEST_F(DialWindowDescTest, AdoptsTheDialogWindowAndLeavesItsReferenceConstant) {
  bool checked = false;
  LoadingDialog dialog;
  dialog.onLoad = [&](LoadingDialog& d) {
    WindowRef w = d.GetWindow();
    ASSERT_NE(w, nullptr);
    const SRefCon before = GetWRefCon(w);
    {
      ADialWindowDesc desc(&d);
      EXPECT_EQ(desc.window, w);
      ASSERT_NE(desc.handler, nullptr);
      EXPECT_EQ(GetWRefCon(w), before);
      // Views made by the description live in the dialog's window.
      SInt32 index = -1;
      // A Pascal string: the first byte is the length, 4, followed by the four letters.
      const UInt8 text[] = {4, 'N', 'a', 'm', 'e'};
      AView* label = desc.NewStaticText(Rect{10, 10, 26, 100}, true, text, nullptr, &index);
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(index, 0);
      EXPECT_EQ(label->GetOwnerWindow(), w);
      AView* box = desc.NewCheckBox(Rect{30, 10, 46, 100}, true, text, nullptr, &index);
      ASSERT_NE(box, nullptr);
      EXPECT_NE(box->GetControl(), nullptr);
      // The check box was the second view made and is addressed as item 2, although the label's
      // index came back as 0.
      desc.SetItemValue(2, 1);
      EXPECT_EQ(desc.GetItemValue(2), 1);
      desc.views.RemoveAll();  // the control goes while its window is there
    }
    EXPECT_EQ(GetWRefCon(w), before);
    checked = true;
  };
  ScriptedFormToolkit::Step closing;
  closing.object = "OK";
  closing.closing = true;
  toolkit_->AddStep(closing);
  dialog.Run();
  // A failed ASSERT in the closure returns from the closure only, so this flag shows that the
  // closure ran to its end.
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace debugger
