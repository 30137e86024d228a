/*
 * Implements a value without data: the constructor sets the null flag, and SetNull ignores its
 * arguments so that it cannot clear it.
 */
#include "framework/core/VEmpty.h"

#include "framework/system/VStream.h"

VEmpty::VEmpty() { fNull = true; }

VEmpty::~VEmpty() = default;

VValue* VEmpty::Clone() const { return new VEmpty; }

bool VEmpty::IsSortable() const { return false; }

void VEmpty::SetNull(bool, SInt32) {}

VValueKind VEmpty::GetValueKind() const { return kValueKindEmpty; }

SInt32 VEmpty::CompareTo(const VValue&, bool, SInt32) const { return kCompareNotComparable; }

// Takes nothing from the stream, because WriteToStream puts no data after the optional kind.
SInt32 VEmpty::ReadFromStream(VStream* stream, OSType) { return stream->GetError(); }

SInt32 VEmpty::WriteToStream(VStream* stream, OSType tag) const {
  if (tag == kValueStreamTag) stream->PutLong(kValueKindEmpty);
  return stream->GetError();
}
