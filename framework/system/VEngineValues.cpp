// The engine's value conversions: framework values to and from the host's
// variable records, and the host calls that move field and variable values.
//
// Texts travel as Mac Roman bytes (the language's 8-bit text). A host text is
// cut at 32,000 bytes. Array stores hold element 0 (the current element's
// value) and then elements 1 to the count, in host order; the record's
// current element is the array's. A host picture is the picture data followed
// by a trailer of six bytes, which a framework picture (VPictData) does not
// carry; a picture array store holds one such handle (or none) per element.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/core/VBlob.h"
#include "framework/core/VBoolean.h"
#include "framework/core/VDate.h"
#include "framework/core/VHour.h"
#include "framework/core/VLong.h"
#include "framework/core/VObjectArrays.h"
#include "framework/core/VReal.h"
#include "framework/core/VScalarArrays.h"
#include "framework/core/VUniString.h"
#include "framework/core/VWord.h"
#include "framework/system/FieldReadHooks.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "framework/system/VEngine.h"
#include "framework/system/VImageData.h"
#include "framework/system/VPointer.h"
#include "platform/Memory.h"

namespace {

// The trailer a host picture handle carries after the picture data.
constexpr SInt32 kHostPictureTrailer = 6;

// The host picture of a picture value with data; null for an empty
// picture, or without memory (*failed then set).
Handle NewHostPictureOf(const VValue* value, bool* failed) {
  // Another kind or an array gives null too, without setting *failed. Callers must therefore test
  // *failed, not the handle, to tell an empty slot from short memory.
  if (!value || value->GetValueKind() != kValueKindPicture || value->IsArray()) return nullptr;
  if (static_cast<const VImageData*>(value)->GetDataSize() <= 0) return nullptr;
  Handle h = VEngine::HostPictureOfValue(*value);
  if (!h) *failed = true;
  return h;
}

// A picture of the host picture's data, copied; no data without a handle.
VPictData* PictureOfHostPicture(Handle hostPicture, SInt32 length) {
  // The caller gets a new picture object in every case, even when there is nothing to copy.
  auto* picture = new VPictData;
  if (!hostPicture) return picture;
  // The smaller of the stated length and the real block size counts, so a length that is too large
  // cannot read past the handle. With both at 106 the picture gets 100 bytes; with 6 or fewer it
  // gets none.
  const SInt32 size = std::min<SInt32>(length, SInt32(GetHandleSize(hostPicture)));
  const SInt32 data = size - kHostPictureTrailer;
  if (data > 0) picture->SetFromBytes(*hostPicture, data);
  return picture;
}

// This list sends a type to StoreArray and LoadArray. A type added here needs a case in both, or
// writing it answers paramErr and reading it gives null.
bool IsArrayType(SInt16 type) {
  switch (type) {
    case kHostTypeRealArray:
    case kHostTypeIntegerArray:
    case kHostTypeLongintArray:
    case kHostTypeDateArray:
    case kHostTypeTextArray:
    case kHostTypePictureArray:
    case kHostTypeStringArray:
    case kHostTypeBooleanArray: return true;
    default: return false;
  }
}

// The value's text as Mac Roman bytes, at most max of them.
std::vector<UInt8> MacRomanBytes(const VValue& value, SInt32 max) {
  VText text;
  value.GetString(text);
  // For a text of 5 characters and a max of 255, room is 7 and the buffer below has 8 bytes.
  const SInt32 room = std::min(text.GetLength(), max) + 2;  // a conversion keeps room for CR LF
  std::vector<UInt8> bytes(size_t(room) + 1);
  const SInt32 n = text.ToBlock(bytes.data(), SInt32(bytes.size()), kCharSetMacRoman);
  // Drops the spare room again: the result never exceeds max, and a negative count becomes an
  // empty text.
  bytes.resize(size_t(std::clamp(n, 0, max)));
  return bytes;
}

// Replaces the variable's handle by one of size bytes filled by fill; false
// (variable unchanged) when it cannot be had.
template <typename Fill>
bool StoreBlock(HostVariable* v, SInt64 size, Fill fill) {
  // The size arrives in 64 bits, so a large count times a width shows up here as too large instead
  // of wrapping to a small allocation.
  if (size < 0 || size > INT32_MAX) return false;
  Handle h = NewHandleClear(Size(size));
  if (!h) return false;
  // The new block is filled before the old one is freed, and the variable is touched only after
  // the allocation has succeeded.
  fill(reinterpret_cast<UInt8*>(*h));
  if (v->handle) DisposeHandle(v->handle);
  v->handle = h;
  return true;
}

// Writes elements 0 (the current one) to count of an array value into a
// fixed-width store; put(i, dst) writes element index i (-1 for element 0).
template <typename Put>
OSErr StoreFixedElements(HostVariable* v, const VArrayValue& array, SInt32 width, Put put) {
  // Element i lies at i * width, after the slot of element 0. Three elements of 4 bytes take 16
  // bytes, with element 2 at offset 8.
  const SInt32 count = array.GetCount();
  if (!StoreBlock(v, (SInt64(count) + 1) * width, [&](UInt8* p) {
        put(-1, p);
        for (SInt32 i = 1; i <= count; ++i) put(i, p + SInt64(i) * width);
      }))
    return memFullErr;
  // Count and current element change only once the new store is in place, so after memFullErr they
  // still describe the old one.
  v->count = count;
  v->current = array.GetCurrentElement();
  return noErr;
}

// Works in three steps: a handle for each text, then the store that refers to them, then the
// exchange with the old store. A failure in the first two disposes what was made and leaves the
// variable as it was.
OSErr StoreTextArray(HostVariable* v, const VArrayValue& array) {
  const SInt32 count = array.GetCount();
  const SInt64 entry = SInt64(sizeof(HostTextElement));
  std::vector<Handle> texts;
  for (SInt32 i = 0; i <= count; ++i) {
    VText text;
    // Index -1 reads the current element, whose text fills slot 0.
    array.GetString(text, i == 0 ? -1 : i);
    std::vector<UInt8> bytes = MacRomanBytes(text, kHostTextLimit);
    Handle h = NewHandle(Size(bytes.size()));
    if (!h) {
      for (Handle t : texts) DisposeHandle(t);
      return memFullErr;
    }
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    texts.push_back(h);
  }
  Handle store = NewHandleClear(Size(entry * (count + 1)));
  if (!store) {
    for (Handle t : texts) DisposeHandle(t);
    return memFullErr;
  }
  for (SInt32 i = 0; i <= count; ++i) {
    UInt8* p = reinterpret_cast<UInt8*>(*store) + entry * i;
    HostTextElement element;
    // The length field has 16 bits; the 32,000 byte cut made above keeps it below 32,767.
    element.length = SInt16(GetHandleSize(texts[size_t(i)]));
    // From here the store refers to the text handles, so they are no longer disposed through the
    // list.
    element.handle = texts[size_t(i)];
    std::memcpy(p, &element, sizeof element);
  }
  // The old element handles are reached through the old store, so they must go before the store's
  // own handle does.
  DisposeHostArrayElements(v);
  if (v->handle) DisposeHandle(v->handle);
  v->handle = store;
  v->count = count;
  v->current = array.GetCurrentElement();
  return noErr;
}

// Element 0 (a copy of the current element's picture), then elements 1 to
// the count, each a host picture or none for an empty slot.
OSErr StorePictureArray(HostVariable* v, const VArrayValue& value) {
  // The cast below is valid for this one kind only. The other picture array kind, which
  // HostTypeOfValueKind also maps to the picture array type, is refused here.
  if (value.GetValueKind() != kValueKindArrayPicture) return paramErr;
  const auto& array = static_cast<const VArrayImage&>(value);
  const SInt32 count = array.GetCount();
  const SInt32 current = array.GetCurrentElement();
  std::vector<Handle> pictures;
  bool failed = false;
  for (SInt32 i = 0; i <= count && !failed; ++i) {
    // Slot 0 repeats the current element. When current is 0 or beyond the count, the range test
    // below leaves that slot null.
    const SInt32 index = i == 0 ? current : i;
    const VValue* element = index >= 1 && index <= count ? array.GetImageAt(index) : nullptr;
    pictures.push_back(NewHostPictureOf(element, &failed));
  }
  // After a failure the loop has stopped early and the list may be shorter than count + 1, so no
  // store is made and the handles collected so far are disposed.
  Handle store = failed ? nullptr : NewHandleClear(Size(sizeof(Handle)) * (count + 1));
  if (!store) {
    for (Handle h : pictures)
      if (h) DisposeHandle(h);
    return memFullErr;
  }
  // The list has exactly count + 1 entries here, null ones included, and the store takes over the
  // handles in it.
  std::memcpy(*store, pictures.data(), pictures.size() * sizeof(Handle));
  DisposeHostArrayElements(v);
  if (v->handle) DisposeHandle(v->handle);
  v->handle = store;
  v->count = count;
  v->current = current;
  return noErr;
}

// The variable's type, not the array's own kind, picks the layout. A word array written to a real
// array variable is read with GetReal and stored as doubles.
OSErr StoreArray(const VValue& value, HostVariable* v) {
  if (!value.IsArray()) return paramErr;
  const auto& array = static_cast<const VArrayValue&>(value);
  const SInt32 count = array.GetCount();
  auto at = [](SInt32 i) { return i; };  // -1 reads the current element
  switch (v->type) {
    case kHostTypeIntegerArray:
      return StoreFixedElements(v, array, 2, [&](SInt32 i, UInt8* p) {
        const SInt16 x = array.GetWord(at(i));
        std::memcpy(p, &x, 2);
      });
    case kHostTypeLongintArray:
      return StoreFixedElements(v, array, 4, [&](SInt32 i, UInt8* p) {
        // Time arrays share the host's longint layout, so their elements are read as hours and
        // stored as 32-bit numbers.
        const SInt32 x =
            array.GetElementKind() == kValueKindHour ? array.GetHour(at(i)) : array.GetLong(at(i));
        std::memcpy(p, &x, 4);
      });
    case kHostTypeRealArray:
      return StoreFixedElements(v, array, 8, [&](SInt32 i, UInt8* p) {
        const double x = array.GetReal(at(i));
        std::memcpy(p, &x, 8);
      });
    case kHostTypeDateArray:
      return StoreFixedElements(v, array, SInt32(sizeof(DateRecord)), [&](SInt32 i, UInt8* p) {
        DateRecord d;
        array.GetDate(d, at(i));
        std::memcpy(p, &d, sizeof d);
      });
    case kHostTypeBooleanArray: {
      std::vector<bool> elements;
      // The list starts with the current element for slot 0 and so has one entry more than the
      // array.
      for (SInt32 i = 0; i <= count; ++i) elements.push_back(array.GetBoolean(i == 0 ? -1 : i));
      const OSErr err = StoreHostBooleanArray(v, elements);
      // The helper is given the elements alone, so the current element is set here, and only when
      // the store succeeded.
      if (err == noErr) v->current = array.GetCurrentElement();
      return err;
    }
    case kHostTypeStringArray: {
      std::vector<std::string> elements;
      for (SInt32 i = 0; i <= count; ++i) {
        VText text;
        array.GetString(text, i == 0 ? -1 : i);
        // Elements of this type are cut at 255 bytes, whereas those of a text array may have up to
        // 32,000.
        const std::vector<UInt8> b = MacRomanBytes(text, 255);
        elements.emplace_back(b.begin(), b.end());
      }
      const OSErr err = StoreHostStringArray(v, elements);
      if (err == noErr) v->current = array.GetCurrentElement();
      return err;
    }
    case kHostTypeTextArray: return StoreTextArray(v, array);
    case kHostTypePictureArray: return StorePictureArray(v, array);
    default: return paramErr;
  }
}

// The smallest fixed capacity that holds a string array element.
VString* NewFittingString(SInt32 length) {
  if (length < 8) return new VStr<8>;
  if (length <= 15) return new VStr<15>;
  if (length <= 31) return new VStr<31>;
  if (length <= 63) return new VStr<63>;
  if (length <= 127) return new VStr<127>;
  return new VStr<255>;
}

// True when the store holds elements 0 to count of width bytes each.
bool StoreHolds(const HostVariable& v, SInt64 width) {
  // A count of 3 with a width of 4 needs at least 16 bytes. The 64-bit product cannot wrap, and a
  // negative count is refused before it is used.
  return v.handle && v.count >= 0 && GetHandleSize(v.handle) >= (SInt64(v.count) + 1) * width;
}

// Takes charge of the array passed in: it is filled and returned, or deleted when the store is
// missing or too short. The caller uses only the result.
template <typename T, typename Set>
VArrayValue* LoadFixedArray(const HostVariable& v, VArrayValue* array, Set set) {
  if (!StoreHolds(v, sizeof(T))) {
    delete array;
    return nullptr;
  }
  // The array gets its full size first, as the setters below write to existing indexes.
  array->SetCount(v.count, true);
  // Slot 0 is skipped because it only repeats the current element; LoadArray restores which
  // element that is.
  for (SInt32 i = 1; i <= v.count; ++i) {
    T x;
    std::memcpy(&x, *v.handle + SInt64(i) * SInt64(sizeof(T)), sizeof(T));
    set(array, x, i);
  }
  return array;
}

// Builds a new array from the store and leaves the variable and its handles as they are. A missing
// store, a negative count or, for the types checked by size, a store that is too short gives null.
VValue* LoadArray(const HostVariable& v) {
  VArrayValue* array = nullptr;
  switch (v.type) {
    case kHostTypeRealArray:
      array = LoadFixedArray<double>(v, new VArrayReal,
                                     [](VArrayValue* a, double x, SInt32 i) { a->FromReal(x, i); });
      break;
    case kHostTypeIntegerArray:
      array = LoadFixedArray<SInt16>(v, new VArrayWord,
                                     [](VArrayValue* a, SInt16 x, SInt32 i) { a->FromWord(x, i); });
      break;
    case kHostTypeLongintArray:
      array = LoadFixedArray<SInt32>(v, new VArrayLong,
                                     [](VArrayValue* a, SInt32 x, SInt32 i) { a->FromLong(x, i); });
      break;
    case kHostTypeDateArray:
      array = LoadFixedArray<DateRecord>(
          v, new VArrayDate,
          [](VArrayValue* a, const DateRecord& x, SInt32 i) { a->FromDate(x, i); });
      break;
    case kHostTypeBooleanArray: {
      // Booleans are stored as one bit each, slot 0 included: 8 elements need 9 bits and therefore
      // 2 bytes.
      if (!v.handle || v.count < 0 || GetHandleSize(v.handle) * 8 < SInt64(v.count) + 1)
        return nullptr;
      array = new VArrayBoolean;
      array->SetCount(v.count, true);
      for (SInt32 i = 1; i <= v.count; ++i) array->FromBoolean(GetHostBooleanArrayElement(v, i), i);
      break;
    }
    case kHostTypeStringArray: {
      if (!v.handle || v.count < 0) return nullptr;
      auto* strings = new VArrayString(v.count);
      for (SInt32 i = 1; i <= v.count; ++i) {
        const std::string s = GetHostStringArrayElement(v, i);
        // The stored string's length picks the capacity, so elements of one array may have
        // different string types.
        VString* element = NewFittingString(SInt32(s.size()));
        element->FromBlock(s.data(), 0, SInt32(s.size()), kCharSetMacRoman, nullptr);
        strings->SetStringAt(element, i);
      }
      array = strings;
      break;
    }
    case kHostTypeTextArray: {
      const SInt64 entry = SInt64(sizeof(HostTextElement));
      if (!StoreHolds(v, entry)) return nullptr;
      auto* strings = new VArrayString(v.count);
      for (SInt32 i = 1; i <= v.count; ++i) {
        HostTextElement stored;
        std::memcpy(&stored, *v.handle + entry * i, sizeof stored);
        const SInt16 length = stored.length;
        Handle h = stored.handle;
        // A slot without a handle or with length 0 still gets an empty text, so every index from 1
        // to the count has an element.
        auto* element = new VText;
        if (h && length > 0)
          element->FromBlock(*h, 0, std::min<SInt32>(length, SInt32(GetHandleSize(h))),
                             kCharSetMacRoman, nullptr);
        strings->SetStringAt(element, i);
      }
      array = strings;
      break;
    }
    case kHostTypePictureArray: {
      if (!StoreHolds(v, sizeof(Handle))) return nullptr;
      auto* pictures = new VArrayImage(v.count);
      for (SInt32 i = 1; i <= v.count; ++i) {
        Handle h;
        std::memcpy(&h, *v.handle + SInt64(i) * SInt64(sizeof(Handle)), sizeof h);
        // An empty slot is left as the new array made it. The full handle size is passed, and the
        // trailer is taken off in PictureOfHostPicture.
        if (h) pictures->SetImageAt(PictureOfHostPicture(h, SInt32(GetHandleSize(h))), i);
      }
      array = pictures;
      break;
    }
    default: return nullptr;
  }
  // Comes last, once the array has its elements. The pointer is null when LoadFixedArray refused
  // the store.
  if (array) array->SetCurrentElement(v.current);
  return array;
}

}  // namespace

// Pointers have no case here and give the undefined type, so ValueToHostVariable can write a
// pointer only into a variable already typed as one, as GetSimpleValue does.
SInt16 VEngine::HostTypeOfValueKind(VValueKind kind) {
  switch (kind) {
    case kValueKindBoolean: return kHostTypeBoolean;
    case kValueKindWord: return kHostTypeInteger;
    case kValueKindLong:
    case kValueKindLong + 1: return kHostTypeLongint;  // 4: long8
    case kValueKindReal: return kHostTypeReal;
    case kValueKindHour: return kHostTypeTime;
    case kValueKindDate: return kHostTypeDate;
    case kValueKindString: return kHostTypeText;
    case kValueKindBlob: return kHostTypeBlob;
    case kValueKindPicture: return kHostTypeHostPicture;
    case kValueKindArrayBoolean: return kHostTypeBooleanArray;
    case kValueKindArrayWord: return kHostTypeIntegerArray;
    case kValueKindArrayLong:
    case kValueKindArrayLong + 1:  // 103: long8 elements
    // The host type does not keep the difference: a time array written this way is read back as an
    // array of longs.
    case kValueKindArrayHour: return kHostTypeLongintArray;
    case kValueKindArrayReal: return kHostTypeRealArray;
    case kValueKindArrayDate: return kHostTypeDateArray;
    case kValueKindArrayString: return kHostTypeTextArray;
    case kValueKindArrayString + 1:  // 108: the other picture array
    case kValueKindArrayPicture: return kHostTypePictureArray;
    default: return kHostTypeUndefined;
  }
}

// Not the exact inverse of HostTypeOfValueKind: several host types share one kind. A fixed string
// becomes a string value, for example, and that kind maps back to the text type.
VValueKind VEngine::ValueKindOfHostType(SInt16 type) {
  switch (type) {
    case kHostTypeAlpha:
    case kHostTypeText:
    case kHostTypeFixedString: return kValueKindString;
    case kHostTypeReal: return kValueKindReal;
    case kHostTypePicture:
    case kHostTypeHostPicture: return kValueKindPicture;
    case kHostTypeDate: return kValueKindDate;
    case kHostTypeBoolean: return kValueKindBoolean;
    case kHostTypeInteger: return kValueKindWord;
    case kHostTypeLongint: return kValueKindLong;
    case kHostTypeTime: return kValueKindHour;
    case kHostTypeRealArray: return kValueKindArrayReal;
    case kHostTypeIntegerArray: return kValueKindArrayWord;
    case kHostTypeLongintArray: return kValueKindArrayLong;
    case kHostTypeDateArray: return kValueKindArrayDate;
    case kHostTypeTextArray:
    case kHostTypeStringArray: return kValueKindArrayString;
    case kHostTypePictureArray: return kValueKindArrayPicture;
    case kHostTypeBooleanArray: return kValueKindArrayBoolean;
    case kHostTypeBlob: return kValueKindBlob;
    default: return kValueKindEmpty;
  }
}

OSErr VEngine::ValueToHostVariable(const VValue& value, HostVariable* v) {
  // A variable that already has a type keeps it, and the value is converted to that type. When no
  // host type fits, the type stays undefined and the call ends in paramErr.
  if (v->type == kHostTypeUndefined) v->type = HostTypeOfValueKind(value.GetValueKind());
  if (IsArrayType(v->type)) return StoreArray(value, v);
  switch (v->type) {
    case kHostTypeAlpha:
    case kHostTypeFixedString: {
      // The cut at 255 lets the length fit the single length byte.
      const std::vector<UInt8> bytes = MacRomanBytes(value, 255);
      v->string[0] = UInt8(bytes.size());
      if (!bytes.empty()) std::memcpy(v->string + 1, bytes.data(), bytes.size());
      // The length is stored a second time in the number field, besides the string's first byte.
      v->number = SInt32(bytes.size());
      return noErr;
    }
    case kHostTypeReal: v->real = value.GetReal(); return noErr;
    case kHostTypeBoolean: v->boolean = value.GetBoolean() ? 1 : 0; return noErr;
    case kHostTypeInteger: v->number = value.GetWord(); return noErr;
    case kHostTypeLongint: v->number = value.GetLong(); return noErr;
    case kHostTypeTime: v->number = value.GetHour(); return noErr;
    case kHostTypeDate: {
      DateRecord d;
      value.GetDate(d);
      v->day = d.day;
      v->month = d.month;
      v->year = d.year;
      return noErr;
    }
    case kHostTypeText: {
      const std::vector<UInt8> bytes = MacRomanBytes(value, kHostTextLimit);
      return StoreHostText(v, bytes.data(), SInt32(bytes.size()));
    }
    case kHostTypeBlob: {
      // A BLOB variable takes no conversion: any other kind is refused before the cast.
      if (value.GetValueKind() != kValueKindBlob) return paramErr;
      auto& blob = const_cast<VBlob&>(static_cast<const VBlob&>(value));
      const SInt32 size = blob.GetSize();
      const void* data = blob.LockData();
      // An empty BLOB still gets a handle, of size 0, so a null handle does not stand for an empty
      // value here.
      if (!StoreBlock(v, size, [&](UInt8* p) {
            if (size > 0) std::memcpy(p, data, size_t(size));
          }))
        return memFullErr;
      v->length = size;
      return noErr;
    }
    case kHostTypePointer: {
      if (value.GetValueKind() != kValueKindPointer) return paramErr;
      Handle h = static_cast<const VPointer&>(value).ToHandle();
      if (!h) return memFullErr;
      // The old handle goes only after the new one exists; the variable then holds the new one.
      if (v->handle) DisposeHandle(v->handle);
      v->handle = h;
      v->length = kPointerRecordSize;
      return noErr;
    }
    case kHostTypePicture:
    case kHostTypeHostPicture: {
      if (value.GetValueKind() != kValueKindPicture || value.IsArray()) return paramErr;
      bool failed = false;
      Handle h = NewHostPictureOf(&value, &failed);
      // A null handle without failure is an empty picture: the variable then takes a null handle
      // and length 0.
      if (failed) return memFullErr;
      if (v->handle) DisposeHandle(v->handle);
      v->handle = h;
      // The length counts the trailer: 100 bytes of picture data give 106. ValueFromHostVariable
      // relies on this when it subtracts the 6 again.
      v->length = h ? SInt32(GetHandleSize(h)) : 0;
      return noErr;
    }
    default: return paramErr;
  }
}

VValue* VEngine::ValueFromHostVariable(HostVariable* v, bool keep) {
  VValue* value = nullptr;
  // Set for text, BLOB and picture, the kinds whose handle the end of this method may free. An
  // array's store stays in the variable whatever keep says.
  bool tookHandle = false;
  switch (v->type) {
    case kHostTypeAlpha:
    case kHostTypeFixedString: {
      auto* s = new VStr<255>;
      s->FromBlock(v->string + 1, 0, v->string[0], kCharSetMacRoman, nullptr);
      value = s;
      break;
    }
    case kHostTypeText: {
      auto* s = new VText;
      // A missing handle or a length of 0 gives an empty text, not null.
      if (v->handle && v->length > 0)
        s->FromBlock(*v->handle, 0, std::min<SInt32>(v->length, SInt32(GetHandleSize(v->handle))),
                     kCharSetMacRoman, nullptr);
      value = s;
      tookHandle = true;
      break;
    }
    case kHostTypeReal: value = new VReal(v->real); break;
    case kHostTypeBoolean: value = new VBoolean(v->boolean != 0); break;
    case kHostTypeInteger: value = new VWord(SInt16(v->number)); break;
    case kHostTypeLongint: value = new VLong(v->number); break;
    case kHostTypeTime: value = new VHour(v->number); break;
    case kHostTypeDate: {
      DateRecord d;
      d.day = v->day;
      d.month = v->month;
      d.year = v->year;
      value = new VDate(d);
      break;
    }
    case kHostTypeBlob: {
      // The stated length is held to the handle's real size; a missing handle or a negative length
      // ends as an empty BLOB.
      const SInt32 size =
          v->handle ? std::min<SInt32>(v->length, SInt32(GetHandleSize(v->handle))) : 0;
      value = new VBlob(size > 0 ? *v->handle : nullptr, std::max(size, 0));
      tookHandle = true;
      break;
    }
    case kHostTypePicture:
    case kHostTypeHostPicture: {
      VPictData* picture = nullptr;
      // The handle can change owner only when the caller gives it up, when data remains without
      // the trailer, and when the stated length lies within the block. Otherwise the data is
      // copied.
      if (!keep && v->handle && v->length - kHostPictureTrailer > 0 &&
          v->length <= GetHandleSize(v->handle)) {
        // Taken over: the handle loses its trailer and becomes the picture's.
        SetHandleSize(v->handle, v->length - kHostPictureTrailer);
        // If the resize fails the handle is still the variable's, and the copy below is used
        // instead.
        if (MemError() == noErr) {
          picture = new VPictData(v->handle, true);
          // Cleared because the picture owns the handle now; otherwise the clean-up at the end
          // would free it under the picture.
          v->handle = nullptr;
        }
      }
      value = picture ? picture : PictureOfHostPicture(v->handle, v->length);
      tookHandle = true;
      break;
    }
    default:
      // Types that are neither listed above nor arrays, pointers and undefined among them, give
      // null.
      if (IsArrayType(v->type)) value = LoadArray(*v);
      break;
  }
  // Without keep the value takes the variable's data: the handle goes.
  if (value && tookHandle && !keep) {
    // The handle is null here after a picture took it over; then only the length remains to be
    // reset.
    if (v->handle) DisposeHandle(v->handle);
    v->handle = nullptr;
    v->length = 0;
  }
  return value;
}

void VEngine::GetSimpleValue(const VValue* value, HostVariable* v) {
  // The type is undefined until a kind matches, so an early return already leaves the answer for
  // "no value".
  v->type = kHostTypeUndefined;
  if (!value) return;
  switch (value->GetValueKind()) {
    case kValueKindBoolean: v->type = kHostTypeBoolean; break;
    case kValueKindWord:
    // Words are widened: both kinds travel as longints, unlike in HostTypeOfValueKind, where a
    // word becomes an integer.
    case kValueKindLong: v->type = kHostTypeLongint; break;
    case kValueKindReal: v->type = kHostTypeReal; break;
    case kValueKindHour: v->type = kHostTypeTime; break;
    case kValueKindDate: v->type = kHostTypeDate; break;
    // The fixed string type keeps the text inside the record, at most 255 bytes, so no handle is
    // needed for it.
    case kValueKindString: v->type = kHostTypeFixedString; break;
    case kValueKindPicture: v->type = kHostTypeHostPicture; break;
    case kValueKindPointer: v->type = kHostTypePointer; break;
    default: return;
  }
  // A failed conversion is reported through the type alone, as this method has no result.
  if (ValueToHostVariable(*value, v) != noErr) v->type = kHostTypeUndefined;
}

Handle VEngine::NewHostPicture(const void* pictureData, SInt32 size) {
  if (size < 0) return nullptr;
  // The cleared allocation supplies the trailer's zeros, so only the picture data is copied: 100
  // bytes of data make a handle of 106, and no data makes one of 6.
  Handle h = NewHandleClear(Size(size) + kHostPictureTrailer);
  if (!h) return nullptr;
  if (size > 0) std::memcpy(*h, pictureData, size_t(size));
  return h;
}

Handle VEngine::HostPictureOfValue(const VValue& value) {
  if (value.GetValueKind() != kValueKindPicture || value.IsArray()) return nullptr;
  const auto& image = static_cast<const VImageData&>(value);
  // An image of another kind than PICT counts as having no data and gives the six zero bytes
  // alone.
  const Handle data = image.GetImageKind() == kImageKindPict ? image.GetHandle() : nullptr;
  if (!data) return NewHostPicture(nullptr, 0);
  // NewHostPicture allocates memory while it holds a plain pointer into this block, and an
  // allocation may move an unlocked handle. The saved state is put back so that a lock held before
  // the call survives it.
  const SInt8 state = HGetState(data);
  HLock(data);
  Handle h = NewHostPicture(*data, SInt32(GetHandleSize(data)));
  HSetState(data, state);
  return h;
}

SInt32 VEngine::HostPictureDataSize(Handle hostPicture) {
  if (!hostPicture) return 0;
  // A handle of 106 bytes gives 100; one shorter than the trailer gives 0 instead of a negative
  // size.
  return std::max<SInt32>(SInt32(GetHandleSize(hostPicture)) - kHostPictureTrailer, 0);
}

// ---- Field and variable values through the host.

FieldReadHooks& CurrentFieldReadHooks() {
  // One set of hooks for the whole program, made at the first call. The reference lets whoever
  // installs a hook change what GetFieldValue sees.
  static FieldReadHooks hooks;
  return hooks;
}

VValue* VEngine::GetFieldValue(SInt16 table, SInt16 field, SInt32 flags) {
  const FieldReadHooks& hooks = CurrentFieldReadHooks();
  // The direct read serves only while the installed host callback is the very one the hooks name.
  // With another callback in place the read goes through the parameter block. The null test keeps
  // two missing callbacks from counting as a match.
  if (hooks.readFieldForProgram != nullptr && HostHooks().hostCallback != nullptr &&
      HostHooks().hostCallback == hooks.readFieldHost) {
    HostVariable variable;
    // Any result other than 0 is a failure, answered with null as on the path through the host.
    if (hooks.readFieldForProgram(table, field, &variable) != 0) return nullptr;
    return ValueFromHostVariable(&variable, true);
  }
  HostParamBlock block;
  block.tableNumber = table;
  block.fieldNumber = field;
  block.longs[3] = flags;
  CallHost(kHostSelGetFieldValue, &block);
  return block.error == 0 ? ValueFromHostVariable(&block.variable, true) : nullptr;
}

namespace {

// The value of an evaluation's image (the language's value layout, reals as
// doubles for an internal call). Kinds without a framework value here give
// null; handles the image holds are the caller's and are disposed.
VValue* ValueOfEvaluatedImage(HostValueImage& image) {
  VValue* value = nullptr;
  // The numbers are the image's own types. Types 8, 9 and 11 all become a VLong, so the caller
  // cannot tell them apart by the value's kind.
  switch (image.type) {
    case 0: {  // alpha
      auto* s = new VStr<255>;
      s->FromPStringInCharSet(image.string, kCharSetMacRoman);
      value = s;
      break;
    }
    case 1: value = new VReal(image.real); break;
    case 6: value = new VBoolean(image.boolean != 0); break;
    case 8: value = new VLong(image.integer); break;
    case 9:
    case 11: value = new VLong(image.longint); break;
    default: break;
  }
  // The handle field counts only for these three types; for any other type it is left alone.
  // EvaluateText makes the same test when the host reports an error, since this function does not
  // run then.
  if (image.handle != nullptr && (image.type == 2 || image.type == 10 || image.type == 30))
    DisposeHandle(image.handle);
  return value;
}

}  // namespace

VValue* VEngine::EvaluateText(const VString& text) {
  // Mac Roman takes at most one byte a character.
  const SInt32 room = text.GetLength() + 1;
  std::vector<char> bytes(size_t(room), 0);
  const SInt32 length = text.ToBlock(bytes.data(), room, kCharSetMacRoman);
  Handle copy = NewHandle(length);
  // Short memory looks to the caller like an expression without a result: an empty text, never
  // null.
  if (copy == nullptr) return new VStr<1>();
  if (length > 0) std::memcpy(*copy, bytes.data(), size_t(length));
  HostValueImage result{};
  result.type = 5;  // undefined until the host writes the answer
  HostParamBlock block;
  block.handleOrPtr = copy;
  // The host writes its answer straight into the local image through this address, so the image
  // must outlive the call.
  block.longAddresses[0] = &result;
  CallHost(kHostSelEvaluateText, &block);
  // The expression's handle stays this method's own and is freed whether or not the host reported
  // an error.
  DisposeHandle(copy);
  VValue* value = block.error == 0 ? ValueOfEvaluatedImage(result) : nullptr;
  if (block.error != 0 && result.handle != nullptr &&
      (result.type == 2 || result.type == 10 || result.type == 30))
    DisposeHandle(result.handle);
  // A null from the conversion, as for a type still at 5, becomes an empty text here, so callers
  // need no null test.
  return value != nullptr ? value : new VStr<1>();
}

bool VEngine::SetFieldValue(const VValue& value, SInt16 table, SInt16 field, bool virtualOrder) {
  // The host is asked for the field's type first, so that the value is converted to what the field
  // holds and not to the value's own natural type. A negative type means that the host gave none,
  // and nothing is written.
  const SInt32 type = GetFieldType(table, field, virtualOrder);
  if (type < 0) return false;
  HostParamBlock block;
  block.tableNumber = table;
  block.fieldNumber = field;
  // The same order flag must go with both calls; otherwise the type could belong to a different
  // field than the one written.
  block.longs[3] = virtualOrder ? kVirtualStructureFlag : 0;
  block.variable.type = SInt16(type);
  bool ok = ValueToHostVariable(value, &block.variable) == noErr;
  // A value that cannot be converted ends here without a call to the host.
  if (ok) {
    CallHost(kHostSelSetFieldValue, &block);
    ok = block.error == 0;
  }
  // The converted data belongs to this method, so it is released after success and failure alike.
  DisposeHostVariable(&block.variable);
  return ok;
}

VValue* VEngine::GetSubrecordFieldValue(SInt16 table, SInt16 field, SInt16 subfield,
                                        SInt32 subrecord, bool virtualOrder) {
  HostParamBlock block;
  block.tableNumber = table;
  block.fieldNumber = field;
  // The subfield first, then the subrecord counted from 1: the entry point's
  // layout for every caller.
  block.longs[0] = subfield;
  block.longs[1] = subrecord;
  // 911 asks the host to read the table and field numbers in the user's order; 0 leaves them as
  // the structure numbers them.
  block.longs[3] = virtualOrder ? kVirtualStructureFlag : 0;
  CallHost(kHostSelSubrecordFieldValue, &block);
  return block.error == 0 ? ValueFromHostVariable(&block.variable, true) : nullptr;
}

VValue* VEngine::GetVariableValue(ConstStringPtr name, SInt16 mode) {
  HostParamBlock block;
  // The name goes into the block without its prefix, and the kind found decides which selector is
  // called: with mode 10, "<>name" goes to the interprocess one and a plain "name" to the process
  // one.
  const SInt16 kind = ConvertInterprocessVarName(block.text, name, mode);
  if (kind == kLocalVarName) return nullptr;  // locals live in the calling method only
  CallHost(kind == kInterprocessVarName ? kHostSelGetInterprocessVariable : kHostSelGetVariable,
           &block);
  return block.error == 0 ? ValueFromHostVariable(&block.variable, true) : nullptr;
}

bool VEngine::SetVariableValue(const VValue& value, ConstStringPtr name, SInt16 mode, UInt8 b) {
  HostParamBlock block;
  const SInt16 kind = ConvertInterprocessVarName(block.text, name, mode);
  // A local name is refused before anything is converted, so there is nothing to release yet.
  if (kind == kLocalVarName) return false;
  block.byte8 = b;
  if (ValueToHostVariable(value, &block.variable) != noErr) {
    // The variable is released here too, because this return skips the release after the host
    // call.
    DisposeHostVariable(&block.variable);
    return false;
  }
  CallHost(kind == kInterprocessVarName ? kHostSelSetInterprocessVariable : kHostSelSetVariable,
           &block);
  // Only the variable is released; the error word read next is a separate field of the block.
  DisposeHostVariable(&block.variable);
  return block.error == 0;
}
