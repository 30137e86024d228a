// For tests that draw a chart document's objects: globals of the fixture's
// own (colour drawing, a 32-bit screen), an area whose pixel (0, 0) is the
// document point (0, 64 points) with y growing upward, the test font, a
// small world to draw into, and everything put back after each case.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "platform/Memory.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"

namespace chart::test {

// Document units in a point.
constexpr SInt32 kDocPoint = 1024;

// A document rectangle in points (top is the larger y).
inline ChartDocRect DocBox(SInt32 top, SInt32 left, SInt32 bottom, SInt32 right) {
  return ChartDocRect{top * kDocPoint, left * kDocPoint, bottom * kDocPoint, right * kDocPoint};
}

// Selects the document's objects at the indexes, as a click and shift
// clicks would: their selected bits and the selection group over them (none
// for no index).
inline void SelectObjectsAt(ChartArea* area, const std::vector<SInt16>& indexes) {
  DisposeGroupShell(area, &area->selection);
  SetObjectsSelected(area, false, area->objects);
  if (indexes.empty()) return;
  Handle members = nullptr;
  ASSERT_EQ(NewObjectArray(area, 0, &members), noErr);
  for (SInt16 i : indexes) {
    Handle object = ObjectArrayAt(area->objects, i);
    SetObjectSelected(area, true, object);
    ASSERT_EQ(AppendObjectToArray(area, object, members), noErr);
  }
  ASSERT_EQ(NewChartObject(area, kChartGroupObject, &area->selection), noErr);
  SetObjectData(area->selection, members);
  RefitDerivedBounds(area, area->selection);
}

class ChartDocumentDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::sim::ResetMemoryHooks();
    platform::sim::RegisterTestFont();
    globals_ = std::make_unique<ChartGlobals>();
    globals_->colorQD = 1;
    globals_->displayDepth = 32;
    gChartGlobals = globals_.get();
    area_ = std::make_unique<ChartArea>();
    ChartInitCoordinates(area_.get());
    ChartSetOrigin(area_.get(), 0, 0);
    ChartSetDocOrigin(area_.get(), 0, 64 * kDocPoint);
    // Text records are made for the current port.
    World(32);
  }
  void TearDown() override {
    if (world_) DisposeGWorld(world_);
    world_ = nullptr;
    gChartGlobals = nullptr;
    platform::sim::ResetMemoryHooks();
    platform::sim::ResetPorts();
    platform::sim::ResetFonts();
  }
  ChartArea* area() { return area_.get(); }
  // A white world of the depth, current from here on.
  GWorldPtr World(SInt16 depth, SInt16 width = 96, SInt16 height = 64) {
    if (world_) DisposeGWorld(world_);
    const Rect bounds{0, 0, height, width};
    EXPECT_EQ(NewGWorld(&world_, depth, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world_, nullptr);
    EraseRect(&bounds);
    return world_;
  }

  std::unique_ptr<ChartGlobals> globals_;
  std::unique_ptr<ChartArea> area_;
  GWorldPtr world_ = nullptr;
};

}  // namespace chart::test
