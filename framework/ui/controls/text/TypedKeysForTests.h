// Keys typed as the user types them, for the tests of text frames and the
// controls over them: the platform offers the key to the window, the
// window's keyboard handler posts it to the host's process queue, and the
// window's key path (or a frame's) takes it with that event current, as
// the text engine needs.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/HostCallback.h"
#include "framework/system/VQ7Event.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VWindow.h"
#include "platform/EventRefs.h"
#include "platform/Events.h"

namespace text::test {

// The host's process queue and current node: what the window's keyboard
// handler posts comes back as the node being handled.
class TypedKeyQueue : public VQ7EventNodeSource {
 public:
  VQ7Event* GetHandledEventNode() const override { return handled; }

  // The fake host's queue and current-node selectors answer from this
  // queue, and the front process is 1.
  void Install() {
    FakeHost& host = FakeHost::Instance();
    host.handlers[kHostSelQueueEvent] = [this](HostParamBlock* b) {
      auto* node = static_cast<VQ7Event*>(b->handleOrPtr);
      RetainEventNode(node);
      posted.push_back(node);
    };
    host.handlers[kHostSelCurrentEventNode] = [this](HostParamBlock* b) {
      b->handleOrPtr = static_cast<VQ7EventNodeSource*>(this);
    };
    host.handlers[kHostSelFrontProcess] = [](HostParamBlock* b) { b->longs[0] = 1; };
  }
  // Gives back the posted nodes' references.
  void Release() {
    for (VQ7Event* n : posted) ReleaseEventNode(n);
    posted.clear();
  }

  // Types the key (its character byte, virtual key code and modifiers) into
  // the frame, or the window's key path when the frame is null; answers
  // what HandleKey answered, -1 when the window's handler posted nothing.
  SInt32 Type(VWindow* window, VFrame* to, UInt8 character, UInt8 keyCode, UInt16 modifiers = 0) {
    EventRecord e{};
    e.what = keyDown;
    e.message = (UInt32(keyCode) << 8) | character;
    e.modifiers = modifiers;
    const size_t before = posted.size();
    EXPECT_TRUE(platform::SendEventToDispatcher(e));
    if (posted.size() != before + 1) {
      ADD_FAILURE() << "the window's handler did not post the key";
      return -1;
    }
    VQ7Event* node = posted.back();
    EventRecord r{};
    if (node->HasRecord())
      r = node->GetRecord();
    else
      EXPECT_TRUE(ConvertEventRefToEventRecord(node->GetEventRef(), &r));
    handled = node;
    const VKeySwitch key(r, false);
    const SInt32 answer = to ? to->HandleKey(key) : window->HandleKey(key);
    handled = nullptr;
    return answer;
  }

  VQ7Event* handled = nullptr;
  std::vector<VQ7Event*> posted;  // one reference each
};

}  // namespace text::test
