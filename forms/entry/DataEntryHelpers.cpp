/*
 * Builds the bytes a picture field stores from the clipboard's picture, and answers two small
 * questions for entry: a value's date format and a plug-in area's next event. A paste enters at
 * ReadPastedFieldPicture, which settles the compression settings and hands them to
 * ReadClipboardPicture. That one fetches the data, has it recompressed in place and appends the
 * trailer last, since the trailer isn't part of the picture data and the size changes before it.
 * Settings travel as the stored big-endian bytes and are unpacked just for the compressor.
 */
#include "forms/entry/DataEntryHelpers.h"

#include <cstring>

#include "forms/entry/EntryFilters.h"
#include "forms/runtime/FormValueText.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/QuickTimePictures.h"
#include "framework/system/ScrapFunctions.h"
#include "framework/system/VImageData.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/draw/ImageCompression.h"

namespace forms {

namespace {

constexpr Size kCodecTypeAt = 4, kCodecAt = 8, kQualityAt = 12, kDepthAt = 20;
// The largest picture a field takes, its trailer included.
constexpr Size kMaxFieldPictureSize = 32767;
// What the standard dialog offers first: JPEG at normal quality.
constexpr OSType kJpegCodec = 'jpeg';
constexpr SInt32 kNormalQuality = 512;

SCSpatialSettings SpatialOf(const PictureCompressionSettings& settings) {
  SCSpatialSettings s{};
  s.codecType = CompressionCodecType(settings);
  s.codec = CompressionCodec(settings);
  s.depth = CompressionDepth(settings);
  s.spatialQuality = CodecQ(CompressionQuality(settings));
  return s;
}

// Replaces *picture's bytes by the recompressed picture; the picture as
// read stays when the recompression fails.
void Recompress(const PictureCompressionSettings& settings, Handle picture) {
  // Works in the caller's handle, so the caller needn't learn of a new one. Each early return
  // comes before the copy, which is how a failure leaves the bytes as read.
  const SCSpatialSettings spatial = SpatialOf(settings);
  VPictData source(picture, false);
  VPictData compressed;
  // The low-memory alert would stop the paste halfway: the recompression
  // runs quiet and a failure keeps what was read.
  const UInt8 alert = LowMemoryAlertFlag;
  LowMemoryAlertFlag = 0;
  const OSErr err = QTCompressPicture(&source, &compressed, &spatial);
  LowMemoryAlertFlag = alert;
  Handle made = compressed.GetHandle();
  if (err != noErr || made == nullptr) return;
  const Size size = GetHandleSize(made);
  SetHandleSize(picture, size);
  if (MemError() != noErr) return;
  // Both handles are dereferenced after the resize, because SetHandleSize may move the block.
  // `compressed` must still be in scope here, as `made` comes from it.
  std::memcpy(*picture, *made, size_t(size));
}

}  // namespace

OSType CompressionCodecType(const PictureCompressionSettings& settings) {
  return platform::ReadBE32(settings.bytes + kCodecTypeAt);
}
UInt32 CompressionCodec(const PictureCompressionSettings& settings) {
  return platform::ReadBE32(settings.bytes + kCodecAt);
}
SInt32 CompressionQuality(const PictureCompressionSettings& settings) {
  return SInt32(platform::ReadBE32(settings.bytes + kQualityAt));
}
SInt16 CompressionDepth(const PictureCompressionSettings& settings) {
  return SInt16(platform::ReadBE16(settings.bytes + kDepthAt));
}

Size PictureDataSize(Handle picture) {
  if (picture == nullptr || *picture == nullptr) return 0;
  const Size size = GetHandleSize(picture);
  // A handle of 106 bytes holds a picture of 100; one of exactly 6 holds the trailer alone and
  // also gives 0.
  return size < kPictureTrailerSize ? 0 : size - kPictureTrailerSize;
}

OSErr ChooseJpegSettings(PictureCompressionSettings* settings) {
  if (settings == nullptr || GetQuickTimeVersion() <= 0) return kNoCompressionChosen;
  SCSpatialSettings asked{};
  asked.codecType = kJpegCodec;
  asked.codec = 0;
  asked.depth = 0;
  asked.spatialQuality = CodecQ(kNormalQuality);
  if (!RequestImageCompressionSettings(&asked)) return kNoCompressionChosen;
  // Nothing is written before the dialog has been accepted, so a cancel leaves the caller's
  // settings whole. Clearing first makes the bytes between the four values 0.
  std::memset(settings->bytes, 0, sizeof settings->bytes);
  platform::WriteBE32(settings->bytes + kCodecTypeAt, asked.codecType);
  platform::WriteBE32(settings->bytes + kCodecAt, asked.codec);
  platform::WriteBE32(settings->bytes + kQualityAt, UInt32(asked.spatialQuality));
  platform::WriteBE16(settings->bytes + kDepthAt, UInt16(asked.depth));
  return noErr;
}

SInt32 ReadClipboardPicture(bool compress, const PictureCompressionSettings* settings,
                            Handle* picture) {
  if (picture == nullptr) return 0;
  if (*picture == nullptr) *picture = NewHandle(0);
  if (*picture == nullptr) return 0;
  const SInt32 read = GetScrapData(*picture, 'PICT');
  if (read <= 0) {
    // An empty clipboard disposes even a handle the caller passed in, so the caller must go on
    // with *picture and not with a copy of the old handle.
    DisposeHandle(*picture);
    *picture = nullptr;
    return 0;
  }
  if (compress && settings != nullptr && GetQuickTimeVersion() > 0) Recompress(*settings, *picture);
  // The size is asked again instead of using `read`, since recompression may have changed it.
  const Size size = GetHandleSize(*picture);
  SetHandleSize(*picture, size + kPictureTrailerSize);
  // This -1 comes before the trailer is written, unlike the one for size below, where the picture
  // is complete: 32,761 bytes of data still pass with their 6, and 32,762 don't.
  if (MemError() != noErr) return -1;
  // The trailer: a 32-bit 0 and a 16-bit 1.
  UInt8* trailer = reinterpret_cast<UInt8*>(**picture) + size;
  platform::WriteBE32(trailer, 0);
  platform::WriteBE16(trailer + 4, 1);
  const Size total = size + kPictureTrailerSize;
  return total > kMaxFieldPictureSize ? -1 : SInt32(total);
}

SInt32 ReadPastedFieldPicture(bool optionKey, const PictureCompressionSettings* stored,
                              Handle* picture, OSErr* choice) {
  if (choice != nullptr) *choice = noErr;
  if (!optionKey) return ReadClipboardPicture(stored != nullptr, stored, picture);
  PictureCompressionSettings chosen;
  const OSErr err = ChooseJpegSettings(&chosen);
  if (choice != nullptr) *choice = err;
  // After a cancel `chosen` is still all zero, but compress is then false and the settings are not
  // looked at.
  return ReadClipboardPicture(err == noErr, &chosen, picture);
}

SInt16 GetDateFormatForFilter(Handle filter, ConstStr255Param format) {
  constexpr SInt16 kEightDigits = 7, kPlain = 4;
  const bool hasFilter = filter != nullptr && GetEntryFilterSegmentCount(filter) > 0;
  // A filter with segments decides alone and the display format isn't consulted: with a mask of
  // six positions the answer is 4 even if the format's code is 7.
  if (hasFilter) return GetEntryMaskLength(filter) == 8 ? kEightDigits : kPlain;
  const SInt16 code = DisplayFormatCode(format);
  return code == 7 || code == 15 ? kEightDigits : kPlain;
}

// One value for the whole run-time state, not one per area: a second call before the notification
// replaces the first.
void SetAreaNotificationEvent(UInt8 code) { FormsRuntime().areaNotificationEvent = code; }
UInt8 GetAreaNotificationEvent() { return FormsRuntime().areaNotificationEvent; }

}  // namespace forms
