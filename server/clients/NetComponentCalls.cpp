// The typed wrappers: one call type each, with the block filled the way the
// component expects it and the wait procedure where a call may stay pending.
#include <cstring>

#include "server/clients/NetComponentHost.h"
#include "server/clients/NetComponentHostState.h"
#include "server/clients/SslSecurity.h"
#include "shell/NetworkHost.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

// A web port or time-out of 0 stands for these.
constexpr SInt32 kDefaultWebPort = 80;
constexpr SInt32 kDefaultSecureWebPort = 443;
constexpr SInt32 kDefaultStreamSeconds = 5;

// Issues a call that may stay pending and waits for it. Receives and sends
// that finish at once skip the wait's paced idle call.
SInt32 CallAndWait(NetComponentCallBlock* block, SInt16 component, bool stopOnLost,
                   bool skipIdleWhenDone) {
  CallNetComponent(block, component);
  // Only a result of 0 lets the wait skip its idle call. A call that failed at once or is still
  // pending goes through the wait in full, even when the caller asked to skip.
  return RunNetWait(block, stopOnLost, skipIdleWhenDone && block->result == 0);
}

// The block carries 32-bit results and the callers take the 16-bit OSErr, so the value is narrowed
// here. The codes of the interface, down to -10050, fit; anything outside 16 bits would lose its
// upper half.
OSErr ResultOf(SInt32 result) { return OSErr(result); }

// Looked up on each call, not kept, so the number follows the current registrations. Component
// numbers start at 1, and the callers take 0 to mean that no component has the built-in key.
SInt16 BuiltInComponent() { return FindNetComponentByKey(kNetBuiltInKey); }

// An option call (set or get) on one component; answers the block.
NetComponentCallBlock OptionCall(SInt32 type, SInt32 code, SInt32 value, SInt32 connection,
                                 SInt32 preset, SInt16 component) {
  NetComponentCallBlock block{};
  block.callType = type;
  block.optionCode = code;
  block.optionValue = value;
  block.connection = connection;
  // The preset is what remains when a component ignores the option. With kNetErrNotHandled the
  // caller can tell an ignored option from one that was carried out; with 0 an ignored option
  // counts as success.
  block.result = preset;
  CallNetComponent(&block, component);
  return block;
}

// Shared path of the setters that concern only the TCP/IP component. It answers -1 without making
// a call when that component is not registered. Connection is 0 for options that belong to the
// whole component.
OSErr SetBuiltInOption(SInt32 code, SInt32 value, SInt32 connection, SInt32 preset) {
  const SInt16 component = BuiltInComponent();
  if (component == 0) return kNetErrFailed;
  return ResultOf(OptionCall(kNetCallSetOption, code, value, connection, preset, component).result);
}

void CountBytesSent(SInt32 length) {
  NetHost().bytesSent += length;
  // The request log counts what each request sent, notices included.
  if (shell::taskuser* self = shell::CurrentProcessRecord()) self->requestBytesSent += length;
}

// A host name as the length-prefixed text of a call block (in store, 256
// bytes); null for none. A name past 255 bytes is no host name: it is
// passed whole or not at all, so a cut name never passes a check.
unsigned char* HostNameText(const char* hostName, unsigned char* store) {
  const size_t length = hostName == nullptr ? 0 : std::strlen(hostName);
  if (length == 0) return nullptr;
  // The length test must come before the narrowing: a 300-character name cast straight to a byte
  // would claim 44 characters. Here it gets length 0 and the function still answers store, so the
  // component sees an empty name, which differs from the null given for no name.
  store[0] = UInt8(length > 255 ? 0 : length);
  if (store[0] > 0) std::memcpy(store + 1, hostName, length);
  return store;
}

}  // namespace

// ---- Client/server ----

OSErr PublishServer(const unsigned char* name, SInt16 component) {
  // The name is rebuilt in a local buffer because the prefix shifts its characters by one and the
  // caller's text must stay unchanged. A null name is treated as an empty one.
  unsigned char sent[256] = {0};
  const size_t length = name != nullptr ? name[0] : 0;
  Security* security = GetSslSecurity();
  // The TCP/IP component secures its listener when the name starts with '^'.
  const bool secure =
      GetNetComponentKey(component) == kNetBuiltInKey && WebSslEnabled() && security != nullptr;
  // Byte 0 holds the length, so text starts at 1, or at 2 once the prefix is in. For a secure
  // "Test", at is 2, copied is 4 and the length byte becomes 2 - 1 + 4 = 5.
  size_t at = 1;
  if (secure) sent[at++] = '^';
  // The limit keeps the copy inside the 256 bytes. With the prefix only 254 characters fit, so a
  // 255-character name loses its last one; without it all 255 fit.
  const size_t copied = std::min(length, sizeof sent - at);
  if (copied > 0) std::memcpy(sent + at, name + 1, copied);
  sent[0] = UInt8(at - 1 + copied);

  NetComponentCallBlock block{};
  block.callType = kNetCallPublish;
  block.name = sent;
  block.stateSecurity = security;
  block.optionSecurity = security;
  CallNetComponent(&block, component);
  return ResultOf(block.result);
}

// The name goes out as the caller gave it, without the '^' that PublishServer may have put in
// front.
OSErr UnpublishServer(const unsigned char* name, SInt16 component) {
  NetComponentCallBlock block{};
  block.callType = kNetCallUnpublish;
  block.name = const_cast<unsigned char*>(name);
  CallNetComponent(&block, component);
  return ResultOf(block.result);
}

// Makes one poll and does not wait. The block starts zeroed, so a component that reports no new
// client leaves both ids at 0. An arrival shows in the state field, which goes in as 42 and comes
// back as 1.
OSErr PollNetConnections(SInt32* connection, SInt32* node, SInt16 component) {
  NetComponentCallBlock block{};
  block.callType = kNetCallPoll;
  block.state = kNetIdleState;
  CallNetComponent(&block, component);
  *connection = SInt32(block.connection);
  *node = SInt32(block.node);
  if (block.state == kNetActivityState) shell::CountNetworkArrival();
  return ResultOf(block.result);
}

// Merge shares the call type of the poll, and only the length 667 tells them apart. Here a result
// of 1 means the connection was taken over; it is not the pending value of other calls, so nothing
// waits on it.
bool AcceptNetConnection(SInt32 connection, SInt32 node, SInt16 component) {
  NetComponentCallBlock block{};
  block.callType = kNetCallPoll;
  block.length = kNetMergeLength;
  block.connection = connection;
  block.node = node;
  CallNetComponent(&block, component);
  return block.result == 1;
}

// The component may finish a close at a later idle or poll and writes the result into the block
// then, so this uses a NetCallHolder and waits. Unlike a receive or send, it passes false for
// stopOnLost and does not mark the connection lost on an error.
OSErr CloseClientConnection(SInt32 connection, SInt16 component) {
  NetCallHolder block(kNetCallClose);
  block->connection = connection;
  const SInt32 result = CallAndWait(block.get(), component, false, false);
  return ResultOf(result);
}

// The length has to match the client's message exactly, otherwise the component answers -10033.
// Any nonzero outcome, that mismatch included, marks the connection lost; on success the full
// length is added to the host's received bytes.
OSErr ReceiveClientData(SInt32 connection, void* buffer, SInt32 length, SInt16 component) {
  NetCallHolder block(kNetCallReceive);
  block->connection = connection;
  block->data = buffer;
  block->length = length;
  // The running process's receive time-out in seconds (request 172 sets it
  // for its next read); 0: the component's own.
  const shell::taskuser* self = shell::CurrentProcessRecord();
  block->state = self != nullptr ? self->nextReadTimeout : 0;
  const SInt32 result = CallAndWait(block.get(), component, true, true);
  if (result != 0)
    MarkConnectionLost();
  else
    NetHost().bytesReceived += length;
  return ResultOf(result);
}

// Dropped bytes still count as received, and the same length rule, time-out and error handling
// apply, since this is the ordinary receive with a null buffer.
OSErr ReceiveClientDataDiscarded(SInt32 connection, SInt32 length, SInt16 component) {
  // A receive without a buffer: the component drops the message's bytes.
  return ReceiveClientData(connection, nullptr, length, component);
}

// The component may read the data until the call completes, so the caller's buffer must stay
// unchanged until this returns. Bytes are counted only after success; an error marks the
// connection lost.
OSErr SendClientData(SInt32 connection, const void* data, SInt32 length, SInt16 component) {
  NetCallHolder block(kNetCallSend);
  block->connection = connection;
  block->data = const_cast<void*>(data);
  block->length = length;
  const SInt32 result = CallAndWait(block.get(), component, true, true);
  if (result != 0)
    MarkConnectionLost();
  else
    CountBytesSent(length);
  return ResultOf(result);
}

// ---- SteppedClientCall ----

SteppedClientCall::SteppedClientCall() = default;
SteppedClientCall::~SteppedClientCall() = default;

// Starts a send without waiting. The caller then watches Result or calls Wait. The answer is the
// state right after the call: 0 when finished, above 0 when pending, negative on an error.
SInt32 SteppedClientCall::StartSend(SInt32 connection, const void* data, SInt32 length,
                                    SInt16 component) {
  // One object carries one call at a time. Replacing the holder while its call is pending would
  // take away the block the component still has to write to, so a second start answers -1 and
  // leaves the first running. Asking Result also books the bytes of a finished earlier call before
  // it is replaced.
  if (length < 0 || length > kMaxBytes || Result() > 0) return kNetErrFailed;
  call_ = std::make_unique<NetCallHolder>(kNetCallSend);
  HostNetCall* block = call_->get();
  // The bytes are copied into the block's own store, so the caller may reuse or free its buffer as
  // soon as this returns, even while the send is pending.
  if (length > 0) std::memcpy(block->textStore, data, size_t(length));
  block->connection = connection;
  block->data = block->textStore;
  block->length = length;
  accounted_ = false;
  CallNetComponent(block, component);
  return Result();
}

// Starts a receive into the block's own store; the data is read through bytes once Result is 0.
// The limits are those of StartSend, and the process's read time-out is taken at the start, so a
// later change does not affect this call.
SInt32 SteppedClientCall::StartReceive(SInt32 connection, SInt32 length, SInt16 component) {
  if (length < 0 || length > kMaxBytes || Result() > 0) return kNetErrFailed;
  call_ = std::make_unique<NetCallHolder>(kNetCallReceive);
  HostNetCall* block = call_->get();
  block->connection = connection;
  block->data = block->textStore;
  block->length = length;
  const shell::taskuser* self = shell::CurrentProcessRecord();
  block->state = self != nullptr ? self->nextReadTimeout : 0;
  accounted_ = false;
  CallNetComponent(block, component);
  return Result();
}

// Answers 0 when no call was ever started, the same as for a finished one. Each look also does the
// byte accounting, so a call that completed during an idle or poll is counted the next time
// somebody asks.
SInt32 SteppedClientCall::Result() {
  if (!call_) return 0;
  Account();
  return call_->get()->result;
}

// Reads the outcome through Result rather than from the wait, so that a call which completed
// during the wait has its bytes counted.
SInt32 SteppedClientCall::Wait() {
  if (!call_) return 0;
  RunNetWait(call_->get(), true, false);
  return Result();
}

// Before the first call this points at kMaxBytes zeros, so a reader need not test for null.
// Afterwards it points into the current block, and the next successful start replaces that block,
// so the pointer must not be kept across one.
const UInt8* SteppedClientCall::bytes() const {
  static const UInt8 kNone[kMaxBytes] = {};
  return call_ ? call_->get()->textStore : kNone;
}

// Needs a call to exist, which Result checks first. The flag makes repeated Result calls count the
// bytes once; pending and failed calls add nothing.
void SteppedClientCall::Account() {
  HostNetCall* block = call_->get();
  if (accounted_ || block->result != 0) return;
  accounted_ = true;
  if (block->callType == kNetCallSend)
    CountBytesSent(block->length);
  else
    NetHost().bytesReceived += block->length;
}

// Sends one short part, which the caller must keep under 128 bytes. There is no wait: the
// component's answer is returned as it stands, and the bytes count only if it is 0.
OSErr SendClientDataContinued(SInt32 connection, const void* data, SInt32 length,
                              SInt16 component) {
  RegisteredNetComponent* c = NetComponentAt(component);
  // An unknown component number counts as success, so the part is dropped without an error.
  if (c == nullptr) return noErr;
  NetComponentCallBlock block{};
  block.callType = kNetCallSendShort;
  block.connection = connection;
  block.data = const_cast<void*>(data);
  block.length = length;
  CallNetEntryDirect(c->entry, c->instance, &block, false);
  if (block.result == 0) CountBytesSent(length);
  return ResultOf(block.result);
}

// Connection 0 asks about the component as a whole instead of one client.
bool NetConnectionEncrypts(SInt16 component) { return NetConnectionEncrypts(component, 0); }

// Here the result is the answer and the option value is not looked at. The preset of -444 makes a
// component that does not know the option count as not encrypting.
bool NetConnectionEncrypts(SInt16 component, SInt32 connection) {
  return OptionCall(kNetCallGetOption, kNetOptionEncrypts, 0, connection, kNetErrNotHandled,
                    component)
             .result == 0;
}

OSErr CallNetComponentWithName(const unsigned char* text, intptr_t* address, SInt16 component) {
  *address = 0;
  // An empty name is refused before any call, with the same code as a name that finds no address.
  if (text == nullptr || text[0] == 0) return kNetErrNoAddress;
  NetCallHolder block(kNetCallResolve);
  unsigned char* sent = block->textStore;
  std::memcpy(sent, text, size_t(text[0]) + 1);
  // A leading '^' marks a secured server and is not part of the host name. For "^abc" the length
  // byte is 4: three characters move down by one and the length becomes 3. The change is made in
  // the block's copy, so the caller's text stays as it was.
  if (sent[1] == '^') {
    std::memmove(sent + 1, sent + 2, size_t(sent[0]) - 1);
    --sent[0];
  }
  block->text = sent;
  SInt32 result = CallAndWait(block.get(), component, true, false);
  *address = result == 0 ? block->address : 0;
  // A component may report success and still give no address. Turning that into an error means a
  // caller that sees 0 always holds a nonzero address, which it later hands to ReleaseNetAddress.
  if (result == 0 && *address == 0) result = kNetErrNoAddress;
  return ResultOf(result);
}

// Release shares the call type of resolve; the option code 'dele' is what separates them.
OSErr ReleaseNetAddress(intptr_t address, SInt16 component) {
  NetComponentCallBlock block{};
  block.callType = kNetCallResolve;
  block.optionCode = kNetOptionRelease;
  block.address = address;
  CallNetComponent(&block, component);
  return ResultOf(block.result);
}

// ---- Options ----

OSErr SetNetComponentsTimeout(SInt32 value) {
  const SInt16 count = CountNetComponents();
  if (count == 0) return kNetErrFailed;
  OSErr first = noErr;
  for (SInt16 c = 1; c <= count; ++c) {
    const SInt32 result =
        OptionCall(kNetCallSetOption, kNetOptionTimeout, value, 0, kNetErrNotHandled, c).result;
    // Every component gets the value even after one has failed, and the first error is the one
    // reported. Results of 0, -444 and -1 give -444.
    if (first == noErr) first = ResultOf(result);
  }
  return first;
}

OSErr SetNetPort(SInt32 port) { return SetBuiltInOption(kNetOptionPort, port, 0, 0); }

// Answers 0 both when the TCP/IP component is missing and when it leaves the option value
// untouched, so 0 does not have to mean a port.
SInt32 GetNetPort() {
  const SInt16 component = BuiltInComponent();
  if (component == 0) return 0;
  return OptionCall(kNetCallGetOption, kNetOptionPort, 0, 0, 0, component).optionValue;
}

OSErr SetNetBindAddress(SInt32 ipv4) {
  return SetBuiltInOption(kNetOptionBindAddress, ipv4, 0, kNetErrNotHandled);
}

// The component binds port 0 to a free one.
SInt32 WebPortOption(SInt32 port, SInt32 byDefault) {
  // With a default of 80, port 0 becomes 80, -1 becomes 0 and so asks for a free port, and 8080
  // stays as it is. The negative value exists because 0 is already taken by the default.
  return port == 0 ? byDefault : port < 0 ? 0 : port;
}

OSErr SetWebPort(SInt32 port) {
  return SetBuiltInOption(kNetOptionWebPort, WebPortOption(port, kDefaultWebPort), 0,
                          kNetErrNotHandled);
}

OSErr SetSecureWebPort(SInt32 port) {
  return SetBuiltInOption(kNetOptionSecureWebPort, WebPortOption(port, kDefaultSecureWebPort), 0,
                          kNetErrNotHandled);
}

SInt32 GetWebPort() {
  const SInt16 component = BuiltInComponent();
  if (component == 0) return 0;
  return OptionCall(kNetCallGetOption, kNetOptionWebPort, 0, 0, 0, component).optionValue;
}

SInt32 GetSecureWebPort() {
  const SInt16 component = BuiltInComponent();
  if (component == 0) return 0;
  return OptionCall(kNetCallGetOption, kNetOptionSecureWebPort, 0, 0, 0, component).optionValue;
}

OSErr SetWebBindAddress(SInt32 ipv4) {
  return SetBuiltInOption(kNetOptionWebAddress, ipv4, 0, kNetErrNotHandled);
}

// The stream id travels in the connection field, so the time-out applies to that stream alone.
OSErr SetStreamTimeout(SInt32 stream, SInt32 seconds) {
  return SetBuiltInOption(kNetOptionStreamTimeout, seconds == 0 ? kDefaultStreamSeconds : seconds,
                          stream, kNetErrNotHandled);
}

OSErr SetDiscoveryEnabled(bool on) { return SetBuiltInOption(kNetOptionDiscovery, on, 0, 0); }

OSErr SetReconnectOption(bool on) { return SetBuiltInOption(kNetOptionReconnect, on, 0, 0); }

OSErr SetNoDelayOption(SInt32 connection, bool on) {
  return SetBuiltInOption(kNetOptionNoDelay, on, connection, 0);
}

SInt32 GetNoDelayOption(SInt32 connection) {
  const SInt16 component = BuiltInComponent();
  if (component == 0) return 0;
  return OptionCall(kNetCallGetOption, kNetOptionNoDelay, 0, connection, 0, component).optionValue;
}

// The component gets an array of C string pointers into the caller's patterns. They hold only
// during the call, so it has to copy what it wants to keep. No patterns at all are passed as null
// with length 0.
SInt32 SetAddressFilter(const std::vector<std::string>& patterns) {
  const SInt16 component = BuiltInComponent();
  if (component == 0) return kNetErrFailed;
  std::vector<const char*> list;
  list.reserve(patterns.size());
  for (const std::string& p : patterns) list.push_back(p.c_str());
  NetComponentCallBlock block{};
  block.callType = kNetCallSetOption;
  block.optionCode = kNetOptionAddressFilter;
  block.data = list.empty() ? nullptr : static_cast<void*>(list.data());
  block.length = SInt32(list.size());
  CallNetComponent(&block, component);
  // The answer is the count the component left in the marker field, not its result; only the
  // missing component above gives -1.
  return block.marker;
}

// The length includes the length byte, so "Test" is passed as 5 bytes. A null name goes out as
// null data with length 0.
OSErr SetPublishedServiceName(const unsigned char* name) {
  const SInt16 component = BuiltInComponent();
  if (component == 0) return kNetErrFailed;
  NetComponentCallBlock block{};
  block.callType = kNetCallSetOption;
  block.optionCode = kNetOptionPublished;
  block.data = const_cast<unsigned char*>(name);
  block.length = name != nullptr ? SInt32(name[0]) + 1 : 0;
  CallNetComponent(&block, component);
  return ResultOf(block.result);
}

SInt32 GetClientIPAddress(SInt32 connection) {
  const SInt16 component = BuiltInComponent();
  if (component == 0) return 0;
  return OptionCall(kNetCallGetOption, kNetOptionClientAddress, 0, connection, 0, component)
      .optionValue;
}

// ---- Web streams ----

SInt16 WebComponentNumber() { return NetHost().webComponent; }

void SetWebComponentNumber(SInt16 component) { NetHost().webComponent = component; }

// Takes one waiting stream without blocking. The ids and the client address are cleared first, so
// they are 0 on the early return too. The local address is copied out of the component's
// length-prefixed text, and is empty when the component gives none.
OSErr AcceptWebStream(SInt32* connection, SInt32* node, SInt32* clientAddress,
                      std::string* localAddress) {
  *connection = *node = *clientAddress = 0;
  const SInt16 component = BuiltInComponent();
  if (component == 0) return kNetErrFailed;
  NetComponentCallBlock block{};
  block.callType = kNetCallAcceptStream;
  CallNetComponent(&block, component);
  *connection = SInt32(block.connection);
  *node = SInt32(block.node);
  *clientAddress = SInt32(block.address);
  if (localAddress != nullptr) {
    localAddress->clear();
    if (block.text != nullptr)
      localAddress->assign(reinterpret_cast<const char*>(block.text + 1), block.text[0]);
  }
  return ResultOf(block.result);
}

// Steps the streams of the component set with SetWebComponentNumber, which need not be the one
// found by the built-in key. Pending stream reads, writes and connects make progress through this
// call.
SInt16 PollWebStreams() {
  NetComponentCallBlock block{};
  block.callType = kNetCallPollStreams;
  block.state = kNetIdleState;
  CallNetComponent(&block, WebComponentNumber());
  return NoteIdleOutcome(block);
}

OSErr CloseStreamConnection(SInt32 connection, SInt16 component) {
  NetCallHolder block(kNetCallCloseStream);
  block->connection = connection;
  const SInt32 result = CallAndWait(block.get(), component, true, false);
  // Removed only after the wait, because an open outgoing stream keeps the main loop stepping the
  // streams and a pending close needs those steps. It is removed after a failed close too; for an
  // incoming stream the erase finds nothing.
  NetHost().outgoingStreams.erase(connection);
  return ResultOf(result);
}

// The length is the most wanted on the way in and the bytes read on the way out: asking for 4096
// when 300 have arrived can give 300. After an error it is 0.
OSErr ReceiveStreamData(SInt32 connection, void* buffer, SInt32* length, SInt16 component) {
  NetCallHolder block(kNetCallReadStream);
  block->connection = connection;
  block->data = buffer;
  block->length = *length;
  const SInt32 result = CallAndWait(block.get(), component, true, false);
  *length = result == 0 ? block->length : 0;
  return ResultOf(result);
}

OSErr SendStreamData(SInt32 connection, const void* data, SInt32 length, SInt16 component) {
  NetCallHolder block(kNetCallWriteStream);
  block->connection = connection;
  block->data = const_cast<void*>(data);
  block->length = length;
  // Called directly instead of through CallAndWait so that the streams can be stepped once between
  // the call and the wait.
  CallNetComponent(block.get(), component);
  // The component queues a write and does it when its streams are stepped;
  // stepping them once now finishes a write that the socket takes at once,
  // without a pass of the main loop for every block of a reply.
  if (block->result > 0 && component == WebComponentNumber()) (void)PollWebStreams();
  const SInt32 result = RunNetWait(block.get(), true, false);
  return ResultOf(result);
}

// Only the option value is answered; a component that leaves it alone gives 0.
SInt32 GetStreamSecurity(SInt32 connection, SInt16 component) {
  NetComponentCallBlock block{};
  block.callType = kNetCallStreamSecurity;
  block.connection = connection;
  CallNetComponent(&block, component);
  return block.optionValue;
}

// Two listeners start with one call. The result covers the plain one, while the error of the
// secure one comes back separately and is kept for LastWebListenerError, so a result of 0 does not
// prove that the secure listener runs.
OSErr StartWebListeners(const unsigned char* name, SInt16 component) {
  Security* security = GetSslSecurity();
  NetComponentCallBlock block{};
  block.callType = kNetCallStartWebListeners;
  block.name = const_cast<unsigned char*>(name);
  block.stateSecurity = security;
  block.optionSecurity = security;
  CallNetComponent(&block, component);
  NetHost().webListenerError = block.secondResult;
  return ResultOf(block.result);
}

SInt32 LastWebListenerError() { return NetHost().webListenerError; }

OSErr StopWebListeners(const unsigned char* name, SInt16 component) {
  NetComponentCallBlock block{};
  block.callType = kNetCallStopWebListeners;
  block.name = const_cast<unsigned char*>(name);
  CallNetComponent(&block, component);
  return ResultOf(block.result);
}

OSErr OpenOutgoingStream(intptr_t address, SInt32* connection, SInt32* node, bool secure,
                         const char* hostName) {
  *connection = *node = 0;
  const SInt16 component = BuiltInComponent();
  if (component == 0) return kNetErrFailed;
  NetCallHolder block(kNetCallOpenStream);
  block->address = address;
  // The name is kept in the block's own store because the connect may still be pending after this
  // call, and the text has to last as long as the block.
  block->text = HostNameText(hostName, block->textStore);
  if (secure) {
    block->stateSecurity = GetSslSecurity();
    block->optionSecurity = block->stateSecurity;
  }
  CallNetComponent(block.get(), component);
  // The stream counts as open while it connects: the main loop steps the
  // web streams only while an outgoing one is open, and a connect pending
  // without those steps would never end.
  const SInt32 pending = SInt32(block->connection);
  if (block->result > 0 && pending != 0) NetHost().outgoingStreams.insert(pending);
  const SInt32 result = RunNetWait(block.get(), true, false);
  // Uses the id noted before the wait, so exactly the provisional entry goes away whatever the
  // outcome. A successful stream is entered again below under its final id and stays until
  // CloseStreamConnection removes it.
  NetHost().outgoingStreams.erase(pending);
  if (result == 0) {
    *connection = SInt32(block->connection);
    *node = SInt32(block->node);
    NetHost().outgoingStreams.insert(*connection);
  }
  return ResultOf(result);
}

// Secures a stream that is already open. The call is not waited for, so a local block and name
// buffer are enough, and a result above 0 would be passed to the caller as it is.
OSErr MakeStreamSecure(SInt32 connection, const char* hostName) {
  const SInt16 component = BuiltInComponent();
  if (component == 0) return kNetErrFailed;
  Security* security = GetSslSecurity();
  NetComponentCallBlock block{};
  unsigned char name[256];
  block.callType = kNetCallMakeSecure;
  block.connection = connection;
  block.text = HostNameText(hostName, name);
  block.stateSecurity = security;
  block.optionSecurity = security;
  CallNetComponent(&block, component);
  return ResultOf(block.result);
}

SInt32 OutgoingStreamCount() { return SInt32(NetHost().outgoingStreams.size()); }

// ---- Discovery, interfaces, shut-down ----

OSErr ListNetInterfaceAddresses(SInt32* addresses, SInt32 capacity, SInt32* count,
                                SInt16 component) {
  NetComponentCallBlock block{};
  block.callType = kNetCallListInterfaces;
  // The caller owns the array and length gives its capacity in addresses, not bytes. The number of
  // addresses comes back in the marker field.
  block.data = addresses;
  block.length = capacity;
  CallNetComponent(&block, component);
  *count = block.marker;
  return ResultOf(block.result);
}

// The probe is an object of the component carried in the address field. The caller hands it back
// unchanged to the query, collect and text calls, and ends with CloseDiscoveryProbe.
OSErr OpenDiscoveryProbe(intptr_t* probe, SInt16 component) {
  NetComponentCallBlock block{};
  block.callType = kNetCallOpenProbe;
  CallNetComponent(&block, component);
  *probe = block.address;
  return ResultOf(block.result);
}

OSErr CloseDiscoveryProbe(intptr_t probe, SInt16 component) {
  NetComponentCallBlock block{};
  block.callType = kNetCallCloseProbe;
  block.address = probe;
  CallNetComponent(&block, component);
  return ResultOf(block.result);
}

OSErr SendDiscoveryQuery(intptr_t probe, const unsigned char* serverName, SInt32 value,
                         SInt16 component) {
  NetComponentCallBlock block{};
  block.callType = kNetCallSendQuery;
  block.address = probe;
  block.text = const_cast<unsigned char*>(serverName);
  block.optionValue = value;
  CallNetComponent(&block, component);
  return ResultOf(block.result);
}

// Hands on the component's own pointer and count without copying the answers. Both are null and 0
// when the component fills in nothing.
OSErr CollectDiscoveryAnswers(intptr_t probe, void** answers, SInt32* count, SInt16 component) {
  NetComponentCallBlock block{};
  block.callType = kNetCallCollectAnswers;
  block.address = probe;
  CallNetComponent(&block, component);
  *answers = block.data;
  *count = block.length;
  return ResultOf(block.result);
}

OSErr GetDiscoveryAnswerText(intptr_t probe, void** data, SInt32* length, unsigned char** text,
                             SInt16 component) {
  NetComponentCallBlock block{};
  block.callType = kNetCallAnswerText;
  block.address = probe;
  CallNetComponent(&block, component);
  *data = block.data;
  *length = block.length;
  *text = block.text;
  return ResultOf(block.result);
}

// Tells each registered component in turn, with 1 for going down and 0 otherwise. Results are
// ignored, so one component's error does not keep the others from hearing it.
void NotifyNetComponentShutdown(bool goingDown) {
  for (SInt16 c = 1; c <= CountNetComponents(); ++c) {
    NetComponentCallBlock block{};
    block.callType = kNetCallShutdown;
    block.optionValue = goingDown ? 1 : 0;
    CallNetComponent(&block, c);
  }
}

}  // namespace server
