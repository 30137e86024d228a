// A fixture that plays a 2D type's options dialog over a scripted host and
// form toolkit, shared by the types whose dialogs answer the same host
// calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "framework/system/ScriptedHostForTests.h"
#include "framework/ui/ScriptedFormToolkitForTests.h"
#include "platform/Resources.h"
#include "platform/ui/Windows.h"

// `Base` is the type's own fixture. A derived SetUp calls Base::SetUp, then
// OpenDialogScript with its form, and returns on a fatal failure before it
// scripts more of the host.
template <class Base>
class Chart2DDialogTest : public Base {
 protected:
  // Opens the resource file with the forms, makes the host and the toolkit
  // with `form`, and answers the calls every options dialog makes: the
  // labels' value formatting (47, forwarded), the dialog's context pushed
  // and popped (215, 216), enabling and disabling objects (204).
  void OpenDialogScript(const char* form) {
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    resFile_ = platform::OpenResFileAtPath(resources, fsRdPerm);
    ASSERT_GT(resFile_, 0);
    host_ = std::make_unique<hosttest::ScriptedHost>();
    toolkit_ = std::make_unique<hosttest::ScriptedFormToolkit>(*host_);
    toolkit_->AddForm(form);
    host_->Forward(47);
    host_->On(215);
    host_->On(216);
    host_->On(204);
  }
  void TearDown() override {
    if (toolkit_) {
      EXPECT_EQ(toolkit_->PendingSteps(), 0u);
    }
    toolkit_.reset();
    host_.reset();
    if (resFile_ > 0) CloseResFile(resFile_);
    platform::sim::ResetWindows();
    Base::TearDown();
  }
  // A modal step ending with `object`; `longs` are what the person set
  // before it.
  void Step(const std::string& object, std::map<std::string, SInt32> longs = {},
            bool closing = false, bool cancelled = false) {
    hosttest::ScriptedFormToolkit::Step step;
    step.object = object;
    step.closing = closing;
    step.cancelled = cancelled;
    step.during = [longs](hosttest::ScriptedFormToolkit::Record& r) {
      for (const auto& [name, value] : longs) r.longs[name] = value;
    };
    toolkit_->AddStep(std::move(step));
  }
  SInt16 resFile_ = -1;
  std::unique_ptr<hosttest::ScriptedHost> host_;
  std::unique_ptr<hosttest::ScriptedFormToolkit> toolkit_;
};
