// For tests of the 3D frame: a 3D type (199) with no data of its own, three
// faces per series (front, top and side by the 3D column's face codes), and
// a geometry that answers a fixed point of its data, so that the frame's
// messages, elements and descriptions can be tested before and apart from
// the real types.
#pragma once

#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/types3d/Chart3DMessages.h"

namespace chart::test {

inline constexpr UInt8 kChart3DBoxTestType = 199;

// What the box type's geometry reports when probed: the point it covers
// (the 11 x 11 square around `at`), category 2 and series 3 of its data.
struct Chart3DBoxTestGeometry {
  static Point& At() {
    static Point at{-100, -100};
    return at;
  }
  static SInt16& MarkedEntry() {
    static SInt16 entry = 0;
    return entry;
  }
  static void Geometry(ChartArea*, SInt16 mode, Point where, SInt16* entry, Chart3DHitInfo* info,
                       ChartRecordHandle) {
    const Point at = At();
    const Rect face{SInt16(at.v - 5), SInt16(at.h - 5), SInt16(at.v + 6), SInt16(at.h + 6)};
    if (mode == kChart3DModeHandles) {
      MarkedEntry() = entry ? *entry : 0;
      return;
    }
    if (mode != kChart3DModeProbe) return;
    if (!PtInRect(where, &face)) {
      if (entry) *entry = 0;
      return;
    }
    if (entry) *entry = 3;
    if (info) *info = Chart3DHitInfo{2, 3, face};
  }
  static SInt32 Hit(ChartArea* area, Point where, ChartRecordHandle chart) {
    SInt16 entry = 0;
    Geometry(area, kChart3DModeProbe, where, &entry, nullptr, chart);
    return entry ? ChartElementId(kChartElementSeries, entry) : 0;
  }
  // 0 all three faces (setting), 1 front, 2 or 3 side, 4 top.
  static SInt16 Faces(SInt16 code, SInt16 series, SInt16 n, bool setting, SInt16 entries[3]) {
    switch (code) {
      case kChartFaceAll:
        if (!setting) break;
        entries[0] = series, entries[1] = SInt16(n + series), entries[2] = SInt16(2 * n + series);
        return 3;
      case kChartFaceFront: entries[0] = series; return 1;
      case kChartFaceSide2:
      case kChartFaceSide: entries[0] = SInt16(2 * n + series); return 1;
      case kChartFaceTop: entries[0] = SInt16(n + series); return 1;
      default: break;
    }
    return 0;
  }
};

inline const Chart3DTypeTable& Chart3DBoxTestTable() {
  static const SInt16 kCodes[3] = {kChartFaceFront, kChartFaceTop, kChartFaceSide};
  static const Size kSwapped[1] = {0};  // the tail is one 16-bit option
  static const Chart3DTypeTable table = [] {
    Chart3DTypeTable t;
    t.recordLength = kChartRecord3DBase + 2;
    t.facesPerSeries = 3;
    t.minCategories = 1;
    t.minSeries = 1;
    t.selectionFaceCodes = kCodes;
    t.swapped16 = kSwapped;
    t.swapped16Count = 1;
    t.commandMaskCleared = 0x02000000;
    t.describesPoints = true;
    t.hitSeries = &Chart3DBoxTestGeometry::Hit;
    t.geometry = &Chart3DBoxTestGeometry::Geometry;
    t.faceEntries = &Chart3DBoxTestGeometry::Faces;
    return t;
  }();
  return table;
}

inline OSErr Chart3DBoxTestHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                                   ChartMessageResult* result, ChartRecordHandle chart) {
  return Chart3DMessage(Chart3DBoxTestTable(), area, message, argument, result, chart);
}

inline void InstallChart3DBoxTestType() {
  Chart3DBoxTestGeometry::At() = Point{-100, -100};
  Chart3DBoxTestGeometry::MarkedEntry() = 0;
  InstallChartType(kChart3DBoxTestType, &Chart3DBoxTestHandler);
}

}  // namespace chart::test
