// Field descriptors of table structures.
#include "engine/structure/FieldDescriptor.h"

#include <algorithm>
#include <cstring>

// Sorts field type codes into groups and edits the 66-byte descriptor in place through the
// FieldDescriptor view, which holds no bytes of its own. InitFieldDescriptor clears the bytes
// first and then writes the name, the type and the two words whose default is not zero. A subtable
// is a known type but neither indexable nor a large value.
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

std::string FieldTypeWords(UInt8 type) {
  const char* name = "unknown";
  switch (type) {
    case kFieldAlpha: name = "alpha"; break;
    case kFieldReal: name = "real"; break;
    case kFieldText: name = "text"; break;
    case kFieldPicture: name = "picture"; break;
    case kFieldDate: name = "date"; break;
    case kFieldBoolean: name = "boolean"; break;
    case kFieldSubtable: name = "subtable"; break;
    case kFieldInteger: name = "integer"; break;
    case kFieldLongint: name = "longint"; break;
    case kFieldPictureLike: name = "picture-like"; break;
    case kFieldTime: name = "time"; break;
    case kFieldInteger64: name = "64-bit integer"; break;
    case kFieldBlob: name = "BLOB"; break;
    default: break;
  }
  return std::string(name) + " (" + std::to_string(type) + ")";
}

std::string FieldDescriptor::Name() const {
  // A damaged length byte of 200 still gives 31 characters, so the read stops before the type at
  // +32.
  const size_t n = std::min<size_t>(b_[kFdName], kMaxFieldNameLength);
  return std::string(reinterpret_cast<const char*>(b_ + kFdName + 1), n);
}

void FieldDescriptor::SetName(const std::string& name) {
  const size_t n = std::min<size_t>(name.size(), kMaxFieldNameLength);
  // Clearing first keeps the end of a longer old name from staying behind a shorter new one.
  std::memset(b_ + kFdName, 0, 32);
  b_[kFdName] = UInt8(n);
  std::memcpy(b_ + kFdName + 1, name.data(), n);
}

void InitFieldDescriptor(UInt8* bytes, const std::string& name, UInt8 type) {
  std::memset(bytes, 0, kFieldDescriptorSize);
  FieldDescriptor f(bytes);
  f.SetName(name);
  f.SetType(type);
  // Must follow the clearing: a zero left here would read as index number 0, not as none.
  f.SetIndexNumber(-1);
  f.Set16(kFdWord46, -1);
}
