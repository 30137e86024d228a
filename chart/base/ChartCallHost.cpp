#include "chart/base/ChartCallHost.h"

SInt32 ChartCallHost(SInt32 selector, EntryPointParams* block) {
  if (block == nullptr) return 0;
  if (selector > 0) {
    // Negated and cut to 16 bits, as the module's calls have always gone: a
    // selector the cut turns positive goes out as outside code would send it.
    const SInt16 negated = SInt16(-selector);
    if (negated < 0)
      CallHost(-SInt32(negated), block);
    else
      CallHostExternal(negated, block);
  } else {
    CallHostExternal(selector, block);
  }
  return 0;
}
