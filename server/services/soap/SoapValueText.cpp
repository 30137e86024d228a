/*
 * Turns language values into the text SOAP messages carry and reads such text back, choosing the
 * rule by the value's type. ValueToSoapText hands out a new handle, while SoapTextToValue fills a
 * value whose type the caller has set beforehand. Numbers, dates, times and booleans are read from
 * a short length-prefixed copy; fixed strings, BLOBs and texts take their bytes from the handle
 * itself. Written times share one remembered GMT offset, which stays until ResetSoapGmtOffset
 * drops it.
 */
#include "server/services/soap/SoapValueText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "framework/system/DateTimeText.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/PStrings.h"
#include "language/core/DisplayFormats.h"
#include "language/core/LangValue.h"
#include "platform/Memory.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/HttpHelpers.h"

namespace server {

namespace {

// The longest text a received value becomes.
constexpr SInt32 kSoapTextLimit = 32767;

// Read once, on the first time written, and kept for the run.
std::optional<SInt32>& SoapGmtOffset() {
  // Empty means "not read yet". A plain 0 could not say so, being the true offset of a machine on
  // GMT.
  static std::optional<SInt32> offset;
  return offset;
}

// A count of 0 or less gives an empty handle and never touches `bytes`, which may then be null.
Handle SoapHandleOf(const void* bytes, SInt32 count) {
  Handle h = AllocHandleQuiet(std::max<SInt32>(count, 0));
  if (h != nullptr && count > 0) std::memcpy(*h, bytes, size_t(count));
  return h;
}

Handle SoapHandleOf(const std::string& text) {
  return SoapHandleOf(text.data(), SInt32(text.size()));
}

// The bytes of a value's handle, at most its recorded size.
Handle SoapCopyOfValueHandle(const LangValue* value) {
  if (value->handle == nullptr) return SoapHandleOf(nullptr, 0);
  // The smaller size wins, so a recorded size of 9 on a 4-byte handle copies 4 bytes and does not
  // read past its end.
  const SInt32 size = std::min<SInt32>(value->size, SInt32(GetHandleSize(value->handle)));
  return SoapHandleOf(*value->handle, size);
}

std::string SoapTimeText(SInt32 seconds) {
  Str255 clock;
  TimeToText(seconds, clock, 1);
  std::string text(reinterpret_cast<const char*>(clock + 1), clock[0]);
  if (!SoapGmtOffset()) SoapGmtOffset() = GetGmtDelta();
  const SInt32 offset = *SoapGmtOffset();
  // The sign is written apart and the digits come from the magnitude: -12600 gives 12600 / 3600 =
  // 3 and 12600 % 3600 / 60 = 30, so "-03:30". Dividing the signed offset would put a minus in
  // both fields.
  const SInt32 magnitude = std::abs(offset);
  char zone[16];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', int(magnitude / 3600),
                int(magnitude % 3600 / 60));
  return text + zone;
}

// A part of a length-prefixed string (1-based, count bytes) read as an
// integer by the language's rule.
SInt32 SoapNumberIn(ConstStr255Param text, SInt32 first, SInt32 count) {
  Str255 part;
  // The length byte holds at most 255, and a count of 0, as for the year in "-03-05", makes an
  // empty part with nothing copied.
  part[0] = UInt8(std::clamp<SInt32>(count, 0, 255));
  if (part[0] > 0) std::memcpy(part + 1, text + first, part[0]);
  return PStringToLong(part);
}

SInt32 SoapFind(ConstStr255Param text, char c, SInt32 from) {
  // Characters start at 1 because byte 0 is the length, which leaves 0 free to mean "not found". A
  // start beyond the end also gives 0.
  for (SInt32 i = from; i <= text[0]; ++i)
    if (text[i] == UInt8(c)) return i;
  return 0;
}

}  // namespace

void ResetSoapGmtOffset() { SoapGmtOffset().reset(); }

Handle ValueToSoapText(const LangValue* value) {
  if (value == nullptr) return SoapHandleOf(nullptr, 0);
  switch (value->type) {
    case kRealType: {
      Str255 number;
      language::RealToText(&value->real, number, true);
      return SoapHandleOf(number + 1, number[0]);
    }
    case kTextType:
    case kBlobType: return SoapCopyOfValueHandle(value);
    case kDateType: {
      char text[32];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d", int(value->date.year),
                    int(value->date.month), int(value->date.day));
      return SoapHandleOf(text);
    }
    case kBooleanType: return SoapHandleOf(value->boolean != 0 ? "1" : "0");
    case kIntegerType: return SoapHandleOf(std::to_string(value->integer));
    case kLongintType: return SoapHandleOf(std::to_string(value->longint));
    case kTimeType: return SoapHandleOf(SoapTimeText(value->longint));
    // String array elements are alphas: they carry their characters too.
    case kAlphaType:
    case kFixedStringType: return SoapHandleOf(value->string + 1, value->string[0]);
    default: return SoapHandleOf(nullptr, 0);
  }
}

void SoapTextToValue(Handle text, LangValue* value) {
  if (value == nullptr) return;
  Str255 head;
  // Only the scalar cases read this copy; the others go back to `text` for the full bytes.
  HandleToPString(text, head, 80);
  switch (value->type) {
    case kRealType: TextToReal(head, &value->real, true); return;
    case kDateType:
      ParseSoapDate(head, &value->date.day, &value->date.month, &value->date.year);
      return;
    case kBooleanType: {
      const std::string_view word(reinterpret_cast<const char*>(head + 1), head[0]);
      // Exact spellings only, so "fAlse" is true, and so is an empty or absent text.
      value->boolean = word == "0" || word == "false" || word == "False" || word == "FALSE" ? 0 : 1;
      return;
    }
    // Cut to 16 bits after reading: 70000 becomes 70000 - 65536 = 4464.
    case kIntegerType: value->integer = SInt16(PStringToLong(head)); return;
    case kLongintType: value->longint = PStringToLong(head); return;
    case kTimeType: TextToTime(head, &value->longint); return;
    case kFixedStringType: {
      // Kept within 0 to 255 because the result goes into the string's length byte.
      const SInt32 room = std::clamp<SInt32>(value->declaredLength, 0, 255);
      const SInt32 size = text == nullptr ? 0 : SInt32(GetHandleSize(text));
      value->string[0] = UInt8(std::min(room, size));
      if (value->string[0] > 0) std::memcpy(value->string + 1, *text, value->string[0]);
      return;
    }
    case kBlobType: {
      // The old BLOB is freed before the new bytes are copied, so `text` must not be the value's
      // own handle.
      FreeHandleVar(&value->handle);
      Handle copy = nullptr;
      if (text != nullptr) DuplicateHandleQuiet(text, &copy);
      // An absent text or a failed copy still tries for an empty handle, so the BLOB normally has
      // one; the size is then taken from whatever handle resulted.
      if (copy == nullptr) copy = AllocHandleQuiet(0);
      value->handle = copy;
      value->size = copy == nullptr ? 0 : SInt32(GetHandleSize(copy));
      return;
    }
    default: {
      // Frees what the value owned before it becomes a text. Here too `text` must not belong to
      // the value.
      DisposeValue(value);
      const SInt32 size =
          text == nullptr ? 0 : std::min<SInt32>(SInt32(GetHandleSize(text)), kSoapTextLimit);
      if (!MakeTextValue(value, text == nullptr ? nullptr : *text, size)) value->size = 0;
      return;
    }
  }
}

// In "2004-03-05T10:00:00" the dashes are at 5 and 8 and the 'T' at 11: the year is 4 characters
// from 1, the month 8 - 5 - 1 = 2 from 6, the day 11 - 8 - 1 = 2 from 9.
void ParseSoapDate(ConstStr255Param text, SInt16* day, SInt16* month, SInt16* year) {
  const SInt32 firstDash = SoapFind(text, '-', 1);
  if (firstDash == 0) return;
  *year = SInt16(SoapNumberIn(text, 1, firstDash - 1));
  const SInt32 secondDash = SoapFind(text, '-', firstDash + 1);
  if (secondDash == 0) return;
  *month = SInt16(SoapNumberIn(text, firstDash + 1, secondDash - firstDash - 1));
  const SInt32 t = SoapFind(text, 'T', secondDash + 1);
  // Without a 'T' the end is one past the last character, so the same subtraction counts the day's
  // digits: length 10 gives 11.
  const SInt32 end = t == 0 ? text[0] + 1 : t;
  *day = SInt16(SoapNumberIn(text, secondDash + 1, end - secondDash - 1));
}

}  // namespace server
