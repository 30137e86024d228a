// The 3D document block, over the class block's reader: the stored fields
// are laid back at their class-block offsets and ReadChartClassBlock turns
// them around and copies them, so the two forms of the 3D class part share
// one set of swapping rules.
#include "chart/engine/core/Chart3DDocumentBlock.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "chart/base/ChartHandles.h"
#include "chart/engine/core/ChartBlockBytes.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecordBlocks.h"

namespace cr = chartrec;

namespace {

// The fixed fields in the block's order: record offset and width.
struct Doc3DField {
  Size offset;
  Size width;
};
constexpr Doc3DField kDoc3DFixed[] = {
    {cr::kViewAngleH, 4},          {cr::kViewAngleV, 4},      {cr::kFaceStyleSeries, 2},
    {cr::kCategoriesOnTicks3D, 1}, {cr::kSeriesOnTicks3D, 1}, {cr::kWalls, 90},
    {cr::kProjection, 136},        {cr::kAxes3D, 90},         {cr::kGrids3D, 108},
};

Size Doc3DLabels(int i) { return cr::kAxisLabels3D + Size(i) * cr::kAxisTextBlockSize; }
Size Doc3DTitle(int i) { return cr::kAxisTitles3D + Size(i) * cr::kAxisTitleSize; }

// The record offsets of the nine text places, in the block's order.
std::vector<Size> Doc3DTextPlaces() {
  std::vector<Size> places;
  for (int i = 0; i < 3; ++i) places.push_back(Doc3DLabels(i) + cr::kTextBlockFormat);
  for (int i = 0; i < 3; ++i) {
    places.push_back(Doc3DTitle(i) + cr::kTextBlockFormat);
    places.push_back(Doc3DTitle(i) + cr::kTitleText);
  }
  return places;
}

}  // namespace

OSErr WriteChart3DDocumentBlock(ChartRecordHandle chart, Handle* out) {
  *out = nullptr;
  if (!chart || ChartIs2D(chart) || ChartRecordLength(chart) < kChartRecord3DBase) return paramErr;
  Handle image = nullptr;
  OSErr err = WriteChartClassBlock(chart, &image);
  if (err != noErr) return err;
  const auto* b = reinterpret_cast<const UInt8*>(*image);
  auto at = [b](Size recordOffset) { return b + (recordOffset - cr::kClassBlock); };
  std::vector<UInt8> bytes;
  for (const Doc3DField& f : kDoc3DFixed)
    bytes.insert(bytes.end(), at(f.offset), at(f.offset) + f.width);
  for (int i = 0; i < 3; ++i) {
    bytes.insert(bytes.end(), at(Doc3DLabels(i)), at(Doc3DLabels(i)) + cr::kAxisTextBlockSize);
    chartblock::AppendHandle(&bytes,
                             ChartGetHandleField(chart, Doc3DLabels(i) + cr::kTextBlockFormat));
  }
  for (int i = 0; i < 3; ++i) {
    bytes.insert(bytes.end(), at(Doc3DTitle(i)), at(Doc3DTitle(i)) + cr::kAxisTextBlockSize);
    chartblock::AppendHandle(&bytes,
                             ChartGetHandleField(chart, Doc3DTitle(i) + cr::kTextBlockFormat));
    chartblock::AppendHandle(&bytes, ChartGetHandleField(chart, Doc3DTitle(i) + cr::kTitleText));
  }
  DisposeHandle(image);
  return chartblock::ToHandle(bytes, out);
}

OSErr ReadChart3DDocumentBlock(ChartArea*, const void* bytes, Size length, bool swapped,
                               ChartRecordHandle chart, Size* used) {
  if (used) *used = 0;
  if (!chart || ChartIs2D(chart) || ChartRecordLength(chart) < kChartRecord3DBase) return paramErr;
  chartblock::Reader r{static_cast<const UInt8*>(bytes), bytes ? length : 0, swapped};
  // The class block as held now, the stored fields laid over it.
  const Size classSize = kChartRecord3DBase - cr::kClassBlock;
  std::vector<UInt8> image(reinterpret_cast<const UInt8*>(*AsHandle(chart)) + cr::kClassBlock,
                           reinterpret_cast<const UInt8*>(*AsHandle(chart)) + kChartRecord3DBase);
  auto into = [&](Size recordOffset) { return image.data() + (recordOffset - cr::kClassBlock); };
  for (const Doc3DField& f : kDoc3DFixed) {
    const UInt8* at = nullptr;
    if (!r.Take(f.width, &at)) return kChartErrBadBlock;
    std::memcpy(into(f.offset), at, size_t(f.width));
  }
  // The class reader turns every field around but the projection (which a
  // layout recomputes), so its words are turned here.
  if (swapped) {
    UInt8* p = into(cr::kProjection);
    for (Size k = 0; k < cr::kProjectionSize; k += 4) std::reverse(p + k, p + k + 4);
  }
  std::vector<Handle> texts;
  auto fail = [&](OSErr err) {
    for (Handle& h : texts) ChartDisposeHandle(&h);
    return err;
  };
  auto readText = [&]() {
    Handle h = nullptr;
    OSErr err = noErr;
    if (!r.ReadHandle(&h, &err)) return err != noErr ? err : OSErr(kChartErrBadBlock);
    texts.push_back(h);
    return OSErr(noErr);
  };
  for (int i = 0; i < 3; ++i) {
    const UInt8* at = nullptr;
    if (!r.Take(cr::kAxisTextBlockSize, &at)) return fail(kChartErrBadBlock);
    std::memcpy(into(Doc3DLabels(i)), at, size_t(cr::kAxisTextBlockSize));
    if (OSErr err = readText(); err != noErr) return fail(err);
  }
  for (int i = 0; i < 3; ++i) {
    const UInt8* at = nullptr;
    if (!r.Take(cr::kAxisTextBlockSize, &at)) return fail(kChartErrBadBlock);
    std::memcpy(into(Doc3DTitle(i)), at, size_t(cr::kAxisTextBlockSize));
    for (int t = 0; t < 2; ++t)
      if (OSErr err = readText(); err != noErr) return fail(err);
  }
  if (OSErr err = ReadChartClassBlock(image.data(), classSize, swapped, chart); err != noErr)
    return fail(err);
  const std::vector<Size> places = Doc3DTextPlaces();
  for (size_t i = 0; i < places.size(); ++i) {
    Handle old = ChartGetHandleField(chart, places[i]);
    ChartSetHandleField(chart, places[i], texts[i]);
    ChartDisposeHandle(&old);
  }
  if (used) *used = length - r.left;
  return noErr;
}
