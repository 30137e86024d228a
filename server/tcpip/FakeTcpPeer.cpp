// A peer over a fake descriptor: the socket layer's system-call table is
// pointed at functions that serve the fake descriptors from memory and pass
// every other descriptor on to the calls that were installed before.
#include "server/tcpip/FakeTcpPeer.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace server {
namespace {

struct FakeDescriptor {
  std::vector<UInt8> input;
  size_t readAt = 0;
  bool inputClosed = false;
  std::vector<UInt8> written;
  std::vector<size_t> sendSizes;
  size_t* sendLimit = nullptr;
};

// The fake descriptors live far above any the system hands out here.
constexpr int kFirstFakeDescriptor = 1 << 24;

struct FakeDescriptorTable {
  std::map<int, FakeDescriptor> descriptors;
  int nextDescriptor = kFirstFakeDescriptor;
  SocketSystemCalls passOn;
  bool installed = false;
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
  size_t left = fake->input.size() - fake->readAt;
  if (left == 0) {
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
  size_t n = count;
  if (fake->sendLimit && *fake->sendLimit && n > *fake->sendLimit) n = *fake->sendLimit;
  const UInt8* bytes = static_cast<const UInt8*>(data);
  fake->written.insert(fake->written.end(), bytes, bytes + n);
  fake->sendSizes.push_back(n);
  return ssize_t(n);
}

int FakeShutdown(int fd, int how) {
  return FindFake(fd) ? 0 : FakeTable().passOn.shutdown(fd, how);
}

int FakeClose(int fd) {
  // The record stays for inspection until the FakeTcpPeer goes.
  return FindFake(fd) ? 0 : FakeTable().passOn.close(fd);
}

int FakeSetsockopt(int fd, int level, int name, const void* value, socklen_t length) {
  return FindFake(fd) ? 0 : FakeTable().passOn.setsockopt(fd, level, name, value, length);
}

int FakeGetsockopt(int fd, int level, int name, void* value, socklen_t* length) {
  if (!FindFake(fd)) return FakeTable().passOn.getsockopt(fd, level, name, value, length);
  if (value && length && *length >= sizeof(int)) *static_cast<int*>(value) = 0;
  return 0;
}

int FakeSetNonBlocking(int fd) { return FindFake(fd) ? 0 : FakeTable().passOn.setNonBlocking(fd); }

void InstallFakeCalls() {
  FakeDescriptorTable& table = FakeTable();
  SocketSystemCalls& calls = SocketCalls();
  if (table.installed && calls.recv == FakeRecv) return;
  table.passOn = calls;
  calls.recv = FakeRecv;
  calls.send = FakeSend;
  calls.shutdown = FakeShutdown;
  calls.close = FakeClose;
  calls.setsockopt = FakeSetsockopt;
  calls.getsockopt = FakeGetsockopt;
  calls.setNonBlocking = FakeSetNonBlocking;
  table.installed = true;
}

}  // namespace

FakeTcpPeer::FakeTcpPeer(const char* serverName) {
  InstallFakeCalls();
  std::strncpy(context_.serverName, serverName, kTcpServerNameMax);
  descriptor_ = FakeTable().nextDescriptor++;
  FakeTable().descriptors[descriptor_].sendLimit = &sendLimit_;
  TcpEndpoint* endpoint = NewTcpEndpoint();
  if (!endpoint) return;
  endpoint->socket = new SocketHandle;
  endpoint->socket->record = new SocketRecord;
  endpoint->socket->record->descriptor = descriptor_;
  NetComponentCallBlock block = {};
  // A peer that could not be made shows as none (Peer() null).
  AcceptTcpPeer(&context_, &block, endpoint, 0x7F000001, 50000);
}

FakeTcpPeer::~FakeTcpPeer() {
  ReleaseTcpPeers(&context_);
  FakeTable().descriptors.erase(descriptor_);
}

TcpPeer* FakeTcpPeer::Peer() { return context_.firstPeer; }

void FakeTcpPeer::Feed(const void* bytes, size_t count) {
  FakeDescriptor& fake = FakeTable().descriptors[descriptor_];
  const UInt8* p = static_cast<const UInt8*>(bytes);
  fake.input.insert(fake.input.end(), p, p + count);
}

void FakeTcpPeer::CloseInput() { FakeTable().descriptors[descriptor_].inputClosed = true; }

SInt32 FakeTcpPeer::Poll() {
  NetComponentCallBlock block = {};
  block.callType = kNetCallPoll;
  block.state = kNetIdleState;
  StepTcpPeers(&context_, &block);
  if (HandOverTcpChannel(&context_, &block) != 0) return 0;
  return SInt32(block.connection);
}

void FakeTcpPeer::Idle() {
  NetComponentCallBlock block = {};
  block.callType = kNetCallIdle;
  block.state = kNetIdleState;
  StepTcpPeers(&context_, &block);
}

const std::vector<UInt8>& FakeTcpPeer::Written() const {
  return FakeTable().descriptors[descriptor_].written;
}

const std::vector<size_t>& FakeTcpPeer::SendSizes() const {
  return FakeTable().descriptors[descriptor_].sendSizes;
}

}  // namespace server
