// Peers over fake descriptors: the socket layer's system-call table is
// pointed at functions that serve the fake descriptors from memory and pass
// every other descriptor on to the calls that were installed before.
#include "server/tcpip/FakeTcpPeer.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace server {
namespace {

// The memory side of one fake connection. The functions below move readAt forward over input and
// never erase fed bytes, so readAt stays at or below input.size() and the bytes from readAt to the
// end are what the next reads deliver.
struct FakeDescriptor {
  std::vector<UInt8> input;
  size_t readAt = 0;
  bool inputClosed = false;
  bool closed = false;
  std::vector<UInt8> written;
  std::vector<size_t> sendSizes;
  size_t sendLimit = 0;
};

// The fake descriptors live far above any the system hands out here.
constexpr int kFirstFakeDescriptor = 1 << 24;

struct FakeDescriptorTable {
  // Map nodes do not move when others are added or erased, so the references that Written and
  // SendSizes hand out stay good while further connections are made.
  std::map<int, FakeDescriptor> descriptors;
  // Counts up only. A number is never given out twice, so a record that was erased cannot be
  // mistaken for a later connection.
  int nextDescriptor = kFirstFakeDescriptor;
  SocketSystemCalls passOn;
};

FakeDescriptorTable& FakeTable() {
  static FakeDescriptorTable table;
  return table;
}

FakeDescriptor* FindFake(int fd) {
  auto found = FakeTable().descriptors.find(fd);
  return found == FakeTable().descriptors.end() ? nullptr : &found->second;
}

ssize_t FakeRecv(int fd, void* buffer, size_t count, int flags) {
  FakeDescriptor* fake = FindFake(fd);
  if (!fake) return FakeTable().passOn.recv(fd, buffer, count, flags);
  // With 10 bytes fed and 4 read, left is 6: a request for 4 gets 4, the next one gets the last 2,
  // and only then does the empty case below apply.
  size_t left = fake->input.size() - fake->readAt;
  if (left == 0) {
    // Tested only once the input is used up, so bytes fed before CloseInput are still delivered
    // ahead of the end of the stream.
    if (fake->inputClosed) return 0;
    errno = EAGAIN;
    return -1;
  }
  size_t n = count < left ? count : left;
  std::memcpy(buffer, fake->input.data() + fake->readAt, n);
  fake->readAt += n;
  return ssize_t(n);
}

ssize_t FakeSend(int fd, const void* data, size_t count, int flags) {
  FakeDescriptor* fake = FindFake(fd);
  if (!fake) return FakeTable().passOn.send(fd, data, count, flags);
  if (fake->closed) {
    errno = EPIPE;
    return -1;
  }
  size_t n = count;
  // With a limit of 3, a caller sending 8 bytes needs three calls, recorded as sizes 3, 3 and 2.
  // Zero means no limit.
  if (fake->sendLimit && n > fake->sendLimit) n = fake->sendLimit;
  const UInt8* bytes = static_cast<const UInt8*>(data);
  fake->written.insert(fake->written.end(), bytes, bytes + n);
  fake->sendSizes.push_back(n);
  return ssize_t(n);
}

int FakeShutdown(int fd, int how) {
  return FindFake(fd) ? 0 : FakeTable().passOn.shutdown(fd, how);
}

int FakeClose(int fd) {
  FakeDescriptor* fake = FindFake(fd);
  if (!fake) return FakeTable().passOn.close(fd);
  // The record stays for inspection until the FakeTcpPeer goes.
  fake->closed = true;
  return 0;
}

int FakeSetsockopt(int fd, int level, int name, const void* value, socklen_t length) {
  return FindFake(fd) ? 0 : FakeTable().passOn.setsockopt(fd, level, name, value, length);
}

int FakeGetsockopt(int fd, int level, int name, void* value, socklen_t* length) {
  if (!FindFake(fd)) return FakeTable().passOn.getsockopt(fd, level, name, value, length);
  // Every option reads as 0 (off), whatever FakeSetsockopt was given before, since that call
  // stores nothing.
  if (value && length && *length >= sizeof(int)) *static_cast<int*>(value) = 0;
  return 0;
}

int FakeSetNonBlocking(int fd) { return FindFake(fd) ? 0 : FakeTable().passOn.setNonBlocking(fd); }

// Installs the fakes over whatever the table holds now (a test may have
// replaced calls before, or reset the table since the last install).
void InstallFakeCalls() {
  SocketSystemCalls& calls = SocketCalls();
  // A second install would save FakeRecv as the call to pass on to, and any descriptor not found
  // in the table would then recurse without end.
  if (calls.recv == FakeRecv) return;
  // The whole table is saved before its entries are replaced. Calls that are not replaced here,
  // such as accept and connect, keep going where they went.
  FakeTable().passOn = calls;
  calls.recv = FakeRecv;
  calls.send = FakeSend;
  calls.shutdown = FakeShutdown;
  calls.close = FakeClose;
  calls.setsockopt = FakeSetsockopt;
  calls.getsockopt = FakeGetsockopt;
  calls.setNonBlocking = FakeSetNonBlocking;
}

}  // namespace

FakeTcpPeer::FakeTcpPeer(const char* serverName) {
  std::strncpy(context_.serverName, serverName, kTcpServerNameMax);
  Connect();
}

FakeTcpPeer::~FakeTcpPeer() {
  // The peers go first: their shutdown and close calls must still find the fake records, or they
  // would be passed on to the calls installed before.
  ReleaseTcpPeers(&context_);
  for (int fd : descriptors_) FakeTable().descriptors.erase(fd);
}

int FakeTcpPeer::Connect(UInt32 clientAddress) {
  InstallFakeCalls();
  int fd = FakeTable().nextDescriptor++;
  FakeTable().descriptors[fd];
  descriptors_.push_back(fd);
  TcpEndpoint* endpoint = NewTcpEndpoint();
  if (endpoint) {
    endpoint->socket = new SocketHandle;
    endpoint->socket->record = new SocketRecord;
    endpoint->socket->record->descriptor = fd;
    NetComponentCallBlock block = {};
    // A peer that could not be made shows as none (Peer() null).
    AcceptTcpPeer(&context_, &block, endpoint, clientAddress, 50000);
  }
  // The descriptor was recorded before the accept, so a refused connection keeps its index and
  // later ones are not renumbered.
  return int(descriptors_.size()) - 1;
}

TcpPeer* FakeTcpPeer::Peer(int connection) {
  int fd = descriptors_.at(size_t(connection));
  // Indexes count connections, not peers in the list, so the match goes through the descriptor. A
  // released endpoint reports -1 and matches nothing.
  for (TcpPeer* peer = context_.firstPeer; peer; peer = peer->next)
    if (peer->endpoint && EndpointDescriptor(peer->endpoint) == fd) return peer;
  return nullptr;
}

void FakeTcpPeer::Feed(const void* bytes, size_t count, int connection) {
  // An index that Connect never answered throws from at() before the map's operator[] could add an
  // empty record.
  FakeDescriptor& fake = FakeTable().descriptors[descriptors_.at(size_t(connection))];
  const UInt8* p = static_cast<const UInt8*>(bytes);
  fake.input.insert(fake.input.end(), p, p + count);
}

void FakeTcpPeer::CloseInput(int connection) {
  FakeTable().descriptors[descriptors_.at(size_t(connection))].inputClosed = true;
}

void FakeTcpPeer::LimitSends(size_t bytesPerCall, int connection) {
  FakeTable().descriptors[descriptors_.at(size_t(connection))].sendLimit = bytesPerCall;
}

bool FakeTcpPeer::Closed(int connection) const {
  return FakeTable().descriptors[descriptors_.at(size_t(connection))].closed;
}

SInt32 FakeTcpPeer::Poll() {
  NetComponentCallBlock block = {};
  block.callType = kNetCallPoll;
  block.state = kNetIdleState;
  // The step comes before the hand-over, so a channel that becomes ready from freshly fed bytes
  // can be answered by the same poll.
  StepTcpPeers(&context_, &block);
  if (HandOverTcpChannel(&context_, &block) != kNetResultDone) return 0;
  return SInt32(block.connection);
}

SInt32 FakeTcpPeer::Idle() {
  NetComponentCallBlock block = {};
  block.callType = kNetCallIdle;
  block.state = kNetIdleState;
  StepTcpPeers(&context_, &block);
  return block.state;
}

const std::vector<UInt8>& FakeTcpPeer::Written(int connection) const {
  return FakeTable().descriptors[descriptors_.at(size_t(connection))].written;
}

const std::vector<size_t>& FakeTcpPeer::SendSizes(int connection) const {
  return FakeTable().descriptors[descriptors_.at(size_t(connection))].sendSizes;
}

}  // namespace server
