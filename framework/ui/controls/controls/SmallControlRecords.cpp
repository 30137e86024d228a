/*
 * Copies a whole resource record into a caller's byte vector, and turns a length-prefixed label
 * field into text.
 */
#include "framework/ui/controls/controls/SmallControlRecords.h"

#include <cstring>

#include "framework/system/VResourceFile.h"

bool ReadSmallControlRecord(VResourceFile* file, ResType type, SInt16 id, SInt32 minimumSize,
                            std::vector<UInt8>& bytes) {
  bytes.clear();
  if (!file || id == 0) return false;
  Handle resource = file->GetResource(type, id, nullptr);
  if (!resource) return false;
  const SInt32 size = file->GetResourceSize(resource);
  const auto* data = static_cast<const UInt8*>(file->LockResource(resource));
  // A short record leaves bytes empty, but the resource was locked all the same, so the unlock and
  // release below run for it too.
  const bool whole = data && size >= minimumSize;
  if (whole) bytes.assign(data, data + size);
  file->UnlockResource(resource);
  file->ReleaseResource(resource);
  return whole;
}

void ResolveSmallControlLabel(VResourceFile* file, const UInt8* field, VString& out) {
  Str255 raw;
  // A length byte of 40 is cut to 31, so the copy stays within the 32-byte field.
  raw[0] = field[0] < kSmallControlLabelSize ? field[0] : kSmallControlLabelSize - 1;
  std::memcpy(raw + 1, field + 1, raw[0]);
  if (file)
    file->ResolveStringRef(out, raw);
  else
    out.FromPString(raw);
}
