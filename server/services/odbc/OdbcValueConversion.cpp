// The three conversions of a binding: a language value or a framework value
// into a parameter's buffer, and a column's buffer into a language value.
// The buffer's C type chooses the conversion; a value that the C type cannot
// take is refused and the buffer stays as it was.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/VBlob.h"
#include "framework/core/VUniString.h"
#include "framework/core/VValue.h"
#include "language/core/DisplayFormats.h"
#include "language/core/LangValue.h"
#include "language/core/ValueNumbers.h"
#include "platform/Memory.h"
#include "server/services/odbc/CODBCBind.h"
#include "server/services/odbc/OdbcText.h"

namespace {

// A text value holds at most this many characters of a column.
constexpr SInt32 kOdbcTextValueMax = 32760;

// An empty date is no day at all: it goes to the driver as NULL, never as
// some first day that would come back as a real date.
bool IsEmptyOdbcDate(const DateRecord& date) { return date.day == 0 || date.month == 0; }

OdbcDate OdbcDateOf(const DateRecord& date) {
  return {date.year, UInt16(date.month), UInt16(date.day)};
}

OdbcTime OdbcTimeOf(SInt32 seconds) {
  return {UInt16(seconds / 3600), UInt16((seconds % 3600) / 60), UInt16(seconds % 60)};
}

double OdbcRealOf(const LangValue& value) {
  switch (value.type) {
    case kRealType: return value.real;
    case kIntegerType: return value.integer;
    case kBooleanType: return value.boolean;
    default: return ValueToLongint(&value);
  }
}

// The 32-bit integer of a value: a real truncated toward zero (the driver's
// own conversion would round), any other kind as the language reads it.
SInt32 OdbcLongOf(const LangValue& value) {
  if (value.type == kRealType) {
    const double t = std::trunc(value.real);
    if (std::isnan(t)) return 0;
    return SInt32(SInt64(std::fmax(std::fmin(t, 9.2e18), -9.2e18)));
  }
  if (value.type == kIntegerType) return value.integer;
  if (value.type == kBooleanType) return value.boolean;
  return ValueToLongint(&value);
}

std::string OdbcPascalText(ConstStr255Param s) {
  return OdbcMacRomanToUtf8(std::string_view(reinterpret_cast<const char*>(s + 1), s[0]));
}

std::string TwoDigits(int n) {
  char out[16];
  std::snprintf(out, sizeof out, "%02d", n);
  return out;
}

// The text a value goes to the driver as (UTF-8): texts as they are,
// numbers with a dot, dates and times in SQL's forms (an empty date as
// nothing: its parameter goes as NULL), booleans as 1 and 0.
std::string OdbcValueText(const LangValue& value) {
  switch (value.type) {
    case kAlphaType:
    case kFixedStringType: return OdbcPascalText(value.string);
    case kTextType:
      if (!value.handle || value.size <= 0) return {};
      return OdbcMacRomanToUtf8(std::string_view(*value.handle, size_t(value.size)));
    case kRealType: {
      Str255 text;
      language::RealToText(&value.real, text, true);
      return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
    }
    case kIntegerType: return std::to_string(value.integer);
    case kLongintType: return std::to_string(value.longint);
    case kBooleanType: return value.boolean ? "1" : "0";
    case kDateType: {
      if (IsEmptyOdbcDate(value.date)) return {};
      const OdbcDate d = OdbcDateOf(value.date);
      char out[32];
      std::snprintf(out, sizeof out, "%04d-%02d-%02d", d.year, d.month, d.day);
      return out;
    }
    case kTimeType: {
      const OdbcTime t = OdbcTimeOf(value.longint);
      return TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
    }
    default: return {};
  }
}

template <typename T>
SInt16 StoreElement(CODBCVariant* buffer, SInt32 position, const T& value, bool isNull = false) {
  void* element = buffer->GetElement(position);
  if (!element || buffer->GetElementSize() < SInt32(sizeof value)) return 1;
  std::memcpy(element, &value, sizeof value);
  *buffer->GetIndicator(position) = isNull ? OdbcLength(kOdbcNullData) : OdbcLength(sizeof value);
  return 0;
}

bool OneOf(SInt16 cType, std::initializer_list<SInt16> types) {
  for (const SInt16 t : types)
    if (t == cType) return true;
  return false;
}

// The parts of a conversion that are the same for language and framework
// values: the buffer's C type decides, the caller supplies the value's forms.
struct OdbcValueForms {
  SInt16 shortValue = 0;
  SInt32 longValue = 0;
  double real = 0.0;
  OdbcDate date;
  SInt32 seconds = 0;
  bool isDate = false;
  bool isTime = false;
  bool isNull = false;  // the parameter goes as NULL (an empty date)
  UInt8 boolean = 0;
  const void* bytes = nullptr;
  SInt32 byteCount = 0;
  std::string text;
};

SInt16 StoreForms(CODBCBind* bind, CODBCVariant* buffer, SInt32 position, const OdbcValueForms& v) {
  const SInt16 cType = bind->GetCType();
  const SInt16 held = buffer->GetCType();
  if (!buffer->IsValidPosition(position)) return 1;
  switch (cType) {
    case kSqlCShort:
    case kSqlCSShort:
      if (!OneOf(held, {kSqlCShort, kSqlCSShort})) return 1;
      return StoreElement(buffer, position, v.shortValue);
    case kSqlCSLong:
      if (held != kSqlCSLong) return 1;
      return StoreElement(buffer, position, v.longValue);
    case kSqlCFloat:
      if (held != kSqlCFloat) return 1;
      return StoreElement(buffer, position, float(v.real));
    case kSqlCDouble:
      if (held != kSqlCDouble) return 1;
      return StoreElement(buffer, position, v.real);
    case kSqlCDate:
    case kSqlCTypeDate:
      if (held != kSqlCTypeDate) return 1;
      return StoreElement(buffer, position, v.date, v.isNull);
    case kSqlCTime:
    case kSqlCTypeTime:
      if (held != kSqlCTypeTime) return 1;
      return StoreElement(buffer, position, OdbcTimeOf(v.seconds));
    case kSqlCTypeTimestamp: {
      if (!OneOf(held, {kSqlCTimestamp, kSqlCTypeTimestamp})) return 1;
      OdbcTimestamp stamp;
      if (v.isDate) {
        stamp.year = v.date.year;
        stamp.month = v.date.month;
        stamp.day = v.date.day;
      } else if (v.isTime) {
        const OdbcTime t = OdbcTimeOf(v.seconds);
        stamp = OdbcTimestamp{1, 1, 1, t.hour, t.minute, t.second, 0};
      }
      return StoreElement(buffer, position, stamp, v.isNull);
    }
    case kSqlCBit:
      if (held != kSqlCBit) return 1;
      return StoreElement(buffer, position, UInt8(v.boolean != 0));
    case kSqlCBinary: return bind->SetBlock(v.bytes, v.byteCount, position);
    default: {
      const SInt16 set =
          buffer->SetText(v.text.data(), SInt32(v.text.size()), position, !bind->IsBound());
      if (set == 0 && v.isNull) *buffer->GetIndicator(position) = kOdbcNullData;
      return set;
    }
  }
}

}  // namespace

SInt16 CODBCBind::SetFromLangValue(const LangValue* value, SInt32 position) {
  if (!value) return 0;
  if (!fBuffer) return 1;
  OdbcValueForms forms;
  switch (fCType) {
    case kSqlCShort:
    case kSqlCSShort: forms.shortValue = SInt16(OdbcLongOf(*value)); break;
    case kSqlCSLong: forms.longValue = OdbcLongOf(*value); break;
    case kSqlCFloat:
    case kSqlCDouble: forms.real = OdbcRealOf(*value); break;
    case kSqlCDate:
    case kSqlCTypeDate:
      forms.date = OdbcDateOf(value->date);
      forms.isNull = IsEmptyOdbcDate(value->date);
      break;
    case kSqlCTime:
    case kSqlCTypeTime: forms.seconds = value->longint; break;
    case kSqlCTypeTimestamp:
      forms.isDate = value->type == kDateType;
      forms.isNull = forms.isDate && IsEmptyOdbcDate(value->date);
      forms.isTime = value->type == kTimeType;
      forms.date = {value->date.year, UInt16(value->date.month), UInt16(value->date.day)};
      forms.seconds = value->longint;
      break;
    case kSqlCBit: forms.boolean = value->boolean; break;
    case kSqlCBinary:
      if ((value->type == kPictureType || value->type == kBlobType) && value->handle) {
        HLock(value->handle);
        forms.bytes = *value->handle;
        forms.byteCount = value->size;
      }
      break;
    default:
      forms.text = OdbcValueText(*value);
      forms.isNull = value->type == kDateType && IsEmptyOdbcDate(value->date);
      break;
  }
  const SInt16 result = StoreForms(this, fBuffer, position, forms);
  if (forms.bytes) HUnlock(value->handle);
  return result;
}

SInt16 CODBCBind::SetFromValue(const VValue& value, SInt32 position) {
  if (!fBuffer) return 1;
  OdbcValueForms forms;
  std::vector<char> picture;
  switch (fCType) {
    case kSqlCShort:
    case kSqlCSShort: forms.shortValue = SInt16(value.GetLong()); break;
    case kSqlCSLong: forms.longValue = value.GetLong(); break;
    case kSqlCFloat:
    case kSqlCDouble: forms.real = value.GetReal(); break;
    case kSqlCDate:
    case kSqlCTypeDate: {
      DateRecord date;
      value.GetDate(date);
      forms.date = OdbcDateOf(date);
      forms.isNull = IsEmptyOdbcDate(date);
      break;
    }
    case kSqlCTime:
    case kSqlCTypeTime: forms.seconds = SInt32(value.GetReal()); break;
    case kSqlCTypeTimestamp:
      forms.isDate = value.GetValueKind() == kValueKindDate;
      forms.isTime = value.GetValueKind() == kValueKindHour;
      if (forms.isDate) {
        DateRecord date;
        value.GetDate(date);
        forms.date = {date.year, UInt16(date.month), UInt16(date.day)};
        forms.isNull = IsEmptyOdbcDate(date);
      }
      if (forms.isTime) forms.seconds = SInt32(value.GetReal());
      break;
    case kSqlCBit: forms.boolean = value.GetBoolean() ? 1 : 0; break;
    case kSqlCBinary:
      if (value.GetValueKind() == kValueKindBlob) {
        auto& blob = const_cast<VBlob&>(static_cast<const VBlob&>(value));
        forms.bytes = blob.LockData();
        forms.byteCount = blob.GetSize();
      } else if (value.GetValueKind() == kValueKindPicture) {
        // The picture's stored form, copied out for the time of the call.
        picture.resize(size_t(std::max<SInt32>(value.GetSpace(), 0)));
        if (!picture.empty()) value.WriteToPtr(picture.data());
        forms.bytes = picture.data();
        forms.byteCount = SInt32(picture.size());
      } else {
        return 0;  // nothing to store
      }
      break;
    default: {
      // A string value gives its own text whole; any other kind its
      // formatted text, which is short.
      VStr<255> formatted;
      const bool isString = value.GetValueKind() == kValueKindString;
      const VString& text = isString ? static_cast<const VString&>(value) : formatted;
      if (!isString) value.GetFormattedString(formatted, nullptr);
      std::vector<UniChar> units(size_t(text.GetLength()) + 1);
      const SInt32 n = text.ToUniBuffer(units.data(), 0, SInt32(units.size()));
      CUniString uni;
      if (n > 0) uni.FromUniChars(n, units.data());
      forms.text = OdbcUniStringToUtf8(uni);
      break;
    }
  }
  return StoreForms(this, fBuffer, position, forms);
}

// Element 1 of a character buffer as Mac Roman, read from its bytes: the
// driver's UTF-8 goes straight to the program's set (no detour through
// UTF-16 and back, which cost more than the driver's fetch itself).
std::string CODBCBind::GetMacRomanText() const {
  if (fCType == kSqlCChar && GetElementCount() == 1) {
    const OdbcBlock block = GetBlock(1);
    return OdbcUtf8ToMacRoman(
        std::string_view(static_cast<const char*>(block.data), size_t(block.length)));
  }
  return OdbcUtf8ToMacRoman(OdbcUniStringToUtf8(GetText(1)));
}

SInt16 CODBCBind::CopyToLangValue(LangValue* value) const {
  if (!value) return 1;
  switch (value->type) {
    case kAlphaType:
    case kFixedStringType: {
      const std::string text = GetMacRomanText();
      SInt32 max = kStringMaxLength;
      if (value->type == kFixedStringType && value->declaredLength > 0)
        max = std::min<SInt32>(max, value->declaredLength);
      const auto n = UInt8(std::min<SInt32>(SInt32(text.size()), max));
      value->string[0] = n;
      std::memcpy(value->string + 1, text.data(), n);
      return 0;
    }
    case kRealType: value->real = GetReal(1); return 0;
    case kTextType:
    case kUndefinedType: {
      std::string text = GetMacRomanText();
      if (SInt32(text.size()) > kOdbcTextValueMax) text.resize(kOdbcTextValueMax);
      if (value->type == kTextType && value->handle) {
        SetHandleSize(value->handle, Size(text.size()));
        if (MemError() != noErr) return 1;
      } else {
        value->handle = NewHandle(Size(text.size()));
        if (!value->handle) return 1;
        value->type = kTextType;
      }
      if (!text.empty()) BlockMoveData(text.data(), *value->handle, Size(text.size()));
      value->size = SInt32(text.size());
      return 0;
    }
    case kPictureFieldType:
    case kPictureType:
    case kBlobType: {
      const OdbcBlock block = GetBlock(1);
      Handle bytes = NewHandle(block.length);
      if (!bytes) return 1;
      if (block.length > 0) BlockMoveData(block.data, *bytes, block.length);
      if (value->handle) DisposeHandle(value->handle);
      value->handle = bytes;
      value->size = block.length;
      return 0;
    }
    case kDateType: {
      const OdbcDate d = GetDate(1);
      value->date = DateRecord{SInt16(d.day), SInt16(d.month), d.year};
      return 0;
    }
    case kBooleanType: value->boolean = GetBoolean(1) ? 1 : 0; return 0;
    case kIntegerType: value->integer = GetShort(1); return 0;
    case kLongintType: value->longint = GetLong(1); return 0;
    case kTimeType: {
      const OdbcTime t = GetTime(1);
      value->longint = SInt32(t.hour) * 3600 + t.minute * 60 + t.second;
      return 0;
    }
    default: return 0;
  }
}
