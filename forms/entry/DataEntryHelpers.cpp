#include "forms/entry/DataEntryHelpers.h"

namespace forms {

OSType CompressionCodecType(const PictureCompressionSettings& settings) { return (void)settings, 0; }
UInt32 CompressionCodec(const PictureCompressionSettings& settings) { return (void)settings, 0; }
SInt32 CompressionQuality(const PictureCompressionSettings& settings) { return (void)settings, 0; }
SInt16 CompressionDepth(const PictureCompressionSettings& settings) { return (void)settings, 0; }
Size PictureDataSize(Handle picture) { return (void)picture, 0; }

OSErr ChooseJpegSettings(PictureCompressionSettings* settings) {
  (void)settings;
  return kNoCompressionChosen;
}

SInt32 ReadClipboardPicture(bool compress, const PictureCompressionSettings* settings,
                            Handle* picture) {
  (void)compress, (void)settings, (void)picture;
  return 0;
}

SInt16 MeasureTextLines(const UInt8* text, SInt32 length, const Rect& rect, SInt16 font,
                        SInt16 size, Style face, SInt16 scrollAmount, SInt16* firstVisibleLine,
                        SInt16* excessLines) {
  (void)text, (void)length, (void)rect, (void)font, (void)size, (void)face, (void)scrollAmount;
  (void)firstVisibleLine, (void)excessLines;
  return 0;
}

SInt16 GetDateFormatForFilter(Handle filter, ConstStr255Param format) {
  (void)filter, (void)format;
  return 4;
}

void SetAreaNotificationEvent(UInt8 code) { (void)code; }
UInt8 GetAreaNotificationEvent() { return kDefaultAreaNotificationEvent; }

}  // namespace forms
