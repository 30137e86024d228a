#include "framework/core/VObjectPtrArray.h"

#include <cstring>

#include "framework/core/VStreamableObject.h"
#include "framework/system/VStreamVIT.h"

VObjectPtrArray::VObjectPtrArray(bool ownsElements, bool typedStream, SInt16 growthStep,
                                 SInt16 flags)
    : VArray(sizeof(VObject*), growthStep, flags),
      fOwnsElements(ownsElements),
      fTypedStream(typedStream) {}

VObjectPtrArray::~VObjectPtrArray() {
  if (fOwnsElements) VObjectPtrArray::RemoveAll();
}

VObject* VObjectPtrArray::GetObjectAt(SInt32 index) const {
  VObject* o;
  GetAt(index, &o);
  return o;
}

void VObjectPtrArray::SetObjectAt(SInt32 index, VObject* object) {
  std::memcpy(ElementAt(index), &object, sizeof object);
}

void VObjectPtrArray::RemoveAt(SInt32 index) {
  if (index >= 0 && index < fCount && fOwnsElements) DeleteElement(index, GetObjectAt(index));
  VArray::RemoveAt(index);
}

void VObjectPtrArray::RemoveRange(SInt32 index, SInt32 n) {
  if (index >= 0 && index < fCount && fOwnsElements) {
    const SInt32 last = n > fCount - index ? fCount - 1 : index + n - 1;
    for (SInt32 i = last; i >= index; --i) DeleteElement(i, GetObjectAt(i));
  }
  VArray::RemoveRange(index, n);
}

void VObjectPtrArray::RemoveAll() {
  if (fOwnsElements) {
    for (SInt32 i = fCount - 1; i >= 0; --i) {
      DeleteElement(i, GetObjectAt(i));
      SetObjectAt(i, nullptr);
    }
  }
  VArray::RemoveAll();
}

VObject* VObjectPtrArray::NewElement(SInt32) { return nullptr; }

SInt32 VObjectPtrArray::GetElementKind(VObject*) { return 0; }

void VObjectPtrArray::DeleteElement(SInt32, VObject* element) { delete element; }

bool VObjectPtrArray::CheckStreamVersion(SInt32* version) {
  *version = 1;
  return true;
}

SInt32 VObjectPtrArray::SaveToStreamVIT(VStreamVIT* stream) {
  SInt32 version = 1;
  CheckStreamVersion(&version);
  const SInt32 word = -version;
  SInt32 err = stream->PutLong(&word);
  if (err != 0) return err;
  const SInt32 count = GetCount();
  err = stream->PutLong(&count);
  for (SInt32 i = 0; i < count && err == 0; ++i) {
    VObject* element = GetObjectAt(i);
    // Only streamable objects have a record; a null or other element cannot
    // be written, and writing nothing would break the count.
    auto* streamable = dynamic_cast<VStreamableObject*>(element);
    if (!streamable) return kErrNotSupported;
    if (fTypedStream) {
      const SInt32 kind = GetElementKind(element);
      err = stream->PutLong(&kind);
      if (err == 0) err = streamable->SaveToStreamVIT(stream);
    } else {
      err = streamable->SaveToStreamVIT(stream);
    }
  }
  return err;
}

SInt32 VObjectPtrArray::LoadFromStreamVIT(VStreamVIT* stream, OSType tag) {
  RemoveAll();
  SInt32 word = 0;
  SInt32 err = stream->GetLong(&word);
  if (err != 0) return err;
  if (word >= 0) return -1;
  SInt32 version = -word;
  if (!CheckStreamVersion(&version)) return -1;
  SInt32 count = 0;
  err = stream->GetLong(&count);
  // The count comes from storage: it only sizes a reservation, and a failed
  // reservation just leaves the growth to Add.
  if (err == 0 && count > 0) Reserve(count, false);
  for (SInt32 i = 0; i < count && err == 0; ++i) {
    SInt32 kind = 0;
    if (fTypedStream) {
      err = stream->GetLong(&kind);
      if (err != 0) break;
    }
    VObject* element = NewElement(kind);
    if (!element) {
      err = memFullErr;
      break;
    }
    auto* streamable = dynamic_cast<VStreamableObject*>(element);
    err = streamable ? streamable->LoadFromStreamVIT(stream, tag) : kErrNotSupported;
    if (err == 0 && AddObject(element) < 0) err = memFullErr;
    if (err != 0) delete element;
  }
  if (err != 0) {
    // The loaded elements are this call's own: delete them whether or not
    // the array owns its elements, and clear the slots so RemoveAll of an
    // owning array does not delete them twice.
    for (SInt32 i = fCount - 1; i >= 0; --i) {
      DeleteElement(i, GetObjectAt(i));
      SetObjectAt(i, nullptr);
    }
    RemoveAll();
    return err;
  }
  return 0;
}
