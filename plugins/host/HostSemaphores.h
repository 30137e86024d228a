// The named semaphores as the host entry point serves them (selectors 602 to
// 605), over the language's semaphore list (shell/Semaphores.h). A plug-in
// names the semaphore in `text` and, for 602 and 603, the process in
// `value2`.
#pragma once

#include "framework/system/HostCallback.h"

namespace plugins {

// 602 test and set, 603 clear, 604 holder. Positive only: served before
// the entry point's common steps, writing their own error word. Negated,
// nothing happens. Without a semaphore list each answers -1 (602 with
// value1 1, 604 with value2 0).
void ServeSemaphoreSelector(SInt32 selector, HostParamBlock* block);
// 605: takes the semaphore for the running process, waiting up to `value2`
// ticks while another holds it; value1 1 when another still holds it.
void ServeTakeSemaphore(HostParamBlock* block);

}  // namespace plugins
