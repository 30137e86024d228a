#include "language/core/DisplayFormats.h"

#include "framework/system/PStrings.h"
#include "framework/system/RealFunctions.h"
#include "framework/system/TextSettings.h"
#include "shell/ApplicationGlobals.h"

namespace {

bool IsNumberText(ConstStr255Param text) {
  SInt16 index = 1;
  UInt8 valid = 0;
  ScanDecimalText(text, &index, &valid);
  return valid != 0;
}

// Keeps digits, '-', 'E', 'e' and the separator, which becomes '.'.
void KeepNumberCharacters(ConstStr255Param text, UInt8 separator, StringPtr out) {
  UInt8 n = 0;
  for (int i = 1; i <= text[0]; ++i) {
    const UInt8 c = text[i];
    if ((c >= '0' && c <= '9') || c == '-' || c == 'E' || c == 'e') {
      out[++n] = c;
    } else if (c == separator) {
      out[++n] = '.';
    }
  }
  out[0] = n;
}

void SetZero(StringPtr text) {
  text[0] = 1;
  text[1] = '0';
}

}  // namespace

double TextToReal(ConstStr255Param text, double* result, bool useDot) {
  const UInt8 separator = useDot ? UInt8('.') : UInt8(shell::AppGlobals().systemDecimalSeparator);
  Str255 cut;
  CopyPString(text, cut, 81);
  Str255 number;
  if (TextSettings().doubleByteScriptActive != 0 && IsNumberText(cut)) {
    CopyPString(cut, number, 256);
  } else {
    KeepNumberCharacters(cut, separator, number);
    if (number[0] == 1 && number[1] == '.') number[0] = 0;
    if (TextSettings().doubleByteScriptActive == 0) {
      // Characters that cannot begin a number go from the front, so "--5"
      // reads as "-5".
      while (number[0] > 0 && !IsNumberText(number)) DeletePStringChars(number, 1, 1);
    }
    if (number[0] == 0) SetZero(number);
  }
  *result = DecimalTextToDouble(number);
  return *result;
}
