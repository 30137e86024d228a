/*
 * Moves values in and out of a bound buffer whose elements are numbered from 1, each with an
 * indicator holding its length or a null mark. The setters copy data in and then store the
 * indicator. The getters check position, null and buffer first, then read according to the C type
 * the buffer was made for. Number and boolean getters parse character data through GetUtf8Text,
 * which takes its length from TextLength. An empty or zero result can therefore mean null, an
 * unsuitable type or a real zero, and callers that care must test for null.
 */
#include "server/services/odbc/CODBCVariant.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Memory.h"
#include "server/services/odbc/OdbcText.h"

namespace {

// Copying avoids reading through a cast pointer, which would need the element to be aligned for T.
// T must be trivially copyable.
template <typename T>
T ReadElement(const void* element) {
  T value;
  std::memcpy(&value, element, sizeof value);
  return value;
}

}  // namespace

// Gives the bytes one element needs; the length matters only for text and binary. A text of 20
// characters takes 21 with its terminating zero. Dates and times are three 2-byte fields, and a
// timestamp is six of them plus a 4-byte fraction, 16 in all. An unknown type gives 0.
SInt32 CODBCVariant::SizeForCType(SInt32 length, SInt16 cType) {
  switch (cType) {
    case kSqlCChar: return length + 1;
    case kSqlCBinary: return length;
    case kSqlCShort:
    case kSqlCSShort: return 2;
    case kSqlCFloat:
    case kSqlCSLong: return 4;
    case kSqlCDouble: return 8;
    case kSqlCDate:
    case kSqlCTime:
    case kSqlCTypeDate:
    case kSqlCTypeTime: return 6;
    case kSqlCTimestamp:
    case kSqlCTypeTimestamp: return 16;
    case kSqlCBit: return 1;
    default: return 0;
  }
}

// Answers 1 and changes nothing for a wrong type, position or negative length. Without resizing, a
// longer value is cut to the element and the indicator records the shortened length.
SInt16 CODBCVariant::SetBlock(const void* data, SInt32 length, SInt32 position, bool resize) {
  if (fCType != kSqlCBinary || position > fElementCount || position < 1 || length < 0) return 1;
  if (resize) {
    if (!ResizeForValue(length)) return 1;
  } else {
    length = std::min(length, fElementSize);
  }
  if (length > 0 && data) BlockMoveData(data, GetElement(position), length);
  *GetIndicator(position) = length;
  return 0;
}

SInt16 CODBCVariant::SetText(const char* text, SInt32 length, SInt32 position, bool resize) {
  if (fCType != kSqlCChar || position > fElementCount || position < 1 || !text || length < 0)
    return 1;
  if (resize) {
    // Room for the driver's terminating zero too, which some drivers read.
    if (!ResizeForValue(length + 1)) return 1;
    // Clearing after the resize leaves a zero behind the text: "abc" clears 4 bytes, fills 3 and
    // stores 3 as its length.
    std::memset(GetElement(position), 0, size_t(length) + 1);
  } else {
    length = std::min(length, fElementSize);
  }
  auto* element = static_cast<char*>(GetElement(position));
  // An empty text is a value, not a null: its first byte becomes zero and its indicator 0.
  if (length == 0) {
    if (fElementSize > 0) element[0] = 0;
  } else {
    // BlockMoveData takes the source first, the reverse of memcpy.
    BlockMoveData(text, element, length);
  }
  *GetIndicator(position) = length;
  return 0;
}

SInt32 CODBCVariant::TextLength(SInt32 position) const {
  const OdbcLength indicator = *GetIndicator(position);
  // A value the driver cut to the buffer reads as what the buffer holds,
  // less the driver's terminating zero.
  const SInt32 room = std::max<SInt32>(fElementSize - 1, 0);
  // Tested before the clamp, because this mark is negative and would otherwise read as an empty
  // text. With an element of 21 bytes it gives 20, as does an indicator of 35.
  if (indicator == kOdbcNoTotal) return room;
  return SInt32(std::clamp<OdbcLength>(indicator, 0, room));
}

// The result points into the buffer and is not a copy, so it must be used before the buffer is
// resized or refilled. Only a variant of one element gives a block.
OdbcBlock CODBCVariant::GetBlock(SInt32 position) const {
  if (position != 1 || fElementCount != 1 || IsNull(position)) return {};
  const OdbcLength indicator = *GetIndicator(position);
  if (fCType == kSqlCChar) return {GetElement(position), TextLength(position)};
  if (fCType == kSqlCBinary)
    return {GetData(), SInt32(std::clamp<OdbcLength>(indicator, 0, fElementSize))};
  return {};
}

std::string CODBCVariant::GetUtf8Text(SInt32 position) const {
  if (!IsValidPosition(position) || IsNull(position) || !fData) return {};
  if (fCType == kSqlCBit) return ReadElement<UInt8>(GetElement(position)) != 0 ? "1" : "0";
  if (fCType != kSqlCChar) return {};
  // Building the string allocates memory, which may move an unlocked handle's block while its
  // bytes are being copied.
  HLock(fData);
  std::string text(static_cast<const char*>(GetElement(position)), size_t(TextLength(position)));
  HUnlock(fData);
  return text;
}

CUniString CODBCVariant::GetText(SInt32 position) const {
  return OdbcUtf8ToUniString(GetUtf8Text(position));
}

bool CODBCVariant::GetBoolean(SInt32 position) const {
  if (!IsValidPosition(position) || IsNull(position) || !fData) return false;
  if (fCType == kSqlCChar) {
    const std::string text = GetUtf8Text(position);
    // Only the first character counts and case matters: "True" and "1" are true, "true" and "yes"
    // are false.
    return !text.empty() && (text[0] == 'T' || text[0] == '1');
  }
  if (fCType == kSqlCBit) return ReadElement<UInt8>(GetElement(position)) != 0;
  return false;
}

SInt16 CODBCVariant::GetShort(SInt32 position) const {
  if (!IsValidPosition(position) || IsNull(position) || !fData) return 0;
  switch (fCType) {
    // Parsing stops at the first character that is not part of a number, so "12abc" gives 12 and
    // "abc" gives 0.
    case kSqlCChar: return SInt16(std::atoi(GetUtf8Text(position).c_str()));
    case kSqlCBit: return ReadElement<UInt8>(GetElement(position)) != 0 ? 1 : 0;
    case kSqlCShort:
    case kSqlCSShort: return ReadElement<SInt16>(GetElement(position));
    default: return 0;
  }
}

SInt32 CODBCVariant::GetLong(SInt32 position) const {
  if (!IsValidPosition(position) || IsNull(position) || !fData) return 0;
  switch (fCType) {
    case kSqlCChar: return SInt32(std::atol(GetUtf8Text(position).c_str()));
    case kSqlCBit: return ReadElement<UInt8>(GetElement(position)) != 0 ? 1 : 0;
    case kSqlCSLong: return ReadElement<SInt32>(GetElement(position));
    default: return 0;
  }
}

double CODBCVariant::GetReal(SInt32 position) const {
  if (!IsValidPosition(position) || IsNull(position) || !fData) return 0.0;
  switch (fCType) {
    case kSqlCChar: return std::atof(GetUtf8Text(position).c_str());
    case kSqlCBit: return ReadElement<UInt8>(GetElement(position)) != 0 ? 1.0 : 0.0;
    case kSqlCDouble: return ReadElement<double>(GetElement(position));
    default: return 0.0;
  }
}

OdbcTime CODBCVariant::GetTime(SInt32 position) const {
  if (!IsValidPosition(position) || IsNull(position) || !fData) return {};
  if (fCType == kSqlCTypeTime) return ReadElement<OdbcTime>(GetElement(position));
  if (fCType == kSqlCTimestamp) {
    // The date part and the fraction of a second are dropped.
    const auto stamp = ReadElement<OdbcTimestamp>(GetElement(position));
    return {stamp.hour, stamp.minute, stamp.second};
  }
  return {};
}

OdbcDate CODBCVariant::GetDate(SInt32 position) const {
  if (!IsValidPosition(position) || IsNull(position) || !fData) return {};
  if (fCType == kSqlCDate || fCType == kSqlCTypeDate)
    return ReadElement<OdbcDate>(GetElement(position));
  if (fCType == kSqlCTimestamp || fCType == kSqlCTypeTimestamp) {
    const auto stamp = ReadElement<OdbcTimestamp>(GetElement(position));
    return {stamp.year, stamp.month, stamp.day};
  }
  return {};
}
