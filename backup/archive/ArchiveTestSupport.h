// Test support for the archive streams (tests only): the program's codecs
// installed as the server installs them, and a stream over a byte vector that
// can hand its bytes over in small pieces or fail on demand.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "framework/system/VStream.h"
#include "language/commands/compression/Codecs.h"
#include "plugins/host/ApplicationServices.h"
#include "plugins/host/HostEntryPoint.h"
#include "shell/Scheduler.h"

namespace archive::test {

// While alive, VEngine::CompressData and ExpandData run the fast and the
// compact codec through the plug-in host's selector, as in the server, with
// an engine in Framework().engine when the test has none.
class ServerCodecs {
 public:
  ServerCodecs() {
    if (!Framework().engine) {
      // Made before the host answers, so it binds to no environment.
      ownEngine_ = new VEngine;
      Framework().engine = ownEngine_;
    }
    savedCallback_ = HostHooks().hostCallback;
    HostHooks().hostCallback = plugins::HostEntryPoint;
    namespace compression = language::compression;
    plugins::CurrentCompressionCodecs() =
        plugins::CompressionCodecs{compression::LZ3aCompress, compression::LZ3aExpand,
                                   compression::LZSSCompress, compression::LZSSExpand};
    // The streams yield through the host between files; outside any process a
    // yield is a whole main-loop pass that waits for events, which these tests
    // (run outside processes) would pay for every folder listed.
    savedNoSliceYield_ = shell::Scheduler().noSliceYield;
    shell::Scheduler().noSliceYield = 1;
  }
  ~ServerCodecs() {
    shell::Scheduler().noSliceYield = savedNoSliceYield_;
    plugins::CurrentCompressionCodecs() = plugins::CompressionCodecs{};
    HostHooks().hostCallback = savedCallback_;
    if (ownEngine_) {
      Framework().engine = nullptr;
      delete ownEngine_;
    }
  }
  ServerCodecs(const ServerCodecs&) = delete;
  ServerCodecs& operator=(const ServerCodecs&) = delete;

 private:
  VEngine* ownEngine_ = nullptr;
  decltype(HostHooks().hostCallback) savedCallback_ = nullptr;
  UInt8 savedNoSliceYield_ = 0;
};

// A stream over a byte vector: writing appends, reading starts at 0. With a
// piece size, each get delivers at most that many bytes (status 0), as a
// lower stream may. failAfterPuts / failGetsWith make transfers fail.
class MemoryStream : public VStream {
 public:
  explicit MemoryStream(std::vector<UInt8> bytes = {}) : bytes_(std::move(bytes)) {}

  std::vector<UInt8> bytes_;
  SInt32 piece = 0;
  // After this many successful puts every put answers putFailure (-1: never).
  SInt32 failAfterPuts = -1;
  SInt32 putFailure = 203;
  // A get answers this (0: no failure) once the position reaches failGetsAt.
  SInt32 getFailure = 0;
  size_t failGetsAt = 0;
  SInt32 opensForReading = 0, opensForWriting = 0, closesForReading = 0, closesForWriting = 0;
  size_t pos = 0;

  SInt32 DoOpenReading() override {
    ++opensForReading;
    pos = 0;
    fError = 0;
    return 0;
  }
  SInt32 DoOpenWriting() override {
    ++opensForWriting;
    fError = 0;
    return 0;
  }
  SInt32 DoCloseReading() override {
    ++closesForReading;
    return 0;
  }
  SInt32 DoCloseWriting(bool) override {
    ++closesForWriting;
    return 0;
  }
  SInt32 DoPutData(const void* data, SInt32 count) override {
    if (failAfterPuts == 0) return putFailure;
    if (failAfterPuts > 0) --failAfterPuts;
    const UInt8* b = static_cast<const UInt8*>(data);
    bytes_.insert(bytes_.end(), b, b + count);
    return 0;
  }
  SInt32 DoGetData(void* buffer, SInt32* count) override {
    if (getFailure != 0 && pos + size_t(*count) > failGetsAt) {
      const size_t n = failGetsAt > pos ? failGetsAt - pos : 0;
      std::memcpy(buffer, bytes_.data() + pos, n);
      pos += n;
      *count = SInt32(n);
      return getFailure;
    }
    size_t n = std::min(size_t(*count), bytes_.size() - pos);
    if (piece > 0) n = std::min(n, size_t(piece));
    std::memcpy(buffer, bytes_.data() + pos, n);
    pos += n;
    const bool shortRead = n < size_t(*count) && piece == 0;
    *count = SInt32(n);
    return shortRead ? 200 : 0;
  }
  SInt32 GetSize() override { return SInt32(bytes_.size()); }
  SInt32 GetPos() override { return SInt32(pos); }
  SInt32 DoSetSize(SInt32) override { return -2; }
  SInt32 SetPos(SInt32 p) override {
    pos = size_t(p);
    return 0;
  }
};

}  // namespace archive::test
