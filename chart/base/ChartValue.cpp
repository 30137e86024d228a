/*
 * Moves values between the chart module and the host's database: it reads and stores fields, runs
 * and evaluates formulas, formats values as text, and turns field and table numbers into names or
 * list positions. The value calls fill an EntryPointParams block, hand it to ChartCallHost with a
 * selector, then read the error word and the results out of the same block. Evaluations receive a
 * HostValue, which ChartConvertHostValue turns into a ChartValue, while field values are read
 * straight from the block. The naming and list functions use the ChartHost wrappers instead.
 * Shared state is limited to gChartGlobals, which may be null here.
 */
#include "chart/base/ChartValue.h"

#include <algorithm>
#include <cstring>

#include "chart/base/ChartCallHost.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartHostBlockText.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/base/ChartStrings.h"
#include "language/core/LangValue.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Windows.h"

namespace {

// The host's selectors of this file.
enum : SInt32 {
  kSelExecuteText = 30,
  kSelEvaluateText = 31,
  kSelGetFieldValue = 17,
  kSelSetFieldValue = 18,
  kSelFormatValue = 47,
  kSelTokenize = 82,
  kSelEvaluateTokens = 84,
};

// What selector 47 sends and answers in epName: at most 81 characters.
constexpr size_t kFormatTextLimit = 81;
// The host's alpha values: at most 80 characters.
constexpr size_t kAlphaValueLimit = 80;
// The bit of a field's attribute word that hides it from the user.
constexpr UInt16 kInvisibleFieldBit = 0x0100;

// epName as a length-prefixed text, read within the field and `limit`.
size_t ReadNameText(EntryPointParams& block, StringPtr out, size_t limit) {
  const unsigned char* name = epName(block);
  // The smallest of three bounds wins: the length byte, the room after that byte in epName, and
  // the caller's limit. An alpha value with a length byte of 200 therefore yields 80 characters.
  const size_t n = std::min({size_t(name[0]), kEpNameSize - 1, limit});
  out[0] = UInt8(n);
  std::memcpy(out + 1, name + 1, n);
  return n;
}

// epName receives `length` characters as a length-prefixed text, cut to
// what selector 47 takes.
void PutNameText(EntryPointParams& block, const void* chars, size_t length) {
  const size_t n = std::min(length, kFormatTextLimit);
  epName(block)[0] = UInt8(n);
  // An empty text may come with a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (n > 0) std::memcpy(epName(block) + 1, chars, n);
}

// A new locked handle of the bytes; MemError's answer when it fails.
SInt16 NewTextHandle(const void* bytes, size_t length, Handle* out) {
  Handle h = ChartNewLockedHandle(Size(length));
  if (h == nullptr) {
    // MemError reports on the latest Memory Manager call, so it is read at once. Should it say
    // noErr although no handle came, memFullErr stands in, so that a failure cannot look like
    // success.
    const SInt16 err = MemError();
    return err != noErr ? err : SInt16(memFullErr);
  }
  if (length > 0) std::memcpy(*h, bytes, length);
  *out = h;
  return noErr;
}

// The text copy handed to selectors 30 and 31. The host does not free it:
// the module keeps it until the call is over.
SInt16 CopyText(const void* text, SInt32 length, Handle* copy) {
  *copy = nullptr;
  // A negative length is taken as 0.
  return PtrToHand(text, copy, std::max<SInt32>(length, 0));
}

}  // namespace

SInt16 ChartHostGetFieldValue(SInt16 table, SInt16 field, ChartValue* value) {
  EntryPointParams block;
  epTable(block) = table;
  epField(block) = field;
  ChartCallHost(kSelGetFieldValue, &block);
  const SInt16 err = epError(block);
  if (err != noErr || value == nullptr) return err;
  // Only the type and the member belonging to it are written. Unlike ChartConvertHostValue, this
  // does not reset the record first, so a reused ChartValue keeps old contents in its other
  // members.
  value->type = SInt16(epLong1(block));
  switch (value->type) {
    case kChartValueAlpha: ReadNameText(block, value->alpha, kAlphaValueLimit); break;
    case kChartValueReal: value->real = epReal(block); break;
    case kChartValueText:
      value->text.indicator = epShort2(block);
      value->text.handle = static_cast<Handle>(epLong6(block));
      break;
    case kChartValuePicture:
    case kChartValueBlob: value->handle = static_cast<Handle>(epLong6(block)); break;
    case kChartValueDate: value->date = epDate(block); break;
    case kChartValueBoolean: value->boolean = epShort1(block) != 0 ? 1 : 0; break;
    case kChartValueInteger: value->integer = epShort1(block); break;
    case kChartValueLongint:
    case kChartValueTime: value->longint = SInt32(epLong5(block)); break;
    default: break;
  }
  return err;
}

SInt16 ChartHostGetFieldHandle(SInt16 table, SInt16 field, Handle* handle) {
  EntryPointParams block;
  epTable(block) = table;
  epField(block) = field;
  ChartCallHost(kSelGetFieldValue, &block);
  // The field type the host answers is not looked at, so the caller must already know that the
  // field holds a text, picture or BLOB.
  if (handle != nullptr)
    *handle = epError(block) == noErr ? static_cast<Handle>(epLong6(block)) : nullptr;
  return epError(block);
}

SInt16 ChartHostSetFieldValue(SInt16 table, SInt16 field, Handle value) {
  // The host may draw (a picture field's form object): it does so in the
  // module's window, clipped to that window's port.
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  RgnHandle savedClip = nullptr;
  WindowRef window = gChartGlobals != nullptr ? gChartGlobals->callerWindow : nullptr;
  if (window != nullptr) {
    // The port is switched before the clip is read, because GetClip and ClipRect work on the
    // current port.
    SetPortWindowPort(window);
    savedClip = NewRgn();
    if (savedClip != nullptr) GetClip(savedClip);
    Rect bounds;
    GetPortBounds(GetWindowPort(window), &bounds);
    ClipRect(&bounds);
  }
  EntryPointParams block;
  epTable(block) = table;
  epField(block) = field;
  epShort2(block) = 1;
  epLong6(block) = value;
  // An internal call hands its text, picture or BLOB in the variable
  // record, of which the host keeps a copy.
  block.variable.handle = value;
  // The size is taken while the handle is still ours; a null value goes out as length 0.
  block.variable.length = value != nullptr ? SInt32(GetHandleSize(value)) : 0;
  ChartCallHost(kSelSetFieldValue, &block);
  const SInt16 err = epError(block);
  // The field holds its own copy now; the caller gave the value up.
  if (err == noErr && value != nullptr) DisposeHandle(value);
  if (window != nullptr) {
    if (savedClip != nullptr) {
      // SetClip also works on the current port, so the window's clip goes back before the caller's
      // port does.
      SetClip(savedClip);
      DisposeRgn(savedClip);
    }
  }
  SetPort(savedPort);
  return err;
}

SInt16 ChartHostTokenize(Handle text, Handle* tokens) {
  EntryPointParams block;
  epHandle(block) = text;
  ChartCallHost(kSelTokenize, &block);
  Handle made = static_cast<Handle>(epLong1Address(block));
  const SInt16 err = epError(block);
  // A handle that comes along with an error is freed here, so the caller has nothing to dispose
  // after a failure.
  if (err != noErr && made != nullptr) {
    DisposeHandle(made);
    made = nullptr;
  }
  // A caller that passes no place for the tokens only learns whether the text tokenises; the
  // handle is then freed at once.
  if (tokens != nullptr)
    *tokens = made;
  else if (made != nullptr)
    DisposeHandle(made);
  return err;
}

SInt16 ChartHostEvaluate(ChartValue* value, Handle tokens) {
  (void)ChartHostPrepareCall();
  HostValue result{};
  EntryPointParams block;
  // The tokens are only lent to the host and are not disposed here, so one tokenised formula can
  // be evaluated again for each record.
  epHandle(block) = tokens;
  // The host writes the result through this address, so the local record has to outlive the call.
  epLong1Address(block) = &result;
  ChartCallHost(kSelEvaluateTokens, &block);
  const SInt16 err = epError(block);
  if (err == noErr && value != nullptr) ChartConvertHostValue(result, value);
  return err;
}

SInt16 ChartHostEvaluateText(ChartValue* value, const void* text, SInt32 length) {
  (void)ChartHostPrepareCall();
  Handle copy = nullptr;
  if (const OSErr err = CopyText(text, length, &copy); err != noErr) return err;
  HostValue result{};
  EntryPointParams block;
  epHandle(block) = copy;
  epLong1Address(block) = &result;
  ChartCallHost(kSelEvaluateText, &block);
  // The copy is freed whether or not the call succeeded; the error word is in the block and can
  // still be read afterwards.
  DisposeHandle(copy);
  const SInt16 err = epError(block);
  if (err == noErr && value != nullptr) ChartConvertHostValue(result, value);
  return err;
}

SInt16 ChartHostExecuteFormula(const void* text, SInt32 length) {
  (void)ChartHostPrepareCall();
  Handle copy = nullptr;
  if (const OSErr err = CopyText(text, length, &copy); err != noErr) return err;
  EntryPointParams block;
  epHandle(block) = copy;
  // The evaluating calls put the address of a HostValue here; running statements returns no value,
  // so 0 is passed.
  epLong1(block) = 0;
  ChartCallHost(kSelExecuteText, &block);
  DisposeHandle(copy);
  return epError(block);
}

void ChartConvertHostValue(const HostValue& host, ChartValue* value) {
  if (value == nullptr) return;
  *value = ChartValue{};
  switch (host.type) {
    case kRealType:
      value->type = kChartValueReal;
      value->real = host.real;
      break;
    case kTextType:
      value->type = kChartValueText;
      // The host's size is wider than the 16-bit indicator and is clamped to fit: 40000 becomes
      // 32767 and -1 becomes 0.
      value->text.indicator = SInt16(std::clamp<SInt32>(host.size, 0, 32767));
      // The handle is passed on, not duplicated. Both records then refer to the same block, which
      // must be disposed only once.
      value->text.handle = host.handle;
      break;
    case kDateType:
      value->type = kChartValueDate;
      value->date = host.date;
      break;
    case kBooleanType:
      value->type = kChartValueBoolean;
      value->boolean = host.boolean != 0 ? 1 : 0;
      break;
    case kLongintType:
      value->type = kChartValueLongint;
      value->longint = host.longint;
      break;
    case kPictureType:
      value->type = kChartValuePicture;
      value->handle = host.handle;
      break;
    case kTimeType:
      value->type = kChartValueTime;
      value->longint = host.longint;
      break;
    case kFixedStringType:
      value->type = kChartValueAlpha;
      // The length byte is copied along with the characters; at 255 characters this is 256 bytes,
      // exactly the size of a Str255.
      std::memcpy(value->alpha, host.string, size_t(host.string[0]) + 1);
      break;
    default: value->type = kChartValueNone; break;
  }
}

SInt16 ChartHostFormatValue(const ChartValue& value, SInt16 dateFormat, SInt16 timeFormat,
                            ConstStr255Param format, Handle* text) {
  Handle made = nullptr;
  SInt16 err = noErr;
  // An empty format counts as none, so alpha and text values are then copied without asking the
  // host.
  const bool hasFormat = format != nullptr && format[0] != 0;
  EntryPointParams block;
  // epName carries the format out and the formatted text back, so the answer replaces what is put
  // here.
  if (hasFormat) PutNameText(block, format + 1, format[0]);
  epLong1(block) = value.type;
  bool call = true;
  switch (value.type) {
    case kChartValueAlpha:
      if (!hasFormat) {
        err = NewTextHandle(value.alpha + 1, value.alpha[0], &made);
        call = false;
      } else {
        // The host formats the alpha value it finds in epText with the
        // display format in epName, as it does every other type's.
        ChartBlockPutText(&block, value.alpha, kChartHostNameLimit);
      }
      break;
    case kChartValueReal: epReal(block) = value.real; break;
    case kChartValueText: {
      Handle h = value.text.handle;
      // A nil handle and one whose block is gone (*h null) both count as an empty text.
      const size_t length = h != nullptr && *h != nullptr ? size_t(GetHandleSize(h)) : 0;
      if (!hasFormat) {
        err = NewTextHandle(length > 0 ? *h : nullptr, length, &made);
        call = false;
      } else {
        // Texts are not formatted: their first 81 characters come back.
        ChartBlockPutText(&block, format, kChartHostNameLimit);
        // For texts the fields swap roles: the format moves to epText and the characters overwrite
        // it in epName. A text of 100 characters is sent as its first 81.
        PutNameText(block, length > 0 ? *h : nullptr, length);
      }
      break;
    }
    case kChartValueDate:
      epDate(block) = value.date;
      epLong2(block) = dateFormat;
      break;
    case kChartValueBoolean:
      // Replaces the boolean type code stored above, so the host formats a plain integer.
      epLong1(block) = kChartValueInteger;
      epShort1(block) = value.boolean;
      epLong2(block) = 0;
      break;
    case kChartValueInteger: epShort1(block) = value.integer; break;
    case kChartValueLongint: epLong5(block) = value.longint; break;
    case kChartValueTime:
      epLong5(block) = value.longint;
      epLong2(block) = timeFormat;
      break;
    default:
      err = -1;
      call = false;
      break;
  }
  if (call) {
    ChartCallHost(kSelFormatValue, &block);
    err = epError(block);
    if (err == noErr) {
      Str255 answer;
      // The length byte is the host's, so the answer is first read within bounds into a local text
      // and only then copied to a handle of exactly n bytes.
      const size_t n = ReadNameText(block, answer, kFormatTextLimit);
      err = NewTextHandle(answer + 1, n, &made);
    }
  }
  if (err != noErr && made != nullptr) {
    DisposeHandle(made);
    made = nullptr;
  }
  if (text != nullptr)
    *text = made;
  else if (made != nullptr)
    DisposeHandle(made);
  return err;
}

void ChartFieldReferenceText(SInt16 table, SInt16 field, StringPtr out) {
  if (out == nullptr) return;
  Boolean visible = false;
  Str255 tableName = {0};
  // Returns before out is touched, which is what leaves the caller's text standing when the table
  // has no name. From the next line on it is overwritten, so a failing field call has to empty it.
  if (ChartHostGetTableInfo(table, &visible, tableName) != noErr) return;
  out[0] = 0;
  ChartAppendChar(out, '[');
  ChartAppendPString(out, tableName);
  ChartAppendChar(out, ']');
  SInt16 type = 0;
  UInt16 attributes = 0;
  Str255 fieldName = {0};
  if (ChartHostGetFieldInfo(table, field, true, &type, &attributes, fieldName) != noErr) {
    out[0] = 0;
    return;
  }
  ChartAppendPString(out, fieldName);
}

void ChartFieldTitle(SInt16 table, SInt16 field, StringPtr out) {
  if (out == nullptr) return;
  static const unsigned char kUnknown[] = {2, '?', '?'};
  Boolean visible = false;
  Str255 tableName = {0};
  if (ChartHostGetTableInfo(table, &visible, tableName) != noErr)
    std::memcpy(tableName, kUnknown, sizeof kUnknown);
  SInt16 type = 0;
  UInt16 attributes = 0;
  Str255 fieldName = {0};
  if (ChartHostGetFieldInfo(table, field, true, &type, &attributes, fieldName) != noErr)
    std::memcpy(fieldName, kUnknown, sizeof kUnknown);
  // The list characters that open and close the table's name; a missing
  // character list ('CHR#' 14510) leaves them out.
  const SInt16 open = gChartGlobals != nullptr ? gChartGlobals->listChars[0] : 0;
  const SInt16 close = gChartGlobals != nullptr ? gChartGlobals->listChars[1] : 0;
  out[0] = 0;
  if (open != 0) ChartAppendChar(out, UInt8(open));
  ChartAppendPString(out, tableName);
  if (close != 0) ChartAppendChar(out, UInt8(close));
  ChartAppendPString(out, fieldName);
}

SInt16 ChartFieldFromListIndex(SInt16 table, SInt16 n, const char* skipTypes) {
  const Boolean userStructure = ChartHostVirtualStructure();
  SInt32 count = 0;
  if (ChartHostCountFields(table, &count) != noErr) return -1;
  SInt32 wanted = n;
  // Each skipped field pushes the target one further. With n = 2 and field 2 skipped, wanted
  // becomes 3 at i = 2, field 3 is kept and the answer is 3. The answer is not capped at count:
  // three fields with none skipped and n = 5 give 5, so n must lie within the list.
  for (SInt32 i = 1; i <= wanted && i <= count; ++i) {
    SInt16 type = 0;
    UInt16 attributes = 0;
    (void)ChartHostGetFieldInfo(table, SInt16(i), true, &type, &attributes, nullptr);
    // With a user structure the invisible bit is ignored here; skipTypes still applies.
    bool skipped = !userStructure && (attributes & kInvisibleFieldBit) != 0;
    // The list ends at its first 0, which is also the code of alpha fields, so that type cannot be
    // named in it.
    if (!skipped && skipTypes != nullptr)
      for (const char* c = skipTypes; *c != 0; ++c)
        if (SInt8(*c) == SInt8(type)) skipped = true;
    if (skipped) ++wanted;
  }
  return SInt16(wanted);
}

SInt16 ChartTableFromListIndex(SInt16 n) {
  SInt32 tables = 0;
  (void)ChartHostCountTables(&tables);
  SInt32 wanted = n;
  for (SInt32 i = 1; i <= wanted && i <= tables; ++i) {
    Boolean visible = true;
    // Only a table that the host reports as invisible is passed over; one whose call fails still
    // counts as listed.
    if (ChartHostGetTableInfo(SInt16(i), &visible, nullptr) == noErr && !visible) ++wanted;
  }
  return SInt16(wanted);
}
