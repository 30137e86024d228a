// For tests that run the server in the same process: a session's pipe over
// a channel of the loopback component (server/clients/LoopbackComponent.h).
// Only test programs that link server_clients may include this header.
#pragma once

#include "client/ClientSession.h"
#include "server/clients/LoopbackComponent.h"

namespace q7client::test {

class LoopbackPipe final : public MessagePipe {
 public:
  explicit LoopbackPipe(SInt32 channel) : channel_(channel) {}

  bool Send(const Bytes& message) override {
    if (!Open()) return false;
    server::SendLoopbackMessage(channel_, message);
    return true;
  }
  bool Take(Bytes* message) override { return server::ReadLoopbackReply(channel_, message); }
  bool Open() const override {
    return !closedByClient_ && !server::LoopbackChannelClosedByServer(channel_);
  }
  // The loopback moves only when the server's main loop runs: a session's
  // waiter steps the server instead.
  void Pump(int) override {}

  // The client closes its end: a receive waiting on the server answers
  // that the channel closed.
  void CloseByClient() {
    server::CloseLoopbackChannel(channel_);
    closedByClient_ = true;
  }
  SInt32 channel() const { return channel_; }

 private:
  SInt32 channel_;
  bool closedByClient_ = false;
};

}  // namespace q7client::test
