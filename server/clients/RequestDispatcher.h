// The request dispatcher: serves the running client process's current
// request (its code, length and unmasked body in the context). It waits
// while another process holds the server exclusively, counts the request,
// applies the log-in gate and runs the code's handler. Every handler
// answers exactly once through SendClientReply (ClientReplies.h).
#pragma once

#include <string_view>

#include "framework/system/HandleBuffer.h"
#include "platform/MacTypes.h"

struct HandleBuffer;

namespace server {

// A handler serves the running process's current request.
using ClientRequestHandler = void (*)();

// Installs (or, with null, removes) the handler of a code from 1 to 201.
void SetClientRequestHandler(SInt16 code, ClientRequestHandler handler);
ClientRequestHandler GetClientRequestHandler(SInt16 code);
void ClearClientRequestHandlers();

void DispatchClientRequest();

// Whether a process without a security token may send `code` (the
// "closed pre-login" setting narrows the set).
bool IsPreLoginCode(SInt16 code);

// The request statistics. The periods are kept while the program's
// statistics switch (shell::TimingStatsEnabled) is on; a period starts at
// the first request after the switch went on.
struct RequestStatistics {
  UInt64 totalRequests = 0;
  // The switch's generation the current period belongs to.
  UInt32 periodGeneration = 0;
  bool periodOpen = false;
  SInt32 periodRequests = 0;
  UInt32 periodStartTick = 0;
  SInt32 lastPeriodRequests = 0;
  SInt32 lastPeriodBytesSent = 0;
  SInt32 lastPeriodBytesReceived = 0;
  // The host's running byte counts when the period started: the period's
  // own counts are the difference.
  SInt64 periodBaseBytesSent = 0;
  SInt64 periodBaseBytesReceived = 0;
};
RequestStatistics& CurrentRequestStatistics();
// A statistics period, in ticks.
inline constexpr UInt32 kRequestStatisticsPeriodTicks = 180;

// The setting that narrows the codes served before log-in to what a log-in
// needs (for servers that serve no client workstation).
inline constexpr const char* kClosedPreLoginSetting = "closed-pre-login";
// Registers and reads the dispatcher's settings.
void LoadRequestDispatcherSettings();
bool ClosedPreLogin();

// Handlers, statistics and settings back to their start values.
void ResetRequestDispatcher();

// Reads the running process's request body with bounds: every read past
// the end fails, and the reader stays failed. A handler that finds its body
// too short answers RefuseShortBody() and changes nothing.
class RequestBodyReader {
 public:
  RequestBodyReader();  // the running process's current body
  RequestBodyReader(const UInt8* data, SInt32 length);
  SInt32 Length() const { return length_; }
  SInt32 Remaining() const { return ok_ ? length_ - offset_ : 0; }
  bool Ok() const { return ok_; }
  // True when at least n bytes remain (does not fail the reader).
  bool Has(SInt32 n) const { return ok_ && n >= 0 && length_ - offset_ >= n; }
  bool ReadInt8(SInt8* value);
  bool ReadUInt8(UInt8* value);
  bool ReadInt16(SInt16* value);
  bool ReadInt32(SInt32* value);
  bool ReadUInt32(UInt32* value);
  bool ReadBytes(void* out, SInt32 n);
  // A length-prefixed string held in a field of `fieldBytes` bytes.
  bool ReadPascalField(unsigned char* out, SInt32 fieldBytes);
  bool Skip(SInt32 n);
  bool Seek(SInt32 offset);
  const UInt8* Data() const { return data_; }

 private:
  const UInt8* data_ = nullptr;
  SInt32 length_ = 0;
  SInt32 offset_ = 0;
  bool ok_ = true;
};
// The running request's body read in place as a HandleBuffer, without
// swapping; an empty buffer without a body. The body stays the process's:
// never dispose this buffer.
HandleBuffer RequestBodyBuffer();
// The answer to a body too short for its layout: error -1, no data.
inline constexpr SInt16 kShortBodyError = -1;
void RefuseShortBody();

}  // namespace server
