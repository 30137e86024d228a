// What the layout objects' tests share: length-prefixed texts, names, the
// application resources, and a sink that records the chunks an object writes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forms/layout/LayoutChunkBody.h"
#include "forms/layout/LayoutObject.h"
#include "platform/Resources.h"

namespace forms::layout_test {

// A length-prefixed copy of a text.
struct P {
  explicit P(const std::string& text) {
    bytes[0] = UInt8(text.size());
    std::memcpy(bytes + 1, text.data(), text.size());
  }
  Str255 bytes;
};

inline std::string Name(const LayoutObject& object) {
  Str255 name;
  object.GetName(name);
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// One chunk written, or a group's start ("FORM" with its type) or end.
struct Written {
  std::string id;
  std::vector<UInt8> data;
};

inline std::string IdText(OSType id) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char((id >> (24 - 8 * i)) & 0xFF);
  return s;
}

#ifdef Q7_LAYOUT_TEST_RESOURCES
// A test with the compiled application resources open (the default names'
// 'STR#' 803 and the lists string references name).
class AppResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resFile_ = platform::OpenResFileAtPath(Q7_LAYOUT_TEST_RESOURCES, fsRdPerm);
    ASSERT_GE(resFile_, 0);
  }
  void TearDown() override {
    if (resFile_ >= 0) CloseResFile(resFile_);
  }
  SInt16 resFile_ = -1;
};
#endif

class RecordingSink : public LayoutChunkSink {
 public:
  explicit RecordingSink(platform::ByteOrder order = platform::kBigEndianOrder) : order_(order) {}
  platform::ByteOrder Order() const override { return order_; }
  SInt32 PutChunk(OSType id, const std::vector<UInt8>& data) override {
    written.push_back({IdText(id), data});
    return failAt-- == 0 ? -3 : 0;
  }
  SInt32 StartGroup(OSType type) override {
    written.push_back({"FORM " + IdText(type), {}});
    return 0;
  }
  SInt32 EndGroup() override {
    written.push_back({"END", {}});
    return 0;
  }
  // The data of the last chunk of that id.
  const std::vector<UInt8>& Last(const std::string& id) const {
    for (size_t i = written.size(); i-- > 0;)
      if (written[i].id == id) return written[i].data;
    static const std::vector<UInt8> none;
    return none;
  }

  std::vector<Written> written;
  int failAt = -1;  // the chunk (from 0) whose writing fails

 private:
  platform::ByteOrder order_;
};

}  // namespace forms::layout_test
