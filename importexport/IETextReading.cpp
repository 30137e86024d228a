// The text-reading operations of IE shared by the text, DIF and SYLK readers.
#include "importexport/IE.h"

SInt16 IE::BeginRead() { return 0; }

bool IE::ReadToken(UInt8*, SInt32* outLength, SInt16* outEnding, SInt32, const UInt8*,
                   const UInt8*) {
  *outLength = 0;
  *outEnding = kIEEndedOnMax;
  return false;
}

bool IE::ReadFixedToken(UInt8* buffer, SInt32* outLength, SInt16* outEnding, SInt32 max,
                        const UInt8* delimiterA, const UInt8* delimiterB) {
  return ReadToken(buffer, outLength, outEnding, max, delimiterA, delimiterB);
}

bool IE::MeasureToken(SInt32* outStart, SInt32* outLength, SInt16* outEnding, SInt32, const UInt8*,
                      const UInt8*) {
  *outStart = 0;
  *outLength = 0;
  *outEnding = kIEEndedOnMax;
  return false;
}

bool IE::ReadLongValue(UInt8*, SInt32) { return false; }

bool IE::ReadLine(UInt8*, SInt32* outLength, SInt32) {
  *outLength = 0;
  return false;
}

bool IE::SkipLine(SInt32* outLength, SInt32) {
  *outLength = 0;
  return false;
}

bool IE::DetectLineEnds() { return false; }

UInt8 IE::GuessValueType(ConstStr255Param) { return 0; }
