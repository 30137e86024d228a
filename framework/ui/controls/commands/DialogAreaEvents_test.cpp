// A form dialog's area event reaches its component view as the
// component's event record, and the reply and the answer word come back
// into the host's event.
#include "framework/ui/controls/commands/DialogAreaEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "framework/ui/controls/commands/VPlugIn.h"
#include "framework/ui/views/dialogs/VDialQ7.h"

namespace {

// A stand-alone component that writes down the events it is handed.
class RecordingComponent : public VPlugIn {
 public:
  RecordingComponent() : VPlugIn(nullptr, VStr<40>("Recording"), nullptr) {}
  void HandleEventRecord(AreaSetupRecord* setup) override {
    seen.push_back(*setup);
    events.push_back(*setup->event);
    VPlugIn::HandleEventRecord(setup);
  }
  bool AnswerHostQuery(SInt32 when, SInt32 message) override {
    return when == 3 && message == 0x01020304;
  }
  std::vector<AreaSetupRecord> seen;
  std::vector<EventRecord> events;
};

TEST(DialogAreaEventsTest, AHostAreaEventReachesTheComponentAndItsAnswerComesBack) {
  RecordingComponent component;
  Rect area{10, 20, 110, 220};
  const unsigned char name[] = "\5vArea";
  void* slot = nullptr;
  HostAreaEvent host{};
  host.what = kAreaKindHostQuery;
  host.message = 0x01020304;
  host.when = 3;
  host.whereV = -7;
  host.whereH = 9;
  host.modifiers = 0x0100;
  DialogAreaParams params;
  params.event = &host;
  params.hostValue = reinterpret_cast<intptr_t>(&area);
  params.areaName = name;
  params.privateData = &slot;
  HandleDialogAreaEvent(&component, &params);
  ASSERT_EQ(component.events.size(), 1u);
  const EventRecord& e = component.events[0];
  EXPECT_EQ(e.what, kAreaKindHostQuery);
  EXPECT_EQ(e.message, 0x01020304u);
  EXPECT_EQ(e.when, 3u);
  EXPECT_EQ(e.where.v, -7);
  EXPECT_EQ(e.where.h, 9);
  EXPECT_EQ(e.modifiers, 0x0100);
  EXPECT_EQ(component.seen[0].areaRect, &area);
  EXPECT_EQ(component.seen[0].areaName, name);
  EXPECT_EQ(component.seen[0].areaSlot, &slot);
  // The answer word went back; so does a reply code.
  EXPECT_EQ(host.modifiers, 1);
  host.what = 90;
  HandleDialogAreaEvent(&component, &params);
  EXPECT_EQ(host.message, kAreaReplyNotHandled);

  // A frame that is no component view, or no event, is left alone.
  VObject other;
  host.message = 5;
  HandleDialogAreaEvent(&other, &params);
  params.event = nullptr;
  HandleDialogAreaEvent(&component, &params);
  EXPECT_EQ(host.message, 5u);
  EXPECT_EQ(component.events.size(), 2u);
}

}  // namespace
