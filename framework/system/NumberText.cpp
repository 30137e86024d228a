/*
 * Converts numbers and booleans to Pascal strings and back. The number routines need no settings,
 * while the boolean ones take their words from the main string list, so a text reads back as true
 * only under a list holding the same word.
 */
#include "framework/system/NumberText.h"

#include <cstdio>
#include <cstring>

#include "framework/system/PStrings.h"
#include "framework/system/SortOrder.h"
#include "framework/system/StringLists.h"
#include "framework/system/TextSettings.h"
#include "platform/TextUtils.h"

void NumToPString(SInt32 value, StringPtr dest) { NumToString(value, dest); }
void PStringFromNum(StringPtr dest, SInt32 value) { NumToString(value, dest); }

void LongToHexText(UInt32 value, StringPtr dest, bool pad) {
  char text[16];
  int n;
  if (!pad)
    n = std::snprintf(text, sizeof text, "%X", unsigned(value));
  else if (value <= 0xFFFF)
    n = std::snprintf(text, sizeof text, "0x%04X", unsigned(value));
  else
    n = std::snprintf(text, sizeof text, "0x%08X", unsigned(value));
  // The count leaves out the terminating zero; the longest form, "0x" and 8 digits, is 10
  // characters and fits the buffer.
  dest[0] = UInt8(n);
  std::memcpy(dest + 1, text, size_t(n));
}

UInt32 HexTextToLong(ConstStr255Param text) {
  UInt32 value = 0;
  for (int i = 1; i <= text[0]; ++i) {
    const UInt8 c = text[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit >= 0) value = value * 16 + UInt32(digit);
  }
  return value;
}

void BooleanToText(bool value, StringPtr dest) {
  GetIndStringText(dest, TextSettings().mainStringListID, value ? kTrueTextItem : kFalseTextItem);
}

void TextToBoolean(ConstStr255Param text, SInt16* flag) {
  Str255 copy, word;
  // The size includes the length byte, so 81 keeps 80 characters.
  CopyPString(text, copy, 81);
  GetIndStringText(word, TextSettings().mainStringListID, kTrueTextItem);
  *flag = ComparePStrings(copy, word) == 0 ? 1 : 0;
}
