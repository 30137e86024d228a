// A loadable network component for the host's tests: it serves key 29, so a
// server that loads it must leave its built-in TCP/IP component out. It
// answers every call but initialise and de-initialise with result 0.
#include "server/clients/NetComponentCallBlock.h"

namespace {

unsigned char gTestComponentName[] = "\x0BTest Key 29";
int gTestComponentContext = 0;

}  // namespace

extern "C" __attribute__((visibility("default"))) void Q7NetComponentMain(
    NetComponentCallBlock* block, int32_t depth) {
  (void)depth;
  block->result = 0;
  if (block->callType == kNetCallInitialise) {
    block->instance = &gTestComponentContext;
    block->name = gTestComponentName;
    block->optionValue = kNetBuiltInKey;
  } else if (block->callType == kNetCallDeinitialise) {
    block->instance = nullptr;
  }
}
