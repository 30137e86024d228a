// The plug-in area gate over an area procedure of the program's own (the
// way the framework's dialogs serve their areas): the variable "<area>#"
// names the procedure by its registry id. The plug-in routines' side runs
// with the C test plug-in in plugins/host/ui.
#include "forms/runtime/ui/ExternalAreaGate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "framework/system/ExternalAreaEvents.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace forms::area_gate_test {
namespace {

// What the procedure was given, call by call.
struct Call {
  UInt16 what = 0;
  UInt32 message = 0;
  void* reference = nullptr;
  std::string name;
  Rect rect = {};
};
struct Recorder {
  std::vector<Call> calls;
  // The reference the procedure leaves, and its answer's message.
  void* leave = nullptr;
  UInt32 answer = 0;
};
Recorder& Recorded() {
  static Recorder recorder;
  return recorder;
}

void RecordingProcedure(void** reference, const unsigned char* name, intptr_t rect,
                        HostAreaEvent* event) {
  Call call;
  call.what = event->what;
  call.message = event->message;
  call.reference = *reference;
  call.name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
  call.rect = *reinterpret_cast<const Rect*>(rect);
  Recorded().calls.push_back(call);
  *reference = Recorded().leave;
  event->message = Recorded().answer;
}

void OtherProcedure(void**, const unsigned char*, intptr_t, HostAreaEvent* event) {
  event->message = 1;
}

class ExternalAreaGateTest : public language::test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    Recorded() = Recorder{};
    record_ = NewVariableObjectRecord();
    FormObjectRecord::kind::Set(record_, kVariableObject);
    VariableObjectRecord::displayKind::Set(record_, 11);
    VariableObjectRecord::variableName::Set(record_, reinterpret_cast<const UInt8*>("\x05vArea"));
    FormObjectRecord::SetRect(record_, Rect{10, 20, 110, 220});
  }
  void TearDown() override {
    DisposeHandle(record_);
    ResetAreaProceduresForTests();
    ResetFormSlotRegistry();
    ProcessLanguageFixture::TearDown();
  }
  // Sends `what` in `mode`; answers the message that came back.
  UInt32 Send(UInt16 what, UInt8 mode = kAreaSendAsIs, UInt32 message = 0) {
    ExternalAreaEvent = EventRecord{what, message, 0, Point{}, 0};
    SendExternalAreaEvent(record_, mode);
    return ExternalAreaEvent.message;
  }
  void Serve() {
    Put("vArea#", language::test::MakeLongint(RegisterAreaProcedure(RecordingProcedure)));
  }

  Handle record_ = nullptr;
};

// No procedure and no plug-in routine: 4444 and no call, whatever number the
// variable holds that names no live registered procedure.
TEST_F(ExternalAreaGateTest, AnAreaNoRoutineServesAnswers4444AndNothingIsCalled) {
  const SInt32 other = RegisterAreaProcedure(OtherProcedure);
  const SInt32 gone = RegisterAreaProcedure(RecordingProcedure);
  UnregisterAreaProcedure(RecordingProcedure);
  struct Case {
    const char* what;
    bool hasVariable;
    SInt32 value;
  };
  const Case cases[] = {
      {"no variable", false, 0},
      {"a variable of 0", true, 0},
      {"a number no procedure was registered under", true, other + 1000},
      {"an address-like number", true, SInt32(0x12345678)},
      {"a negative number", true, -1},
      {"an id whose procedure was taken out", true, gone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.hasVariable) Put("vArea#", language::test::MakeLongint(c.value));
    EXPECT_EQ(Send(6, kAreaSendAsIs, 7), kAreaNoRoutineAnswer);
    EXPECT_TRUE(Recorded().calls.empty());
  }
  EXPECT_EQ(AreaProcedureOfId(other), &OtherProcedure);
  EXPECT_EQ(AreaProcedureOfId(gone), nullptr);
  EXPECT_EQ(RegisterAreaProcedure(OtherProcedure), other) << "one id per procedure";
  EXPECT_EQ(RegisterAreaProcedure(nullptr), 0);
}

// The area's life: mode 0 passes no reference (whatever the record held)
// and keeps what the procedure leaves; every later event gets it; mode 2 is
// event 17, mode 3 event 18.
TEST_F(ExternalAreaGateTest, TheProcedureKeepsItsReferenceFromInitToDeinit) {
  Serve();
  VariableObjectRecord::areaReference::Set(record_, 77);
  int frame = 0;
  Recorded().leave = &frame;
  Send(99, kAreaSendInit);
  Send(6);
  Send(0, kAreaSendMouseMoved);
  Recorded().leave = nullptr;
  Send(0, kAreaSendDeinit);
  const auto& calls = Recorded().calls;
  ASSERT_EQ(calls.size(), 4u);
  const std::vector<UInt16> whats = {calls[0].what, calls[1].what, calls[2].what, calls[3].what};
  EXPECT_EQ(whats, (std::vector<UInt16>{16, 6, 18, 17}));
  EXPECT_EQ(calls[0].reference, nullptr) << "mode 0 passes none";
  EXPECT_EQ(calls[1].reference, &frame);
  EXPECT_EQ(calls[3].reference, &frame);
  EXPECT_EQ(calls[0].name, "vArea");
  EXPECT_EQ(AreaReference(record_), 0) << "the reference the procedure left at the end";
  EXPECT_EQ(Recorded().calls[1].rect.left, 20) << "the object's rectangle";
}

// 21/22 and 40/41 alternate with the record's states: a repeat is not
// passed and comes back as it was sent; mode 0 clears both states.
TEST_F(ExternalAreaGateTest, FocusAndActivationPairsAlternate) {
  Serve();
  Recorded().answer = 555;
  struct Step {
    UInt16 what;
    UInt8 mode;
    bool passed;
  };
  const Step steps[] = {
      {40, kAreaSendAsIs, true},  {40, kAreaSendAsIs, false}, {41, kAreaSendAsIs, true},
      {41, kAreaSendAsIs, false}, {22, kAreaSendAsIs, false}, {21, kAreaSendAsIs, true},
      {21, kAreaSendAsIs, false}, {40, kAreaSendAsIs, true},  {0, kAreaSendInit, true},
      {22, kAreaSendAsIs, false}, {41, kAreaSendAsIs, false}, {21, kAreaSendAsIs, true},
      {22, kAreaSendAsIs, true},
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE("step " + std::to_string(++n));
    const size_t before = Recorded().calls.size();
    EXPECT_EQ(Send(s.what, s.mode, 9), s.passed ? 555u : 9u);
    EXPECT_EQ(Recorded().calls.size(), before + (s.passed ? 1 : 0));
  }
}

// Print event 29 goes into ExternalAreaRect; the extended events (600 to
// 650) and 26 never go to an area procedure; the current resource file is
// the one before the call.
TEST_F(ExternalAreaGateTest, PrintRectExtendedEventsAndResourceFile) {
  Serve();
  ExternalAreaRect = Rect{1, 2, 3, 4};
  Send(29);
  ASSERT_EQ(Recorded().calls.size(), 1u);
  EXPECT_EQ(Recorded().calls[0].rect.bottom, 3);
  EXPECT_EQ(Recorded().calls[0].rect.right, 4);
  for (UInt16 what : {UInt16(26), UInt16(600), UInt16(602), UInt16(650)}) {
    SCOPED_TRACE(what);
    EXPECT_EQ(Send(what), kAreaNoRoutineAnswer);
  }
  EXPECT_EQ(Recorded().calls.size(), 1u);
  const SInt16 before = CurResFile();
  Send(6);
  EXPECT_EQ(CurResFile(), before);
}

}  // namespace
}  // namespace forms::area_gate_test
