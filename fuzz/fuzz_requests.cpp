// Client requests as a hostile client sends them, served in-process: two
// connections of the loopback component, one that never logged in and one
// that holds a token, each with its own client process, on the virtual
// clock, with every request handler the server registers.
//
// The fuzz bytes become a sequence of steps. Each request must be answered
// exactly once (notices may come ahead of the answer) or its connection
// closed, and nothing may follow the answer before the next request: the
// framing stays in step. A closed connection is replaced by a new one of the
// same kind, so later steps still reach the handlers.
//
// Step byte s: bit 0 picks the connection (0 logged out, 1 logged in);
// (s >> 1) % 4 picks the step:
//   0: code = next byte (0..255), body = the next n bytes, n = next byte;
//   1: code = next int16, body = next uint16 % 8193 bytes copied from the
//      input over and over (the input does not move on);
//   2: code = next int16, the header carries the next int32 as its length
//      and the body (copied as in 1) follows only for a length from 1 to
//      16,384; any other positive length leaves the server waiting, and
//      the client closes;
//   3: the clock moves on by the next byte's count of ticks.
// Big-endian throughout; a step cut short by the end of the input reads
// zeros.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/data/txn/Transactions.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Log.h"
#include "server/clients/AdminRequests.h"
#include "server/clients/ClientLogin.h"
#include "server/clients/ClientProcessTestSupport.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/ColumnRequests.h"
#include "server/clients/FileRequests.h"
#include "server/clients/InfoRequests.h"
#include "server/clients/ProcessRequests.h"
#include "server/clients/QueryRequests.h"
#include "server/clients/RecordRequests.h"
#include "server/clients/SelectionRequests.h"
#include "server/clients/SemaphoreRequests.h"
#include "server/clients/SetRequests.h"
#include "server/clients/StructureRequests.h"
#include "server/clients/TransactionRequests.h"
#include "server/clients/UserRequests.h"

namespace {

constexpr int kMaxSteps = 48;
constexpr int kAnswerPasses = 600;
constexpr int kBodyWaitPasses = 20;
constexpr SInt32 kLargestSentBody = 16384;
// Request 67: a table from a client's definition.
constexpr SInt16 kTableFromDefinitionCode = 67;

[[noreturn]] void FuzzFail(const char* what, SInt16 code) {
  std::fprintf(stderr, "fuzz_requests: %s (request %d)\n", what, int(code));
  std::abort();
}

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return at_ >= size_; }
  UInt8 Byte() { return at_ < size_ ? data_[at_++] : 0; }
  SInt16 Int16() { return SInt16(UInt16(Byte() << 8 | Byte())); }
  SInt32 Int32() {
    const UInt32 high = UInt32(UInt16(Int16()));
    return SInt32(high << 16 | UInt16(Int16()));
  }
  // The next n bytes of the input (zeros past its end).
  std::vector<UInt8> Take(size_t n) {
    std::vector<UInt8> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = Byte();
    return bytes;
  }
  // n bytes copied from the input from where it stands, over and over,
  // leaving it where it is: large bodies cost no input.
  std::vector<UInt8> Fill(size_t n) const {
    std::vector<UInt8> bytes(n);
    for (size_t i = 0; i < n && size_ > 0; ++i) bytes[i] = data_[(at_ + i) % size_];
    return bytes;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

class RequestFuzzServer : public server::test::ClientProcessFixture {
 public:
  void TestBody() override {}
  void Start() {
    SetUp();
    server::InstallLoginRequests();
    server::InstallNoticeRequests();
    server::InstallUserRequests();
    server::InstallAdminRequests();
    server::InstallInfoRequests();
    server::InstallProcessRequests();
    server::InstallTransactionRequests();
    server::InstallSelectionRequests();
    server::InstallColumnRequests();
    server::InstallQueryRequests();
    server::InstallSetRequests();
    server::InstallRecordRequests();
    server::InstallStructureRequests();
    server::InstallSemaphoreRequests();
    server::InstallFileRequests();
    // One connection's exclusive transaction would make the other's
    // requests wait until it ends, which this harness cannot tell from a
    // hang: here 11 always starts a shared one.
    server::SetClientRequestHandler(11, [] {
      IgnoreError(StartTransaction(false, true), "the fuzzer looks only at the answers");
      server::SendClientReply(nullptr, 0, noErr);
    });
    for (int kind = 0; kind < 2; ++kind) Reconnect(kind);
  }
  void Stop() { TearDown(); }

  void Run(FuzzInput& in) {
    for (int step = 0; step < kMaxSteps && !in.AtEnd(); ++step) {
      const UInt8 s = in.Byte();
      const int kind = s & 1;
      switch ((s >> 1) % 4) {
        case 0: {
          const SInt16 code = in.Byte();
          const std::vector<UInt8> body = in.Take(in.Byte());
          Exchange(kind, code, SInt32(body.size()), body);
          break;
        }
        case 1: {
          const SInt16 code = in.Int16();
          const size_t length = UInt16(in.Int16()) % (kLargestSentBody / 2 + 1);
          Exchange(kind, code, SInt32(length), in.Fill(length));
          break;
        }
        case 2: {
          const SInt16 code = in.Int16();
          const SInt32 length = in.Int32();
          if (length > 0 && length <= kLargestSentBody)
            Exchange(kind, code, length, in.Fill(size_t(length)));
          else
            Exchange(kind, code, length, {});
          break;
        }
        default: Pass(in.Byte()); break;
      }
    }
  }

 private:
  // A connection whose client process accepted it; the logged-in one holds
  // user 1's token from the start.
  void Reconnect(int kind) {
    channel_[kind] = ConnectAccepted();
    shell::taskuser* ctx = ContextOf(channel_[kind]);
    if (!ctx) FuzzFail("no client process for a new connection", 0);
    if (kind == 1 && !ctx->securityToken) ctx->securityToken = new VSecurityToken_Q7(1, nullptr);
  }

  static bool IsBareOnFullConnection(SInt16 code) {
    switch (code) {
      case server::kQueryRequest:
      case server::kSortRequest:
      case server::kRelateThroughFieldRequest:
      case server::kDistinctValuesRequest:
      case server::kQueryInSelectionRequest:
      case server::kRelateSelectionRequest:
      case server::kDistinctArrayRequest: return true;
      default: return false;
    }
  }

  // Sends one request and checks its answer; a body is sent as a message of
  // its own only when the header announces it.
  void Exchange(int kind, SInt16 code, SInt32 length, std::vector<UInt8> body) {
    const SInt32 channel = channel_[kind];
    SendHeader(channel, code, length);
    if (!body.empty()) {
      const UInt32 mask = ContextOf(channel) ? ContextOf(channel)->connectionMask : 0;
      if (mask != 0) server::XorMaskBuffer(body.data(), SInt32(body.size()), mask);
      SendRaw(channel, body);
    }
    const bool waitsForBody = length > kLargestSentBody;
    const SInt16 tablesBefore = OpenTableStructures().Count();
    // Full clients get some answers bare (no header) or none at all: those
    // are taken as raw messages, checked only for not hanging the process.
    if (kind == 1 && IsBareOnFullConnection(code) && !waitsForBody) {
      std::vector<UInt8> message;
      while (ReadRawMessage(channel, &message, kAnswerPasses)) {
      }
      return;
    }
    server::test::ClientReply reply;
    // A header past the body cap is answered at once; one within it leaves
    // the server waiting for a body that never comes.
    const bool answered =
        ReadReply(channel, &reply, waitsForBody ? kBodyWaitPasses : kAnswerPasses);
    if (answered) {
      // The handshake gives the connection its mask: the client applies it
      // from the next request on.
      if (const shell::taskuser* ctx = ContextOf(channel))
        SetChannelMask(channel, ctx->connectionMask, false);
      Pass(2);
      if (HasUnread(channel)) FuzzFail("bytes after the answer", code);
      // A table definition that is refused adds no table.
      if (code == kTableFromDefinitionCode && reply.error != noErr &&
          OpenTableStructures().Count() != tablesBefore)
        FuzzFail("a refused table definition added a table", code);
    }
    const bool closed = ClosedByServer(channel) || ProcessEnded(channel);
    if (!answered && !closed && !waitsForBody) FuzzFail("neither answered nor closed", code);
    if (closed || waitsForBody) {
      server::CloseLoopbackChannel(channel);
      const bool ended = StepUntil([&] { return ProcessEnded(channel); }, kAnswerPasses);
      if (!ended) FuzzFail("the client process outlived its connection", code);
      Reconnect(kind);
    }
  }

  SInt32 channel_[2] = {0, 0};
};

bool GoogleTestFailed() {
  return ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::SetLogSink([](platform::LogLevel, std::string_view) {});
  FuzzInput in(data, size);
  {
    RequestFuzzServer server;
    server.Start();
    if (GoogleTestFailed()) FuzzFail("the in-process server did not start", 0);
    server.Run(in);
    server.Stop();
  }
  if (GoogleTestFailed()) FuzzFail("a check of the client side failed", 0);
  return 0;
}
