// For tests of the chart engine: the type table emptied around each case,
// the memory hooks reset, a recording test type that answers the messages
// it is told to, and builders of small value and series tables.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "chart/base/ChartGlobals.h"
#include "chart/engine/core/ChartBlockSlots.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/Memory.h"

namespace chart::test {

// One message as the recording type received it.
struct SentMessage {
  SInt32 message;
  ChartMessageArg argument;
  UInt8 typeByte;  // the record's type byte when it arrived
};

// The test type: records every message; answers `answers[message]` (0 when
// absent), writes `results[message]` through the result pointer, and runs
// `actions[message]` first when set.
struct RecordingType {
  std::vector<SentMessage> sent;
  std::map<SInt32, OSErr> answers;
  std::map<SInt32, ChartMessageResult> results;
  std::map<SInt32, std::function<void(ChartMessageArg, ChartRecordHandle)>> actions;

  static RecordingType*& Current() {
    static RecordingType* current = nullptr;
    return current;
  }
  static OSErr Handler(ChartArea*, SInt32 message, ChartMessageArg argument,
                       ChartMessageResult* result, ChartRecordHandle chart) {
    RecordingType* self = Current();
    self->sent.push_back({message, argument, GetChartType(chart)});
    if (auto a = self->actions.find(message); a != self->actions.end()) a->second(argument, chart);
    if (auto r = self->results.find(message); r != self->results.end() && result)
      *result = r->second;
    auto it = self->answers.find(message);
    return it == self->answers.end() ? OSErr(noErr) : it->second;
  }
  std::vector<SInt32> Messages() const {
    std::vector<SInt32> m;
    for (const SentMessage& s : sent) m.push_back(s.message);
    return m;
  }
};

class ChartEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::sim::ResetMemoryHooks();
    InitChartEngine();
    RecordingType::Current() = &type_;
    baselineBytes_ = platform::sim::LiveBlockBytes();
    baselineSlots_ = ChartSlotBlockCount();
  }
  void TearDown() override {
    platform::sim::ResetMemoryHooks();
    InitChartEngine();
    RecordingType::Current() = nullptr;
  }
  // Nothing this case made is left: no block, no side entry.
  void ExpectNothingLeft() {
    EXPECT_EQ(platform::sim::LiveBlockBytes(), baselineBytes_);
    EXPECT_EQ(ChartSlotBlockCount(), baselineSlots_);
  }
  void InstallRecordingType(UInt8 type) { InstallChartType(type, &RecordingType::Handler); }

  static ChartValueTableHandle IntegerTable(std::initializer_list<SInt16> values) {
    ChartValueTableHandle t = nullptr;
    EXPECT_EQ(NewChartValueTable(nullptr, 0, kChartValueTypeInteger, SInt32(values.size()), &t),
              noErr);
    SInt32 i = 1;
    for (SInt16 v : values) {
      ChartTableValue value;
      value.integer = v;
      SetChartValue(nullptr, i++, value, t);
    }
    return t;
  }
  static ChartValueTableHandle AlphaTable(std::initializer_list<std::string> values,
                                          SInt16 length = 20) {
    ChartValueTableHandle t = nullptr;
    EXPECT_EQ(NewChartValueTable(nullptr, length, kChartValueTypeAlpha, SInt32(values.size()), &t),
              noErr);
    SInt32 i = 1;
    for (const std::string& v : values) {
      ChartTableValue value;
      value.alpha[0] = UInt8(v.size());
      std::copy(v.begin(), v.end(), value.alpha + 1);
      SetChartValue(nullptr, i++, value, t);
    }
    return t;
  }
  static ChartLabelTableHandle SeriesOf(std::initializer_list<ChartValueTableHandle> values) {
    ChartLabelTableHandle t = nullptr;
    EXPECT_EQ(NewChartLabelTable(nullptr, SInt16(values.size()), &t), noErr);
    SInt16 i = 1;
    for (ChartValueTableHandle v : values) {
      ChartSeriesEntry e;
      e.values = v;
      SetSeriesEntry(t, i++, e);
    }
    return t;
  }

  RecordingType type_;
  SInt64 baselineBytes_ = 0;
  Size baselineSlots_ = 0;
};

}  // namespace chart::test
