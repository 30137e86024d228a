// The call block through which the server talks to a network component, and
// the binary interface of the components it loads.
//
// Every network operation (publish, poll, accept, receive, send, close, the
// web streams, name resolution, options, discovery) is one call of the
// component's single entry with one block. The component switches on the
// call type, reads what the host put in the block and leaves its outcome
// there. A call that cannot finish at once leaves a result above 0 (pending)
// and completes it (0, or a negative error) during a later idle or poll call;
// the caller then sleeps on the result word, so the block must stay where it
// is until then.
//
// The block was once 60 bytes of 32-bit fields. Several of them hold
// pointers, so it is an in-memory layout: the fields keep their historical
// order, the integers are int32 in host order, and whatever holds a pointer
// is pointer-sized. The state and option value fields carry either an int32
// or the host's `Security` object (initialise; publish, start web listeners,
// open outgoing stream and make stream secure), so each has a pointer-sized
// companion beside its int32.
//
// Connections and nodes are numbers, not addresses: the host keeps them in
// 32-bit process fields, logs them and groups clients by node, so a component
// hands out stable ids that fit in an int32 (never a truncated pointer) even
// though the fields are pointer-sized.
//
// Loadable components
// -------------------
// A loadable component is a Linux shared object (file type 'NCQ7') in the
// network components folder. It exports exactly one entry of our naming,
// with C linkage:
//
//     extern "C" void Q7NetComponentMain(NetComponentCallBlock* block, int32_t depth);
//
// (`kNetComponentEntrySymbol`). `depth` is the number of component calls
// already in progress when this one starts (a process waiting on a pending
// call lets the main loop call in again). The host calls initialise first
// (marker 'MMMM', option value = host version 0xF0010805, state = `Security`
// object or null) and expects result 0, instance, name (a length-prefixed
// string of at most 63 characters that stays valid while the component is
// loaded) and its key in option value. Every later call carries the instance
// back. De-initialise is the last call before the object is unloaded. All
// calls come from the server's main thread. Pointers the host passes (text,
// name, data) are valid only during the call, except the data of a pending
// receive or send, which stays valid and in place until the call completes.
// Components built for any other platform are never loaded.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NetComponentCallBlock {
  int32_t callType;  // kNetCall...
  // 0 done; above 0 pending (the component sets it later); negative error.
  int32_t result;
  // The component's own context: returned by initialise, passed back by the
  // host in every later call.
  void* instance;
  // A client connection (channel) or a web stream: a 32-bit id.
  intptr_t connection;
  // The client machine of a connection, or the stream itself: a 32-bit id.
  intptr_t node;
  // A resolved address object or a discovery probe (a pointer), or an IPv4
  // address out (host order).
  intptr_t address;
  // Length-prefixed text in, or text out.
  unsigned char* text;
  // Length-prefixed name: the server name in (publish), the component's
  // name out (initialise).
  unsigned char* name;
  // The data of a receive, send or option.
  void* data;
  // Byte count of data (in; for stream reads also out).
  int32_t length;
  // 'MMMM' at initialise; a count out for some calls.
  int32_t marker;
  // In: 42 for idle and poll calls, the receive time-out in seconds for
  // receives; out: 1 after activity, otherwise left at 42 or set to 0.
  int32_t state;
  // The `Security` object where the call carries one (else null).
  void* stateSecurity;
  // Four-character option code of the option calls.
  int32_t optionCode;
  // Option value; the host version at initialise (in) and the component's
  // key (out).
  int32_t optionValue;
  // The `Security` object where the call carries one (else null).
  void* optionSecurity;
  // An extra error (start web listeners: the secure listener's).
  int32_t secondResult;
} NetComponentCallBlock;

// The one entry of a component.
typedef void (*NetComponentEntryProc)(NetComponentCallBlock* block, int32_t depth);

// The symbol a loadable component exports.
#define kNetComponentEntrySymbol "Q7NetComponentMain"

// Call types.
enum {
  kNetCallInitialise = 0,
  kNetCallIdle = 1,
  kNetCallDeinitialise = 2,
  kNetCallPublish = 3,
  kNetCallUnpublish = 4,
  kNetCallPoll = 5,  // with length kNetMergeLength: merge
  kNetCallChooser = 6,
  kNetCallResolve = 7,  // with option code 'dele': release the address
  kNetCallClientHost8 = 8,
  kNetCallClose = 9,
  kNetCallReceive = 10,
  kNetCallSend = 11,
  kNetCallSetOption = 12,
  kNetCallGetOption = 13,
  kNetCallAcceptStream = 14,
  kNetCallPollStreams = 15,
  kNetCallCloseStream = 16,
  kNetCallReadStream = 17,
  kNetCallWriteStream = 18,
  kNetCallClientHost19 = 19,
  kNetCallUnused20 = 20,
  kNetCallStartWebListeners = 21,
  kNetCallStopWebListeners = 22,
  kNetCallSendShort = 23,
  kNetCallStreamSecurity = 24,
  kNetCallListInterfaces = 25,
  kNetCallUnused26 = 26,
  kNetCallOpenProbe = 27,
  kNetCallCloseProbe = 28,
  kNetCallSendQuery = 29,
  kNetCallCollectAnswers = 30,
  kNetCallAnswerText = 31,
  kNetCallShutdown = 32,
  kNetCallOpenStream = 33,
  kNetCallMakeSecure = 34,
  kNetCallTypeCount = 35
};

// Fixed values of the block.
enum {
  kNetInitMarker = 0x4D4D4D4D,     // 'MMMM'
  kNetIdleState = 42,              // state in for idle and poll calls
  kNetActivityState = 1,           // state out after an arrival
  kNetMergeLength = 667,           // length that turns a poll into a merge
  kNetBuiltInKey = 29,             // key of the TCP/IP component
  kNetShortMessageLimit = 128,     // a short message part is under this
  kNetComponentNameLimit = 63,     // characters of a component's name
  kNetComponentKind = 2,           // the kind of every registered component
  kNetNewContextCode = 0x4E455743  // 'NEWC', option code out of initialise
};

// The host's version as the initialise call passes it (the component keeps
// the low 16 bits, 2053; from 1648 on it takes the `Security` object from
// the state field).
#define kNetHostVersion ((int32_t)0xF0010805u)
enum { kNetSecurityInStateVersion = 1648 };

// Option codes of call types 12 and 13.
enum {
  kNetOptionTimeout = 0x74696D65,        // 'time'
  kNetOptionPort = 0x706F7274,           // 'port'
  kNetOptionWebPort = 0x616C7470,        // 'altp'
  kNetOptionSecureWebPort = 0x73736C70,  // 'sslp'
  kNetOptionWebAddress = 0x616C7461,     // 'alta'
  kNetOptionStreamTimeout = 0x616C7454,  // 'altT'
  kNetOptionDiscovery = 0x62727374,      // 'brst'
  kNetOptionReconnect = 0x7265636F,      // 'reco'
  kNetOptionNoDelay = 0x6E64656C,        // 'ndel'
  kNetOptionAddressFilter = 0x49505461,  // 'IPTa'
  kNetOptionPublished = 0x74707562,      // 'tpub'
  kNetOptionSelected = 0x7473656C,       // 'tsel'
  kNetOptionSearched = 0x7466696E,       // 'tfin'
  kNetOptionNoMe = 0x6E6F4D65,           // 'noMe'
  kNetOptionClientAddress = 0x6970636C,  // 'ipcl'
  kNetOptionEncrypts = 0x63727970,       // 'cryp'
  kNetOptionRelease = 0x64656C65,        // 'dele' (call type 7)
  // Ours: the IPv4 address (host order, 0 every address) the client/server
  // listener binds at the next publish.
  kNetOptionBindAddress = 0x62696E64  // 'bind'
};

// Results.
enum {
  kNetResultDone = 0,
  kNetResultPending = 1,
  kNetErrFailed = -1,                // failed; or no TCP/IP component for a typed call
  kNetErrDuplicateKey = -2,          // a component with this key is already registered
  kNetErrNotHandled = -444,          // the host's preset: the component left the call alone
  kNetErrChannelClosed = -10001,     // the client closed the connection
  kNetErrConnectionFailed = -10002,  // the connection failed or timed out
  kNetErrNoAddress = -10021,         // empty name, or a name that resolves to no address
  kNetErrReceiveBusy = -10030,       // a receive or read on a channel or stream that is not idle
  kNetErrWriteBusy = -10031,         // a write on a stream that is not idle
  kNetErrLengthMismatch = -10033,    // a receive's length differs from the message's
  kNetErrUnknownOption = -10050      // an option the component cannot read back
};

#ifdef __cplusplus
}  // extern "C"
#endif
