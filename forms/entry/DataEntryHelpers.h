// Small routines the run-time form objects and the entry layers call while a
// record is entered: reading and recompressing a picture pasted from the
// clipboard, the date format an entry filter chooses, and the form event a
// plug-in area's next notification raises. (The line count of a text laid
// out for entry is forms/entry/ui/EntryTextLines.h.)
//
// A picture stored in a field ends with a 6-byte trailer after its 'PICT'
// data: a 32-bit 0 and a 16-bit 1. Pasting adds it; a handle shorter than
// the trailer holds no picture.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

namespace forms {

// ---- Picture compression.

// The 38 bytes kept for a picture field in the structure (big-endian): the
// codec type at 4, the codec component at 8 (0: any), the spatial quality
// at 12, the pixel depth (16-bit) at 20; every other byte 0.
inline constexpr Size kPictureCompressionSettingsSize = 38;
struct PictureCompressionSettings {
  UInt8 bytes[kPictureCompressionSettingsSize] = {0};
};
OSType CompressionCodecType(const PictureCompressionSettings& settings);
UInt32 CompressionCodec(const PictureCompressionSettings& settings);
SInt32 CompressionQuality(const PictureCompressionSettings& settings);
SInt16 CompressionDepth(const PictureCompressionSettings& settings);

// The trailer's size and a picture's size without it (0 for a null handle
// or one shorter than the trailer).
inline constexpr Size kPictureTrailerSize = 6;
Size PictureDataSize(Handle picture);

// Lets the user choose the settings in the standard compression dialog
// (offered: 'jpeg', any component, depth 0, normal quality): 0 with the 38
// bytes cleared and the four values stored; -9955 when the drawing layer has
// no compression or the choice is cancelled (the daemon always cancels), the
// settings then unchanged. The caller stores the picture uncompressed.
inline constexpr OSErr kNoCompressionChosen = -9955;
[[nodiscard]] OSErr ChooseJpegSettings(PictureCompressionSettings* settings);

// Reads the clipboard's 'PICT' into *picture (a handle the caller made, or
// null to have one made). No picture there: the handle is disposed, *picture
// becomes null and the answer is 0. With compress (and compression present)
// the picture is recompressed with the settings; a failed recompression
// keeps the picture as read. The trailer is appended; the answer is the new
// size, or -1 when that passes 32,767 bytes (the picture is kept).
SInt32 ReadClipboardPicture(bool compress, const PictureCompressionSettings* settings,
                            Handle* picture);

// The picture a paste into a picture field takes, read as ReadClipboardPicture
// reads it: with the Option key down the settings are chosen first
// (ChooseJpegSettings; its answer in *choice when given, 0 when nothing was
// asked) and a cancel, the daemon's always, leaves the picture
// uncompressed; without it the field's stored settings (null: none) compress
// it. The size as ReadClipboardPicture answers it.
SInt32 ReadPastedFieldPicture(bool optionKey, const PictureCompressionSettings* stored,
                              Handle* picture, OSErr* choice);

// ---- Dates through an entry filter.

// The date format of a value shown through the compiled filter
// (forms/entry/EntryFilters.h) and the display format (length-prefixed): 7
// for a filter of exactly eight input positions; without a filter (null, or
// one of no segment) 7
// when the format's code (its first character when that is a control
// character, else its length) is 7 or 15; 4 otherwise.
SInt16 GetDateFormatForFilter(Handle filter, ConstStr255Param format);

// ---- Plug-in areas.

// The form event the next notification of a plug-in area raises (the forms'
// run-time state): 19 until set, and put back to 19 by the area code after
// each use.
void SetAreaNotificationEvent(UInt8 code);
UInt8 GetAreaNotificationEvent();

}  // namespace forms
