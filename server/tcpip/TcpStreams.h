// The web streams of the built-in TCP/IP component: plain byte streams for
// the web server's HTTP connections and the HTTP client's outgoing ones, not
// the framed client/server protocol. The host reads a line, an exact count or
// whatever has arrived, and writes counts; each read, write or connect is kept
// on the stream and moved forward whenever the host polls the streams (call
// type 15; the secure streams also on every idle call, type 1).
//
// Two web listeners feed the streams: a plain one on the web port ('altp',
// 80) and a secure one on the secure web port ('sslp', 443), both at the web
// bind address ('alta'). They live from call type 21 to call type 22,
// independently of publishing, and stopping them leaves open streams alone.
// Streams sit in a plain and a secure list; a stream is known to the host by
// a stable 32-bit id (connection = node = the id), looked up in the plain
// list, then in the secure one; an id in neither answers -10002.
//
// A pending read or write ends the stream when it has made no progress for
// the stream's time-out (15 s unless 'altT' says otherwise), measured in
// whole seconds of the tick clock; a connect has its own 1,200-tick limit in
// the socket layer. A pending call's buffer is used in place until the call
// answers.
//
// Secure streams need the SSL bundle's sockets, which the socket layer does
// not make yet: without a Security object (the only case today) the secure
// listener is never started, the secure list stays empty and call type 34
// answers -1. A Security object handed over anyway cannot make a stream
// secure; such a stream is ended rather than left sending in the clear.
#pragma once

#include "platform/MacTypes.h"
#include "server/clients/NetComponentCallBlock.h"
#include "server/tcpip/SocketLayer.h"
#include "server/tcpip/TcpComponent.h"

namespace server {

// Stream states.
enum : SInt16 {
  kTcpStreamNew = 0,  // accepted, not yet handed over
  kTcpStreamIdle = 1,
  kTcpStreamReading = 2,
  kTcpStreamWriting = 3,
  kTcpStreamConnecting = 5,
};

// How a pending read delivers: exactly its length, one line, or what is there.
enum : SInt16 { kTcpStreamReadExact = 0, kTcpStreamReadLine = 1, kTcpStreamReadAvailable = 2 };

// Seconds a pending read or write may go without progress.
inline constexpr SInt32 kTcpStreamDefaultTimeout = 15;

struct TcpStream {
  TcpStream* previous = nullptr;
  TcpStream* next = nullptr;
  SInt16 state = kTcpStreamNew;
  // Records whether a socket call would have blocked since the last
  // time-out check.
  TcpEndpoint* endpoint = nullptr;
  bool secure = false;  // in the secure list
  NetComponentCallBlock* pending = nullptr;
  // When the pending operation began or last made progress, in seconds of
  // the tick clock (ticks / 60); 0 when none.
  UInt32 startSeconds = 0;
  // Destination of an outgoing stream: the first 16 bytes of its TcpAddress.
  UInt8 destination[16] = {};
  bool outgoing = false;  // opened by call type 33: never handed over by a poll
  SInt32 timeoutSeconds = kTcpStreamDefaultTimeout;
  // Ours: the id the host knows the stream by, and how the pending read
  // delivers (kTcpStreamRead...).
  TcpObjectId ref = 0;
  SInt16 readKind = 0;
  // The local address an accepted stream came in on, as length-prefixed
  // dotted text: the accept call's text field points here.
  unsigned char localAddressText[16] = {};
  // The host name an outgoing stream's certificate must carry (the URL's
  // host, from call type 33 or 34); empty: the dotted destination address.
  char verifyName[256] = {};
};

// --- What the component's entry calls, one per call type ---
// Each answers the call's result and leaves it in block->result as well (a
// call that the inner poll completes at once answers its final result).

// Accept (call type 14): one waiting connection of the plain web listener,
// or, when none and a Security object is known, of the secure one. 0 with
// connection = node = the new stream's id, address = the client's IPv4
// address (host order) and text = the local IPv4 address it came in on, as
// length-prefixed dotted text held by the stream; connection 0 when none
// waits. -10001 when the listener failed (it is then released) or no memory.
SInt32 AcceptTcpStream(TcpComponentContext* context, NetComponentCallBlock* block);

// Poll (call type 15): steps the plain streams, then, with a Security
// object, the secure ones, until a pass shows no progress. Always 1 (only
// call type 14 hands streams over); a state field of 42 becomes 1 after
// activity, 0 otherwise.
SInt32 PollTcpStreams(TcpComponentContext* context, NetComponentCallBlock* block);

// Idle (call type 1): with a Security object, steps the secure streams as
// the poll does; reports activity in the state field like the poll.
void IdleTcpSecureStreams(TcpComponentContext* context, NetComponentCallBlock* block);

// Close (call type 16): connection. 0, the stream and its socket released;
// -10002 for an unknown stream.
SInt32 CloseTcpStream(TcpComponentContext* context, NetComponentCallBlock* block);

// Read (call type 17): connection, data, length. Length 0 reads one line (up
// to and including CR LF, or everything buffered when there is none; data
// must hold 30,000 bytes), a negative length reads what is there (at most
// its absolute value), a positive one exactly that many bytes. 1, later 0
// with length = the bytes read; -10030 when the stream is busy; -10002 for
// an unknown stream, a failure or the time-out.
SInt32 ReadTcpStream(TcpComponentContext* context, NetComponentCallBlock* block);

// Write (call type 18): connection, data, length. 1, later 0; -10031 when
// the stream is busy; -10002 for an unknown stream, a failure or the
// time-out.
SInt32 WriteTcpStream(TcpComponentContext* context, NetComponentCallBlock* block);

// Start web listeners (call type 21). 0, or the plain listener's error
// (-10001 no socket, -10002 bind or listen failed); the secure listener's
// error goes to the result, or to the second result when the host gave
// 'MMMM' at initialise.
SInt32 StartTcpWebListeners(TcpComponentContext* context, NetComponentCallBlock* block);

// Stop web listeners (call type 22): releases the plain listener and, with
// a Security object, the secure one; open streams stay. 0.
SInt32 StopTcpWebListeners(TcpComponentContext* context, NetComponentCallBlock* block);

// Stream security (call type 24): 0 with option value 1 (secure list) or 0
// (plain list); 1 with option value 0 for an unknown stream.
SInt32 GetTcpStreamSecurity(TcpComponentContext* context, NetComponentCallBlock* block);

// Open outgoing stream (call type 33) to the TcpAddress in the address
// field; a Security object in the state field asks for a secure stream,
// which checks the server as call type 34 says. The text field, when given
// and not empty, is the host name the server's certificate must carry (the
// address alone names no host); without it the dotted address. 1,
// later 0 with connection = node = the stream's id (set at once); -10001 no
// memory or no socket; -10002 when connecting fails or times out.
SInt32 OpenTcpOutgoingStream(TcpComponentContext* context, NetComponentCallBlock* block);

// Make stream secure (call type 34): connection; state: Security object.
// The stream's socket becomes a bundle socket running the client side of
// the handshake, which checks the server against the system's store and
// the tls-ca-file setting and against a host name: the text field's when
// given, else the one call type 33 was given, else the dotted destination
// of an outgoing stream; a
// failure ends the stream at its first read or write (-10002). 0; -1
// without a Security object; -10002 when the stream cannot be secured (it
// ends, never going on in the clear).
SInt32 MakeTcpStreamSecure(TcpComponentContext* context, NetComponentCallBlock* block);

// Option 'altT' (call type 12): the time-out in seconds of the stream given
// as connection, from block->optionValue. 0; -10002 for an unknown stream.
SInt32 SetTcpStreamTimeout(TcpComponentContext* context, NetComponentCallBlock* block);

// The stream with id `connection`, plain list first, null when none.
TcpStream* FindTcpStream(TcpComponentContext* context, SInt32 connection);

// De-initialise (call type 2): releases every plain and secure stream with
// its socket (a pending call answers -10002). The web listeners stay.
void ReleaseTcpStreams(TcpComponentContext* context);

}  // namespace server
