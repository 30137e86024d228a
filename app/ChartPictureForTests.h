// A chart recorded into a picture as the server's chart tests record it:
// DrawChart draws with its picture flag into a picture opened over the
// chart's total rectangle (moved to the origin) in an offscreen world, and
// the picture is exported as PNG.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "chart/base/ChartGlobals.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/Memory.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"

namespace apptest {

struct ChartPictureRecording {
  Rect frame = {0, 0, 0, 0};  // the picture's frame, at the origin
  bool world = false;         // the offscreen world was made
  bool picture = false;       // a picture was recorded
  OSErr drawn = noErr;
  UInt8 flagKept = 0;  // the area's picture flag after DrawChart
  OSErr exported = noErr;
  std::vector<UInt8> png;
};

inline ChartPictureRecording RecordChartPicture(ChartArea* area, ChartRecordHandle chart) {
  ChartPictureRecording r;
  const Rect total = GetChartTotalRect(chart);
  r.frame = Rect{0, 0, SInt16(total.bottom - total.top), SInt16(total.right - total.left)};
  GWorldPtr world = nullptr;
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  if (NewGWorld(&world, 32, &r.frame, nullptr, nullptr, 0) != noErr) return r;
  r.world = true;
  SetGWorld(world, nullptr);
  PicHandle picture = OpenPicture(&r.frame);
  r.drawn = DrawChart(area, 1, SInt16(-total.left), SInt16(-total.top), chart);
  ClosePicture();
  SetGWorld(port, device);
  DisposeGWorld(world);
  r.flagKept = area->recordingPicture;
  if (picture == nullptr) return r;
  r.picture = true;
  Handle h = reinterpret_cast<Handle>(picture);
  r.exported = platform::draw::ExportPictureBytes(reinterpret_cast<const UInt8*>(*h),
                                                  GetHandleSize(h), 'PNGf', 0, &r.png);
  KillPicture(picture);
  return r;
}

inline void WriteChartPicturePng(const std::string& path, const std::vector<UInt8>& png) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

}  // namespace apptest
