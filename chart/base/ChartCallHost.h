// The chart module's one door into the host.
//
// Every call the module (and the chart engine through it) makes into the
// application goes through ChartCallHost with a host selector and one
// parameter block (ChartHostBlock.h names its members). The wrappers
// (ChartHostWrappers.h, ChartValue.h) fill the block for each service; no
// other code of the module calls the host entry point.
#pragma once

#include "chart/base/ChartHostBlock.h"
#include "platform/MacTypes.h"

// A positive selector is negated and cut to 16 bits, which makes the call
// the host's own (internal: the real travels as a double both ways); one of
// 0 or below is passed as it is, as outside code would. The host's entry
// point returns nothing: the answer is 0 and results are read from the
// block.
SInt32 ChartCallHost(SInt32 selector, EntryPointParams* block);
