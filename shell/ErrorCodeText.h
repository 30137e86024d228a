// The text of an error code, as the runtime error dialog shows it on its
// third line and the SOAP server puts it in its faults. Texts live in the
// application's 'STR#' lists (90, 196, 600, 14903); a code without a text of
// its own reads as STR# 90 item 1 followed by the code in decimal. The sign
// of the code is ignored.
#pragma once

#include "platform/MacTypes.h"

namespace shell {

void GetErrorCodeText(SInt32 code, StringPtr out);

// The STR# 90 item of a code magnitude with a text of its own, 0 when none.
SInt16 ErrorCodeTextItem(SInt32 magnitude);

}  // namespace shell
