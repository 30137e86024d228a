// Field descriptors of table structures.
#include "engine/structure/FieldDescriptor.h"

#include <algorithm>
#include <cstring>

bool IsKnownFieldType(UInt8 type) {
  switch (type) {
    case kFieldAlpha:
    case kFieldReal:
    case kFieldText:
    case kFieldPicture:
    case kFieldDate:
    case kFieldBoolean:
    case kFieldSubtable:
    case kFieldInteger:
    case kFieldLongint:
    case kFieldPictureLike:
    case kFieldTime:
    case kFieldInteger64:
    case kFieldBlob: return true;
    default: return false;
  }
}

bool IsIndexableFieldType(UInt8 type) {
  switch (type) {
    case kFieldAlpha:
    case kFieldReal:
    case kFieldDate:
    case kFieldBoolean:
    case kFieldInteger:
    case kFieldLongint:
    case kFieldTime:
    case kFieldInteger64: return true;
    default: return false;
  }
}

bool IsLargeValueFieldType(UInt8 type) {
  return type == kFieldText || type == kFieldPicture || type == kFieldPictureLike ||
         type == kFieldBlob;
}

std::string FieldDescriptor::Name() const {
  const size_t n = std::min<size_t>(b_[kFdName], kMaxFieldNameLength);
  return std::string(reinterpret_cast<const char*>(b_ + kFdName + 1), n);
}

void FieldDescriptor::SetName(const std::string& name) {
  const size_t n = std::min<size_t>(name.size(), kMaxFieldNameLength);
  std::memset(b_ + kFdName, 0, 32);
  b_[kFdName] = UInt8(n);
  std::memcpy(b_ + kFdName + 1, name.data(), n);
}

void InitFieldDescriptor(UInt8* bytes, const std::string& name, UInt8 type) {
  std::memset(bytes, 0, kFieldDescriptorSize);
  FieldDescriptor f(bytes);
  f.SetName(name);
  f.SetType(type);
  f.SetIndexNumber(-1);
  f.Set16(kFdWord46, -1);
}
