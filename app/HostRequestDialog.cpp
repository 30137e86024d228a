#include "app/HostRequestDialog.h"

#include "language/commands/ui/AlertCommands.h"
#include "plugins/host/HostEntryPoint.h"

namespace app {
namespace {

constexpr SInt32 kHostSelRequestDialog = 407;

// The block's values are the addresses of length-prefixed texts: value1 the
// message, value2 the proposed entry (given back with the answer, at most
// 80 characters), value3 and value4 the accept and cancel titles (empty or
// nil: the form's own). byte8 is 1 when the person accepted.
void RequestDialog(HostParamBlock* block) {
  const auto* message = static_cast<ConstStringPtr>(block->longAddresses[0]);
  auto* entry = static_cast<StringPtr>(block->longAddresses[1]);
  const auto* accept = static_cast<ConstStringPtr>(block->longAddresses[2]);
  const auto* cancel = static_cast<ConstStringPtr>(block->longAddresses[3]);
  block->byte8 = language::commands::RunRequestDialog(message, entry, accept, cancel) ? 1 : 0;
}

}  // namespace

void InstallHostRequestDialog() { plugins::SetHostSelector(kHostSelRequestDialog, RequestDialog); }

void RemoveHostRequestDialog() { plugins::SetHostSelector(kHostSelRequestDialog, nullptr); }

}  // namespace app
