/*
 * Turns an error code into a length-prefixed text. GetErrorCodeText takes the magnitude and tries
 * the ranges that have lists of their own first, then asks ErrorCodeTextItem for an item of the
 * general list, and at last falls back to a prefix and the number. ErrorCodeTextItem computes
 * items for runs of consecutive codes and searches kCodeItems for the rest.
 */
#include "shell/ErrorCodeText.h"

#include <cstdio>
#include <cstring>

#include "framework/system/PStrings.h"
#include "platform/Resources.h"

namespace shell {
namespace {

struct CodeItem {
  SInt32 magnitude;
  SInt16 item;
};

// Codes with their own item of STR# 90.
constexpr CodeItem kCodeItems[] = {
    {17, 21},    {27, 22},    {33, 2},     {34, 3},     {35, 49},     {36, 4},      {37, 5},
    {38, 50},    {39, 6},     {40, 7},     {42, 8},     {43, 9},      {44, 10},     {46, 10},
    {45, 11},    {47, 12},    {49, 12},    {48, 13},    {51, 51},     {54, 52},     {108, 23},
    {120, 53},   {124, 54},   {128, 24},   {200, 47},   {201, 48},    {4100, 25},   {4101, 26},
    {8150, 27},  {8151, 28},  {9924, 114}, {9938, 59},  {9948, 58},   {9949, 57},   {9950, 56},
    {9955, 55},  {9956, 46},  {9958, 45},  {9976, 44},  {9977, 43},   {9983, 42},   {9984, 41},
    {9985, 40},  {9987, 39},  {9989, 33},  {9990, 32},  {9991, 31},   {9992, 30},   {9993, 29},
    {9994, 19},  {9995, 18},  {9996, 17},  {9997, 16},  {9998, 14},   {9999, 15},   {10500, 34},
    {10501, 35}, {10502, 36}, {10503, 37}, {10504, 38}, {10505, 111}, {10506, 112}, {10507, 113},
};

constexpr SInt16 kCodeTextList = 90;

void SetPString(StringPtr out, const char* text) {
  // The length has to fit the one length byte, so longer text is cut at 255 characters; out needs
  // room for n + 1 bytes.
  const size_t n = std::min<size_t>(std::strlen(text), 255);
  out[0] = UInt8(n);
  std::memcpy(out + 1, text, n);
}

// Replaces the first "%i" or "%S" (searched up to the character before the
// last) by the decimal number.
void FillNumberPlaceholder(StringPtr text, SInt32 number) {
  // Stopping before the last character keeps text[i + 1] inside the string.
  for (int i = 1; i < text[0]; ++i) {
    if (text[i] == '%' && (text[i + 1] == 'i' || text[i + 1] == 'S')) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%d", int(number));
      Str255 result;
      result[0] = 0;
      CopyPStringRange(result, text + 1, 0, SInt16(i - 1));
      unsigned char num[17];
      SetPString(num, digits);
      InsertPString(num, result, SInt16(result[0] + 1));
      Str255 tail;
      // The index i counts from 1 but the range offsets count from 0, so i + 1 is the first
      // character behind the placeholder. In "Item %i." i is 6: the head is 5 characters, and the
      // tail is 1 character from offset 7.
      CopyPStringRange(tail, text + 1, i + 1, SInt16(text[0] - i - 1));
      InsertPString(tail, result, SInt16(result[0] + 1));
      CopyPString(result, text, 256);
      return;
    }
  }
}

}  // namespace

SInt16 ErrorCodeTextItem(SInt32 m) {
  // For example 9910 gives item 94, 9915 gives 101, 9922 gives 109 and 9925 gives 83. Code 9924
  // falls between the runs and is found in the table.
  if (m >= 9910 && m <= 9914) return SInt16(m - 9816);
  if (m >= 9915 && m <= 9921) return SInt16(m - 9814);
  if (m == 9922 || m == 9923) return SInt16(m - 9813);
  if (m >= 9925 && m <= 9935) return SInt16(m - 9842);
  for (const CodeItem& c : kCodeItems)
    if (c.magnitude == m) return c.item;
  return 0;
}

void GetErrorCodeText(SInt32 code, StringPtr out) {
  const SInt32 m = code < 0 ? -SInt64(code) : code;
  out[0] = 0;
  if ((m >= 9750 && m <= 9758) || m == 9760) {
    // Codes 9750 to 9758 give items 1 to 9, and 9760 gives item 12.
    GetIndString(out, 196, SInt16(m - 9749 + (m == 9760 ? 1 : 0)));
    return;
  }
  if (m == 9759) return GetIndString(out, 600, 10);
  if (m == 9850) return GetIndString(out, 14903, 2);
  if (m >= 9851 && m <= 9869) {
    GetIndString(out, 14903, 3);
    // The text is shared by 19 codes; the number put into it runs from 1 for 9851 to 19 for 9869.
    FillNumberPlaceholder(out, m - 9850);
    return;
  }
  if (const SInt16 item = ErrorCodeTextItem(m)) return GetIndString(out, kCodeTextList, item);

  Str255 prefix;
  GetIndString(prefix, kCodeTextList, 1);
  char digits[16];
  // The number comes from code, not from its magnitude, so a negative code keeps its minus sign
  // here.
  std::snprintf(digits, sizeof digits, "%d", int(code));
  unsigned char number[17];
  SetPString(number, digits);
  JoinPStrings(out, prefix, number);
}

}  // namespace shell
