// Pictures kept in picture fields and the area's automatic save into its
// record's field.
//
// The save writes one field of the record the area is bound to, through
// the host's field selector in the calling process, so the host applies
// that process's access rights and keeps the record as it was when the
// write fails. The picture is built completely (objects, appendix,
// trailer) before the one host call that writes it: nothing half-made ever
// reaches the field.
//
// Until the recovery dialog of the picture-field save exists, a failed
// save is logged and ends as a cancelled one does: the area's flag stays
// set and the next change tries again. The chart document appendix comes
// with the document writer; until then the data way stores the (empty)
// picture with its trailer only.
#include "chart/area/ChartPictureField.h"

#include <cstring>

#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/base/ChartValue.h"
#include "chart/editor/ChartAreaSettings.h"
#include "chart/editor/ChartObjectsPicture.h"
#include "chart/editor/ChartPalette.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/draw/Pictures.h"

namespace {

constexpr Size kPictureFieldTrailerAfter = 16;

}  // namespace

UInt8 ChartSaveWays(ChartArea* area) {
  switch (AreaSetting8(area, chartset::kSaveMode)) {
    case 1: return kChartSavePictureWay;
    case 2: return kChartSaveDataWay;
    default: return kChartSavePictureWay | kChartSaveDataWay;
  }
}

OSErr ChartNewEmptyPicture(ChartArea*, PicHandle* picture) {
  const Rect frame{0, 0, 0, 0};
  PicHandle made = OpenPicture(&frame);
  if (made != nullptr) ClosePicture();
  *picture = made;
  if (made == nullptr) return kChartNoPicture;
  return noErr;
}

void ChartGetFieldPictureTrailer(ChartArea*, SInt16 table, SInt16 field,
                                 UInt8 trailer[kChartPictureTrailerSize]) {
  std::memset(trailer, 0, kChartPictureTrailerSize);
  Handle stored = nullptr;
  if (ChartHostGetFieldHandle(table, field, &stored) != 0 || stored == nullptr) return;
  const Size size = GetHandleSize(stored);
  if (size > kPictureFieldTrailerAfter && *stored != nullptr)
    std::memcpy(trailer, *stored + size - kChartPictureTrailerSize, kChartPictureTrailerSize);
  // The handle is the record's own: it stays the host's.
}

OSErr ChartAppendPictureTrailer(const UInt8 trailer[kChartPictureTrailerSize], Handle picture) {
  if (picture == nullptr) return nilHandleErr;
  const Size size = GetHandleSize(picture);
  const SInt8 state = HGetState(picture);
  HUnlock(picture);
  SetHandleSize(picture, size + kChartPictureTrailerSize);
  const OSErr err = MemError();
  HSetState(picture, state);
  if (err != noErr) return err;
  std::memcpy(*picture + size, trailer, kChartPictureTrailerSize);
  return noErr;
}

void ChartAutoSavePicture(ChartArea* area) {
  if (area->table <= 0 || area->field <= 0) return;
  UInt8 trailer[kChartPictureTrailerSize];
  ChartGetFieldPictureTrailer(area, area->table, area->field, trailer);
  const UInt8 ways = ChartSaveWays(area);
  BeginBusy(area);
  PicHandle picture = nullptr;
  OSErr err = (ways & kChartSavePictureWay) != 0
                  ? RecordObjectsPicture(area, area->objects, &picture, true)
                  : ChartNewEmptyPicture(area, &picture);
  EndBusy();
  if (err == noErr) err = ChartAppendPictureTrailer(trailer, reinterpret_cast<Handle>(picture));
  if (err == noErr) {
    (void)ChartHostPrepareCall();
    err = ChartHostSetFieldValue(area->table, area->field, reinterpret_cast<Handle>(picture));
    // Written: the field holds its own copy and the handle is gone.
    if (err == noErr) picture = nullptr;
  }
  if (picture != nullptr) KillPicture(picture);
  if (err != noErr) {
    platform::Logf(platform::LogLevel::kWarning,
                   "the chart area's picture could not be saved into field %d of table %d (%d); "
                   "it is tried again after the next change",
                   area->field, area->table, err);
    area->modified = 1;
    return;
  }
  area->modified = 0;
}
