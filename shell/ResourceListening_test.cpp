#include "shell/ResourceListening.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/core/ResListeners.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessEnding.h"
#include "shell/ProcessEvents.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace shell {
namespace {

// The process each message ran in, by resource id.
std::vector<std::pair<SInt16, SInt16>> gHeard;  // (id, slot)
int gRegistered = 0;

void Listener(ResType, SInt16 id, SInt16) {
  const taskuser* self = CurrentProcessRecord();
  gHeard.emplace_back(id, self ? self->slot : SInt16(0));
}

class ResourceListeningTest : public test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    gHeard.clear();
    gRegistered = 0;
    StartResourceListening();
  }
  // A process that listens to 'PrTo' and then reads events forever.
  static SInt16 StartListener() {
    static const unsigned char kName[] = "\010listener";
    return StartProcess(
        [] {
          ClearWaitForStart();
          RegisterResListener('PrTo', Listener);
          ++gRegistered;
          EventRecord event;
          for (;;) (void)ReadNextProcessEvent(everyEvent, &event);
        },
        1, 0, kName, 0, kDefaultProcessKind);
  }
  // Main-loop passes until the condition holds (at most 20).
  template <typename Condition>
  bool WalkUntil(Condition done) {
    for (int i = 0; i < 20 && !done(); ++i) Walk();
    return done();
  }
};

TEST_F(ResourceListeningTest, AChangeRunsInTheListenersOwnProcessWhenItReadsEvents) {
  EXPECT_NE(GetIconList(), nullptr);
  const SInt16 a = StartListener();
  const SInt16 b = StartListener();
  ASSERT_TRUE(WalkUntil([] { return gRegistered == 2; }));
  // Both registered the same callback: the record moved to the second.
  ASSERT_EQ(GetResListenerRegistry()->GetCount(), 1);
  EXPECT_EQ(GetResListenerRegistry()->EntryAt(0).process, b);

  NotifyResListeners('PrTo', 7, kResChanged);  // from the main fiber
  EXPECT_TRUE(gHeard.empty());
  ASSERT_TRUE(WalkUntil([] { return !gHeard.empty(); }));
  EXPECT_EQ(gHeard, (std::vector<std::pair<SInt16, SInt16>>{{7, b}}));
  EXPECT_EQ(GetResMessages(a), nullptr);
}

TEST_F(ResourceListeningTest, AnEndedProcessHearsNothingMore) {
  const SInt16 a = StartListener();
  ASSERT_TRUE(WalkUntil([] { return gRegistered == 1; }));
  NotifyResListeners('PrTo', 1, kResAdded);  // queued, not yet run
  EndProcess(a);
  EXPECT_EQ(GetResListenerRegistry()->GetCount(), 0);
  EXPECT_EQ(GetResMessages(a), nullptr);
  PostResMessage(a, Listener, 'PrTo', 2, kResAdded);  // an ended slot
  EXPECT_EQ(GetResMessages(a), nullptr);
  Walk(3);
  EXPECT_TRUE(gHeard.empty());
}

}  // namespace
}  // namespace shell
