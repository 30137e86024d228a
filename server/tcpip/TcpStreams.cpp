// The web streams of the built-in TCP/IP component.
//
// A stream holds at most one pending operation, kept with the caller's call
// block; the calls only register it (answer 1) and the polls move it. A poll
// passes over a list again as long as a pass made progress, so one poll moves
// every transfer as far as the sockets allow, and stops at the first pass in
// which every socket would block. A stream that fails or runs out of time is
// released within the same poll, its pending call answering -10002; the
// host's later calls on it find no stream and answer -10002 too.
//
// Each stream's descriptor is watched in the platform event wait: for reading
// always, for writing only while a write or a connect is pending, so that an
// idle stream whose socket could take more bytes does not wake the server.
#include "server/tcpip/TcpStreams.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "server/clients/SslSecurity.h"

namespace server {

namespace {

constexpr int kStreamPassLimit = 64;

// What stepping one stream did.
enum class StreamStep { kNothing, kActivity, kEnded, kHandOver };

UInt32 StreamNowSeconds() { return TickCount() / 60; }

Security* StreamSecurityObject() { return static_cast<Security*>(TcpGlobals().security); }

TcpStream** StreamListFirst(TcpComponentContext* context, bool secure) {
  return secure ? &context->firstSecureStream : &context->firstStream;
}
TcpStream** StreamListLast(TcpComponentContext* context, bool secure) {
  return secure ? &context->lastSecureStream : &context->lastStream;
}

void AppendStream(TcpComponentContext* context, TcpStream* stream) {
  TcpStream** first = StreamListFirst(context, stream->secure);
  TcpStream** last = StreamListLast(context, stream->secure);
  stream->next = nullptr;
  stream->previous = *last;
  if (*last) {
    (*last)->next = stream;
  } else {
    *first = stream;
  }
  *last = stream;
}

void UnlinkStream(TcpComponentContext* context, TcpStream* stream) {
  TcpStream** first = StreamListFirst(context, stream->secure);
  TcpStream** last = StreamListLast(context, stream->secure);
  if (stream->previous) {
    stream->previous->next = stream->next;
  } else if (*first == stream) {
    *first = stream->next;
  }
  if (stream->next) {
    stream->next->previous = stream->previous;
  } else if (*last == stream) {
    *last = stream->previous;
  }
  stream->previous = stream->next = nullptr;
}

// A stream record in the program's own memory, so that the allocation hooks
// of the tests reach it.
// The host name a call gives in its text field (length-prefixed) becomes
// the one the stream's certificate must carry; no text keeps the one held.
void TakeVerifyName(const NetComponentCallBlock* block, TcpStream* stream) {
  if (block->text == nullptr || block->text[0] == 0) return;
  const size_t length = std::min<size_t>(block->text[0], sizeof stream->verifyName - 1);
  std::memcpy(stream->verifyName, block->text + 1, length);
  stream->verifyName[length] = '\0';
}

TcpStream* NewStreamRecord() {
  void* memory = NewPtrClear(sizeof(TcpStream));
  return memory ? new (memory) TcpStream : nullptr;
}

// Answers the stream's pending call, if any, and forgets it.
void CompleteStreamCall(TcpStream* stream, SInt32 result) {
  if (NetComponentCallBlock* block = stream->pending) {
    stream->pending = nullptr;
    block->result = result;
  }
}

// Releases a stream that has left its list: its pending call answers -10002,
// its endpoint and socket go, and its id is forgotten.
void DisposeStream(TcpStream* stream) {
  CompleteStreamCall(stream, kNetErrConnectionFailed);
  if (stream->endpoint) DisposeTcpEndpoint(stream->endpoint);
  if (stream->ref) ForgetTcpObject(stream->ref);
  stream->~TcpStream();
  DisposePtr(reinterpret_cast<Ptr>(stream));
}

void EndStream(TcpComponentContext* context, TcpStream* stream) {
  UnlinkStream(context, stream);
  DisposeStream(stream);
}

// A stream is watched only while it has an operation to move: an idle one
// whose client has sent more than the host has asked for would otherwise
// keep the wait waking. Write readiness only while output is pending (a
// write, or a connect, which completes as the socket becomes writable).
void WatchStream(TcpStream* stream) {
  if (!stream->endpoint || EndpointDescriptor(stream->endpoint) < 0) return;
  if (stream->state == kTcpStreamIdle || stream->state == kTcpStreamNew) {
    UnwatchEndpoint(stream->endpoint);
    return;
  }
  const bool wantWrite =
      stream->state == kTcpStreamWriting || stream->state == kTcpStreamConnecting;
  WatchEndpoint(stream->endpoint, wantWrite);
}

// A finished read or write: the stream is idle again and its call answers 0.
StreamStep FinishTransfer(TcpStream* stream) {
  stream->state = kTcpStreamIdle;
  stream->startSeconds = 0;
  CompleteStreamCall(stream, kNetResultDone);
  WatchStream(stream);
  return StreamStep::kActivity;
}

// A read or write still pending: when a socket call would have blocked since
// the last check, the stream's time-out runs from the start time; when the
// operation made progress instead, the time-out starts again now (and the
// progress counts as activity, so the poll tries once more).
StreamStep CheckStreamTimeout(TcpStream* stream) {
  TcpEndpoint* endpoint = stream->endpoint;
  const UInt32 now = StreamNowSeconds();
  if (endpoint->wouldBlockSeen) {
    endpoint->wouldBlockSeen = false;
    if (SInt64(UInt32(now - stream->startSeconds)) >= SInt64(stream->timeoutSeconds)) {
      return StreamStep::kEnded;
    }
    return StreamStep::kNothing;
  }
  stream->startSeconds = now;
  return StreamStep::kActivity;
}

StreamStep StepReading(TcpStream* stream) {
  NetComponentCallBlock* block = stream->pending;
  TcpEndpoint* endpoint = stream->endpoint;
  if (!EndpointMayRead(endpoint)) {
    // Nothing arrived since the last wait: the receive would block.
    if (endpoint->recordWouldBlock) endpoint->wouldBlockSeen = true;
    return CheckStreamTimeout(stream);
  }
  int answer = kSocketFailed;
  SInt32 delivered = 0;
  switch (stream->readKind) {
    case kTcpStreamReadLine:
      answer = EndpointReadLine(endpoint, block->data, kEndpointBufferSize, &delivered);
      break;
    case kTcpStreamReadAvailable:
      answer = EndpointReadAvailable(endpoint, block->data, block->length, &delivered);
      // Nothing arrived yet: the read waits for the first byte, within the
      // stream's time-out, rather than answer with none (which the caller
      // takes for a connection that ended).
      if (answer == kSocketDone && delivered == 0) answer = kSocketPending;
      break;
    default: answer = EndpointReceiveExactly(endpoint, block->data, block->length); break;
  }
  if (answer == kSocketDone) {
    if (stream->readKind != kTcpStreamReadExact) block->length = delivered;
    return FinishTransfer(stream);
  }
  if (answer == kSocketPending) return CheckStreamTimeout(stream);
  return StreamStep::kEnded;
}

StreamStep StepWriting(TcpStream* stream) {
  NetComponentCallBlock* block = stream->pending;
  if (!EndpointMayWrite(stream->endpoint)) {
    // No room to write since the last wait: the send would block.
    if (stream->endpoint->recordWouldBlock) stream->endpoint->wouldBlockSeen = true;
    return CheckStreamTimeout(stream);
  }
  const int answer = EndpointSendExactly(stream->endpoint, block->data, block->length);
  if (answer == kSocketDone) return FinishTransfer(stream);
  if (answer == kSocketPending) {
    WatchStream(stream);  // a write queued unwatched waits for the socket from now on
    return CheckStreamTimeout(stream);
  }
  return StreamStep::kEnded;
}

StreamStep StepConnecting(TcpStream* stream) {
  TcpAddress destination;
  std::memcpy(destination.socketAddress, stream->destination, sizeof(destination.socketAddress));
  const UInt16 port = UInt16((UInt16(stream->destination[2]) << 8) | stream->destination[3]);
  const int answer = EndpointConnect(stream->endpoint, TcpAddressHostOrder(destination), port);
  if (answer == kSocketPending) return StreamStep::kNothing;
  stream->state = kTcpStreamIdle;
  stream->startSeconds = 0;
  if (answer != kSocketDone) return StreamStep::kEnded;
  CompleteStreamCall(stream, kNetResultDone);
  WatchStream(stream);
  return StreamStep::kHandOver;
}

StreamStep StepStream(TcpStream* stream, bool mayHandOver) {
  if (!stream->endpoint || EndpointDescriptor(stream->endpoint) < 0) {
    // Its socket is gone (a connect that timed out releases it).
    return stream->state == kTcpStreamIdle || stream->state == kTcpStreamNew ? StreamStep::kNothing
                                                                             : StreamStep::kEnded;
  }
  switch (stream->state) {
    case kTcpStreamNew:
      if (!mayHandOver) return StreamStep::kNothing;
      stream->state = kTcpStreamIdle;
      return StreamStep::kHandOver;
    case kTcpStreamReading: return StepReading(stream);
    case kTcpStreamWriting: return StepWriting(stream);
    case kTcpStreamConnecting: return StepConnecting(stream);
    default: return StreamStep::kNothing;
  }
}

// Passes over one list while a pass made progress. Answers the stream handed
// over (a new accepted one, only when mayHandOver), else null. Activity is
// reported through *activity.
TcpStream* PollStreamList(TcpComponentContext* context, bool secure, bool mayHandOver,
                          bool* activity) {
  // Each pass that counts as progress moved bytes; the bound only keeps a
  // socket that keeps answering "part done" from holding the main loop.
  for (int pass = 0; pass < kStreamPassLimit; ++pass) {
    bool progress = false;
    TcpStream* stream = *StreamListFirst(context, secure);
    while (stream) {
      TcpStream* next = stream->next;
      const StreamStep step = StepStream(stream, mayHandOver);
      if (step == StreamStep::kEnded) {
        if (stream->pending && stream->pending->callType == kNetCallOpenStream) {
          stream->pending->connection = 0;
          stream->pending->node = 0;
        }
        EndStream(context, stream);
      } else if (step == StreamStep::kActivity) {
        progress = true;
      } else if (step == StreamStep::kHandOver) {
        if (!stream->outgoing) {
          if (activity) *activity = true;
          return stream;
        }
        progress = true;
      }
      stream = next;
    }
    if (!progress) return nullptr;
    if (activity) *activity = true;
  }
  return nullptr;
}

// The poll's state field: 42 in means activity is reported in it (1 after
// activity, else 0); any other value is left alone.
void ReportStreamActivity(NetComponentCallBlock* block, bool reporting, bool activity) {
  if (reporting) block->state = activity ? kNetActivityState : 0;
}

SInt32 StreamAnswer(NetComponentCallBlock* block, SInt32 result) {
  block->result = result;
  return result;
}

// A listening endpoint on port at bindAddress, watched for readability.
SInt32 OpenWebListener(SInt32 protocol, UInt16 port, UInt32 bindAddress, TcpEndpoint** out) {
  TcpEndpoint* endpoint = NewTcpEndpoint(kTcpFamilyInet);
  if (!endpoint) return kNetErrChannelClosed;
  SInt32 error = EndpointCreateSocket(endpoint, kTcpFamilyInet, kTcpSocketListen, protocol,
                                      StreamSecurityObject());
  if (error == 0) error = EndpointBindAndListen(endpoint, port, bindAddress);
  if (error != 0) {
    DisposeTcpEndpoint(endpoint);
    return error;
  }
  WatchEndpoint(endpoint, false);
  *out = endpoint;
  return 0;
}

void CloseWebListener(TcpEndpoint** listener) {
  if (*listener) DisposeTcpEndpoint(*listener);
  *listener = nullptr;
}

// Takes one waiting connection of a listener into a new stream of the list
// the listener feeds. -10001 when the listener failed (it is released) or no
// memory; 0 otherwise, with *stream null when nothing waited.
SInt32 AcceptOnListener(TcpComponentContext* context, TcpEndpoint** listener, bool secure,
                        NetComponentCallBlock* block, TcpStream** stream) {
  *stream = nullptr;
  TcpEndpoint* accepted = nullptr;
  UInt32 clientAddress = 0, localAddress = 0;
  UInt16 clientPort = 0;
  // Quiet since the last wait: nobody is waiting to be accepted.
  if (!EndpointMayRead(*listener)) return 0;
  if (EndpointAccept(*listener, &accepted, &clientAddress, &clientPort, &localAddress) != 0) {
    platform::Logf(platform::LogLevel::kWarning, "web listener failed; it is closed");
    CloseWebListener(listener);
    return kNetErrChannelClosed;
  }
  if (!accepted) return 0;
  // A reply's last small segment must not wait for the browser's
  // acknowledgement of the one before (Nagle against a delayed ACK): web
  // streams write whole replies and want them sent as written.
  (void)EndpointSetNoDelay(accepted, true);
  TcpStream* made = NewStreamRecord();
  const TcpObjectId ref = made ? RegisterTcpObject(made, TcpObjectKind::kStream) : 0;
  if (!ref) {
    if (made) DisposeStream(made);
    DisposeTcpEndpoint(accepted);
    return kNetErrChannelClosed;
  }
  made->ref = ref;
  made->secure = secure;
  made->endpoint = accepted;
  accepted->recordWouldBlock = true;
  AppendStream(context, made);
  WatchStream(made);
  char dotted[16];
  FormatAddressText(localAddress, dotted);
  const size_t length = std::strlen(dotted);
  made->localAddressText[0] = UInt8(length);
  std::memcpy(made->localAddressText + 1, dotted, length);
  block->address = intptr_t(clientAddress);
  block->text = made->localAddressText;
  *stream = made;
  return 0;
}

}  // namespace

TcpStream* FindTcpStream(TcpComponentContext* context, SInt32 connection) {
  if (connection == 0) return nullptr;
  for (bool secure : {false, true}) {
    for (TcpStream* stream = *StreamListFirst(context, secure); stream; stream = stream->next) {
      if (stream->ref == connection) return stream;
    }
  }
  return nullptr;
}

SInt32 AcceptTcpStream(TcpComponentContext* context, NetComponentCallBlock* block) {
  block->connection = 0;
  block->node = 0;
  block->address = 0;
  TcpStream* accepted = nullptr;
  if (context->webListener) {
    const SInt32 error = AcceptOnListener(context, &context->webListener, false, block, &accepted);
    if (error != 0) return StreamAnswer(block, error);
  }
  if (!accepted && StreamSecurityObject() && context->secureWebListener) {
    const SInt32 error =
        AcceptOnListener(context, &context->secureWebListener, true, block, &accepted);
    if (error != 0) return StreamAnswer(block, error);
  }
  // The lists are stepped even when nothing was accepted: while the web
  // listener is free, the main loop polls with this call only.
  TcpStream* handed = PollStreamList(context, false, true, nullptr);
  if (!handed && StreamSecurityObject()) handed = PollStreamList(context, true, true, nullptr);
  if (handed) {
    block->connection = handed->ref;
    block->node = handed->ref;
  }
  return StreamAnswer(block, kNetResultDone);
}

SInt32 PollTcpStreams(TcpComponentContext* context, NetComponentCallBlock* block) {
  const bool reporting = block->state == kNetIdleState;
  bool activity = false;
  PollStreamList(context, false, false, &activity);
  if (StreamSecurityObject()) PollStreamList(context, true, false, &activity);
  ReportStreamActivity(block, reporting, activity);
  return StreamAnswer(block, kNetResultPending);
}

void IdleTcpSecureStreams(TcpComponentContext* context, NetComponentCallBlock* block) {
  if (!StreamSecurityObject()) return;
  bool activity = false;
  PollStreamList(context, true, false, &activity);
  if (activity) block->state = kNetActivityState;
}

SInt32 CloseTcpStream(TcpComponentContext* context, NetComponentCallBlock* block) {
  TcpStream* stream = FindTcpStream(context, SInt32(block->connection));
  if (!stream) return StreamAnswer(block, kNetErrConnectionFailed);
  EndStream(context, stream);
  return StreamAnswer(block, kNetResultDone);
}

SInt32 ReadTcpStream(TcpComponentContext* context, NetComponentCallBlock* block) {
  TcpStream* stream = FindTcpStream(context, SInt32(block->connection));
  if (!stream) return StreamAnswer(block, kNetErrConnectionFailed);
  if (stream->state != kTcpStreamIdle) return StreamAnswer(block, kNetErrReceiveBusy);
  if (block->length == 0) {
    stream->readKind = kTcpStreamReadLine;
  } else if (block->length < 0) {
    stream->readKind = kTcpStreamReadAvailable;
    // INT32_MIN has no absolute value; the largest count stands for it.
    block->length = block->length == INT32_MIN ? INT32_MAX : -block->length;
  } else {
    stream->readKind = kTcpStreamReadExact;
  }
  stream->state = kTcpStreamReading;
  stream->pending = block;
  stream->startSeconds = StreamNowSeconds();
  stream->endpoint->wouldBlockSeen = false;
  WatchStream(stream);
  return StreamAnswer(block, kNetResultPending);
}

SInt32 WriteTcpStream(TcpComponentContext* context, NetComponentCallBlock* block) {
  TcpStream* stream = FindTcpStream(context, SInt32(block->connection));
  if (!stream) return StreamAnswer(block, kNetErrConnectionFailed);
  if (stream->state != kTcpStreamIdle) return StreamAnswer(block, kNetErrWriteBusy);
  stream->state = kTcpStreamWriting;
  stream->pending = block;
  stream->startSeconds = StreamNowSeconds();
  stream->endpoint->wouldBlockSeen = false;
  stream->endpoint->sendProgress = 0;
  // The web host steps its streams as soon as it has queued a write, and the
  // socket takes most writes whole there: watching an accepted stream only
  // once its write would block saves three watch changes for every block of
  // a reply. An outgoing stream's host may wait first, so it is watched now.
  if (stream->outgoing) WatchStream(stream);
  return StreamAnswer(block, kNetResultPending);
}

SInt32 StartTcpWebListeners(TcpComponentContext* context, NetComponentCallBlock* block) {
  TcpComponentGlobals& globals = TcpGlobals();
  if (globals.hostVersion >= kTcpSecurityHostVersion) globals.security = block->stateSecurity;
  block->secondResult = 0;
  SInt32 result = 0;
  if (!context->webListener) {
    result = OpenWebListener(kTcpProtocolPlain, context->webPort, context->webBindAddress,
                             &context->webListener);
    // Port 0 took a free one: it is the port from now on, for the log and
    // for whoever asks.
    if (result == 0) context->webPort = EndpointLocalPort(context->webListener);
  }
  Security* security = StreamSecurityObject();
  if (security && security->SecureWebListenerEnabled() && !context->secureWebListener) {
    const bool credentials = SecureWebListenerHasCredentials(security);
    const SInt32 secureError =
        OpenWebListener(kTcpProtocolSecureWeb, context->secureWebPort,
                        context->secureWebBindAddress, &context->secureWebListener);
    if (secureError == 0) context->secureWebPort = EndpointLocalPort(context->secureWebListener);
    if (secureError != 0 && !credentials) {
      // A web server nobody gave a key and certificate serves plain HTTP as
      // it was set up to: said, but not as a fault.
      platform::Logf(platform::LogLevel::kInfo,
                     "the web server serves plain HTTP only: its TLS listener (port %u) opens "
                     "when \"key.pem\" and \"cert.pem\" lie in the structure folder",
                     unsigned(context->secureWebPort));
    } else if (secureError != 0) {
      platform::Logf(platform::LogLevel::kWarning,
                     "the secure web listener on port %u is not opened (error %d)",
                     unsigned(context->secureWebPort), int(secureError));
    }
    if (globals.hostMarker) {
      block->secondResult = secureError;
    } else if (secureError != 0) {
      result = secureError;
    }
  }
  return StreamAnswer(block, result);
}

SInt32 StopTcpWebListeners(TcpComponentContext* context, NetComponentCallBlock* block) {
  CloseWebListener(&context->webListener);
  if (StreamSecurityObject()) CloseWebListener(&context->secureWebListener);
  return StreamAnswer(block, kNetResultDone);
}

SInt32 GetTcpStreamSecurity(TcpComponentContext* context, NetComponentCallBlock* block) {
  TcpStream* stream = FindTcpStream(context, SInt32(block->connection));
  block->optionValue = stream && stream->secure ? 1 : 0;
  return StreamAnswer(block, stream ? kNetResultDone : kNetResultPending);
}

SInt32 OpenTcpOutgoingStream(TcpComponentContext* context, NetComponentCallBlock* block) {
  const TcpAddress* address = reinterpret_cast<const TcpAddress*>(block->address);
  if (!address) return StreamAnswer(block, kNetErrChannelClosed);
  bool secure = false;
  SInt32 protocol = address->protocol;
  if (block->stateSecurity) {
    TcpGlobals().security = block->stateSecurity;
    secure = true;
    protocol = kTcpProtocolSecureWeb;
  } else if (Security* security = StreamSecurityObject();
             security && security->OutgoingConnectionsSecure()) {
    protocol = kTcpProtocolSecureClient;
  }
  TcpStream* stream = NewStreamRecord();
  TcpEndpoint* endpoint = stream ? NewTcpEndpoint(kTcpFamilyInet) : nullptr;
  const TcpObjectId ref = endpoint ? RegisterTcpObject(stream, TcpObjectKind::kStream) : 0;
  if (!ref) {
    if (endpoint) DisposeTcpEndpoint(endpoint);
    if (stream) DisposeStream(stream);
    return StreamAnswer(block, kNetErrChannelClosed);
  }
  stream->ref = ref;
  stream->endpoint = endpoint;
  const bool secureProtocol =
      protocol == kTcpProtocolSecureWeb || protocol == kTcpProtocolSecureClient;
  SInt32 error = EndpointCreateSocket(endpoint, kTcpFamilyInet, kTcpSocketStream, protocol,
                                      secureProtocol ? StreamSecurityObject() : nullptr);
  // A secure stream checks the server's certificate against the host name
  // the caller connects to; a failure ends the stream at its first read or
  // write.
  TakeVerifyName(block, stream);
  char host[16];
  FormatAddressText(TcpAddressHostOrder(*address), host);
  const char* verifyName = stream->verifyName[0] != '\0' ? stream->verifyName : host;
  if (error == 0 && secureProtocol &&
      EndpointSetVerification(endpoint, TcpSettings().tlsCaFile.c_str(), verifyName) != 0)
    error = kNetErrChannelClosed;
  if (error != 0) {
    DisposeStream(stream);
    return StreamAnswer(block, error);
  }
  endpoint->recordWouldBlock = true;
  stream->secure = secure;
  std::memcpy(stream->destination, address->socketAddress, sizeof(stream->destination));
  stream->outgoing = true;
  stream->state = kTcpStreamConnecting;
  stream->pending = block;
  stream->startSeconds = StreamNowSeconds();
  block->result = kNetResultPending;
  block->connection = ref;
  block->node = ref;
  AppendStream(context, stream);
  WatchStream(stream);
  PollStreamList(context, secure, false, nullptr);
  return block->result;
}

SInt32 MakeTcpStreamSecure(TcpComponentContext* context, NetComponentCallBlock* block) {
  if (!block->stateSecurity) return StreamAnswer(block, kNetErrFailed);
  TcpGlobals().security = block->stateSecurity;
  TcpStream* stream = FindTcpStream(context, SInt32(block->connection));
  if (!stream) return StreamAnswer(block, kNetErrConnectionFailed);
  if (stream->secure) return StreamAnswer(block, kNetResultDone);
  TakeVerifyName(block, stream);
  char host[16] = "";
  if (stream->outgoing) {
    TcpAddress destination;
    std::memcpy(destination.socketAddress, stream->destination, sizeof destination.socketAddress);
    FormatAddressText(TcpAddressHostOrder(destination), host);
  }
  // The client side of the handshake, verifying the server; a stream that
  // cannot be secured must not go on in the clear: it ends.
  if (!stream->endpoint ||
      EndpointMakeSecure(stream->endpoint, StreamSecurityObject(), TcpSettings().tlsCaFile.c_str(),
                         stream->verifyName[0] != '\0' ? stream->verifyName
                         : host[0] != '\0'             ? host
                                                       : nullptr) != 0) {
    platform::Logf(platform::LogLevel::kWarning,
                   "web stream %d cannot be made secure; it is closed", int(stream->ref));
    EndStream(context, stream);
    return StreamAnswer(block, kNetErrConnectionFailed);
  }
  UnlinkStream(context, stream);
  stream->secure = true;
  AppendStream(context, stream);
  return StreamAnswer(block, kNetResultDone);
}

SInt32 SetTcpStreamTimeout(TcpComponentContext* context, NetComponentCallBlock* block) {
  TcpStream* stream = FindTcpStream(context, SInt32(block->connection));
  if (!stream) return StreamAnswer(block, kNetErrConnectionFailed);
  stream->timeoutSeconds = block->optionValue;
  return StreamAnswer(block, kNetResultDone);
}

void ReleaseTcpStreams(TcpComponentContext* context) {
  for (bool secure : {false, true}) {
    while (TcpStream* stream = *StreamListFirst(context, secure)) EndStream(context, stream);
  }
}

}  // namespace server
