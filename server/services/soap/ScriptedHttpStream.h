// A reply stream that serves fixed bytes as the network host's stream reads
// would: for the HTTP client's tests and its fuzz target.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "server/services/soap/HttpReplyReader.h"

namespace server {

class ScriptedHttpStream : public HttpStream {
 public:
  explicit ScriptedHttpStream(std::string bytes) : bytes_(std::move(bytes)) {}

  OSErr Receive(void* buffer, SInt32* length) override {
    const size_t left = bytes_.size() - position_;
    size_t take = 0;
    if (*length == 0) {
      const size_t lf = bytes_.find('\n', position_);
      take = lf == std::string::npos ? left : lf + 1 - position_;
      take = std::min<size_t>(take, size_t(kHttpLineCapacity));
    } else if (*length > 0) {
      exactReads.push_back(*length);
      largestRead = std::max(largestRead, *length);
      if (size_t(*length) > left && failAtEnd != 0) return failAtEnd;
      take = std::min<size_t>(size_t(*length), left);
    } else {
      largestRead = std::max(largestRead, -*length);
      take = std::min<size_t>(size_t(-*length), left);
    }
    if (take == 0 && failAtEnd != 0) return failAtEnd;
    if (take > 0) std::memcpy(buffer, bytes_.data() + position_, take);
    position_ += take;
    *length = SInt32(take);
    return noErr;
  }

  // Answered by reads once the bytes are used up (0: reads answer no bytes).
  OSErr failAtEnd = 0;
  std::vector<SInt32> exactReads;
  SInt32 largestRead = 0;

 private:
  std::string bytes_;
  size_t position_ = 0;
};

}  // namespace server
