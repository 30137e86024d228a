// A progress indicator: what a long operation of a process reports to. The
// indicator of a process that serves a client workstation feeds that client;
// a local one is a window on the server's screen. Both belong to the network
// and window layers, which make them through ProgressServices (Progress.h);
// this is the interface the progress calls use.
#pragma once

#include "platform/MacTypes.h"

namespace shell {

class ProgressIndicator {
 public:
  virtual ~ProgressIndicator() = default;
  // Shows a new message (an inner operation began).
  virtual void Relabel(ConstStr255Param message, UInt8 mode, UInt32 flags) = 0;
  // Current value and maximum (-1 keeps the previous maximum); redraws when
  // due and yields the process.
  virtual void SetProgress(SInt32 current, SInt32 maximum, UInt8 option) = 0;
  // Keeps the current message aside and shows another, then brings it back.
  virtual void PushMessage(ConstStr255Param message) = 0;
  virtual void RestoreMessage() = 0;
  // The operation ended: last words with whoever shows the progress, which
  // may wait (and so yield) before the indicator is deleted. A destructor
  // must never wait: a process ended by force while waiting there could not
  // be unwound.
  virtual void Finish() {}
};

}  // namespace shell
