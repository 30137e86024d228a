#include "engine/data/records/RecordLayout.h"

#include <unordered_map>

#include "engine/structure/TableStructure.h"

namespace {

struct KeptLayout {
  std::vector<UInt16> signature;  // type and alpha length of each field
  std::shared_ptr<const RecordLayout> layout;
};

std::unordered_map<const TableStructure*, KeptLayout> gLayouts;

UInt16 FieldSignature(const FieldDescriptor& d) {
  return UInt16((d.Type() << 8) | UInt8(d.Type() == kFieldAlpha ? d.AlphaLength() : 0));
}

// FieldSignature read from a descriptor's bytes (the low byte of the stored
// big-endian alpha length).
UInt16 FieldSignatureAt(const UInt8* descriptor) {
  const UInt8 type = descriptor[kFdType];
  return UInt16((type << 8) | (type == kFieldAlpha ? descriptor[kFdAlphaLength + 1] : 0));
}

std::vector<UInt16> SignatureOf(const TableStructure& s) {
  SInt16 n = s.FieldCount();
  std::vector<UInt16> sig(size_t(n > 0 ? n : 0));
  for (SInt16 f = 1; f <= n; ++f) sig[size_t(f - 1)] = FieldSignature(s.Field(f));
  return sig;
}

// Compared in place: every record buffer made asks, so no copy is made.
// The descriptors follow each other in the structure's bytes, so the walk
// steps from one to the next instead of asking for each.
bool SignatureMatches(const TableStructure& s, const std::vector<UInt16>& sig) {
  const SInt16 n = s.FieldCount();
  if (size_t(n > 0 ? n : 0) != sig.size()) return false;
  if (n <= 0) return true;
  const UInt8* d = s.Field(1).Bytes();
  for (const UInt16 expected : sig) {
    if (FieldSignatureAt(d) != expected) return false;
    d += kFieldDescriptorSize;
  }
  return true;
}

}  // namespace

SInt16 EffectiveAlphaLength(SInt16 declared) {
  return declared < 1 || declared > kMaxAlphaLength ? kMaxAlphaLength : declared;
}

SInt32 FixedFieldSize(UInt8 type, SInt16 alphaLength) {
  switch (type) {
    case kFieldAlpha: return 1 + EffectiveAlphaLength(alphaLength);
    case kFieldReal: return 10;
    case kFieldDate: return 6;
    case kFieldBoolean:
    case kFieldInteger: return 2;
    case kFieldLongint:
    case kFieldTime: return 4;
    case kFieldInteger64: return 8;
    case kFieldText:
    case kFieldPicture:
    case kFieldPictureLike:
    case kFieldBlob:
    case kFieldSubtable: return 0;
    default: return -1;
  }
}

std::shared_ptr<const RecordLayout> ComputeRecordLayout(const TableStructure& structure) {
  auto layout = std::make_shared<RecordLayout>();
  SInt16 n = structure.FieldCount();
  layout->fields.resize(size_t(n > 0 ? n : 0));
  UInt32 offset = 0;
  for (SInt16 f = 1; f <= n; ++f) {
    FieldDescriptor d = structure.Field(f);
    FieldSlot& slot = layout->fields[size_t(f - 1)];
    slot.type = d.Type();
    SInt32 size = FixedFieldSize(slot.type, d.AlphaLength());
    if (size > 0) {
      slot.offset = UInt16(offset);
      slot.size = SInt16(size);
      offset += UInt32(size);
    } else if (size == 0) {
      slot.inTail = true;
      slot.ordinal = layout->tailCount++;
      if (slot.type == kFieldSubtable)
        layout->hasSubtables = true;
      else
        layout->hasLarge = true;
    }
    // An unknown type (a damaged structure is refused before it gets here)
    // takes no room and holds no value.
  }
  layout->fixedSize = UInt16(offset);
  gLayouts[&structure] = KeptLayout{SignatureOf(structure), layout};
  return layout;
}

std::shared_ptr<const RecordLayout> GetRecordLayout(const TableStructure& structure) {
  auto it = gLayouts.find(&structure);
  if (it != gLayouts.end() && SignatureMatches(structure, it->second.signature))
    return it->second.layout;
  return ComputeRecordLayout(structure);
}

void ForgetRecordLayouts() { gLayouts.clear(); }
