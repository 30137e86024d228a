// For tests of the chart module's utilities: a fixture with globals of its
// own (the display fields as start-up sets them) and an area record, the
// memory hooks reset around each case, and a length-prefixed text helper.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartDevices.h"
#include "chart/base/ChartGlobals.h"
#include "platform/Memory.h"

namespace chart::test {

// A Str255 from a text (cut at 255).
struct PText {
  explicit PText(const std::string& s) {
    const size_t n = std::min<size_t>(s.size(), 255);
    b[0] = UInt8(n);
    std::copy(s.begin(), s.begin() + std::ptrdiff_t(n), b + 1);
  }
  operator ConstStr255Param() const { return b; }
  operator StringPtr() { return b; }
  Str255 b;
};

inline std::string FromP(ConstStr255Param p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

class ChartUtilitiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::sim::ResetMemoryHooks();
    globals_ = std::make_unique<ChartGlobals>();
    ChartInitDisplayGlobals(globals_.get());
    gChartGlobals = globals_.get();
    area_ = std::make_unique<ChartArea>();
    ChartInitCoordinates(area_.get());
    liveHandles_ = platform::sim::LiveHandleCount();
  }
  void TearDown() override {
    gChartGlobals = nullptr;
    platform::sim::ResetMemoryHooks();
  }
  ChartArea* area() { return area_.get(); }
  std::unique_ptr<ChartGlobals> globals_;
  std::unique_ptr<ChartArea> area_;
  SInt32 liveHandles_ = 0;  // what others keep; a case frees what it made
};

}  // namespace chart::test
