#include "app/HostServices.h"

#include "framework/ui/ToolboxHelpers.h"
#include "platform/ui/Controls.h"
#include "plugins/host/HostEntryPoint.h"
#include "shell/ProcessControl.h"
#include "shell/ui/Alerts.h"

namespace app {
namespace {

// 255: value2 the free stack; below value1, the stack alert and -9996.
void CheckStack(HostParamBlock* block) {
  block->longs[1] = shell::GetProcessStackSpace();
  if (block->longs[1] < block->longs[0]) {
    shell::ShowStackOverflowAlert();
    block->error = shell::kStackOverflowError;
  }
}

// 300: the part the mouse is released in, tracking control value1 from
// the point in value2 (vertical in the high word) with the action
// procedure in value3.
void TrackControlCall(HostParamBlock* block) {
  auto control = static_cast<ControlRef>(block->longAddresses[0]);
  if (control == nullptr) {
    block->shortArgument = 0;
    block->error = -2;
    return;
  }
  const Point start{SInt16(UInt32(block->longs[1]) >> 16), SInt16(block->longs[1] & 0xFFFF)};
  block->shortArgument = TrackControl(control, start, block->longAddresses[2]);
}

}  // namespace

void InstallHostServices() {
  plugins::HostEntryHooks().guardedSection = &ToolboxHelpers().recordCallGuard;
  plugins::SetHostSelector(255, CheckStack);
  plugins::SetHostSelector(300, TrackControlCall);
}

void RemoveHostServices() {
  plugins::HostEntryHooks() = plugins::HostEntryHookTable{};
  plugins::SetHostSelector(255, nullptr);
  plugins::SetHostSelector(300, nullptr);
}

}  // namespace app
