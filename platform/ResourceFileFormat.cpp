// Reading and writing the resource map. All offsets inside the map are
// relative: the type list offset and the name list offset from the start of
// the map, reference lists from the start of the type list, names from the
// start of the name list, data from the start of the data area.
#include "platform/ResourceFileFormat.h"

#include <algorithm>
#include <cstring>

#include "platform/Endian.h"

namespace platform {

namespace {

constexpr UInt8 kResChangedBit = 0x02;
constexpr UInt16 kMapChangedBit = 0x0020;
// Four bytes of type, two for the count of references minus one, two for the offset of its
// reference list.
constexpr UInt32 kTypeEntrySize = 8;
// Two bytes of id, two of name offset, one of attributes and three of data offset. The parser does
// not read the last four, and the writer leaves them zero.
constexpr UInt32 kReferenceSize = 12;

}  // namespace

// The caller must have the first 16 bytes in the buffer whenever fileSize is at least 16. *header
// is written only on success.
OSErr ParseResourceHeader(const UInt8* bytes, UInt64 fileSize, ResourceFileHeader* header) {
  if (fileSize < kResourceHeaderSize) return mapReadErr;
  ResourceFileHeader h;
  h.dataOffset = ReadBE32(bytes);
  h.mapOffset = ReadBE32(bytes + 4);
  h.dataLength = ReadBE32(bytes + 8);
  h.mapLength = ReadBE32(bytes + 12);
  // The sums are made in 64 bits: an offset of 0xFFFFFFFF plus a length of 2 would wrap to 1 in 32
  // bits and pass.
  if (UInt64(h.dataOffset) + h.dataLength > fileSize) return mapReadErr;
  if (UInt64(h.mapOffset) + h.mapLength > fileSize) return mapReadErr;
  // The smallest map is its 28-byte header and the two-byte type count.
  if (h.mapLength < kResourceMapHeaderSize + 2) return mapReadErr;
  *header = h;
  return noErr;
}

OSErr ParseResourceMap(const UInt8* map, UInt32 mapLength, const ResourceFileHeader& header,
                       ResourceMap* out) {
  if (mapLength < kResourceMapHeaderSize + 2) return mapReadErr;
  ResourceMap result;
  result.attributes = ReadBE16(map + 22);
  const UInt64 typeListOffset = ReadBE16(map + 24);
  const UInt64 nameListOffset = ReadBE16(map + 26);
  if (typeListOffset + 2 > mapLength) return mapReadErr;
  // The count is stored minus one, so an empty map holds 0xFFFF.
  const UInt64 typeCount = UInt16(ReadBE16(map + typeListOffset) + 1);
  // The whole type list is proven to fit before anything is reserved, so the count cannot ask for
  // more entries than the map has bytes for.
  if (typeListOffset + 2 + typeCount * kTypeEntrySize > mapLength) return mapReadErr;
  result.types.reserve(typeCount);
  for (UInt64 t = 0; t < typeCount; ++t) {
    const UInt8* entry = map + typeListOffset + 2 + t * kTypeEntrySize;
    ResourceMapType type;
    type.type = ReadBE32(entry);
    // Widened before the 1 is added, so a stored 0xFFFF means 65536 references here, unlike the
    // type count, where it wraps to none.
    const UInt64 count = UInt64(ReadBE16(entry + 4)) + 1;
    const UInt64 refOffset = typeListOffset + ReadBE16(entry + 6);
    if (refOffset + count * kReferenceSize > mapLength) return mapReadErr;
    type.entries.reserve(count);
    for (UInt64 r = 0; r < count; ++r) {
      const UInt8* ref = map + refOffset + r * kReferenceSize;
      ResourceMapEntry e;
      e.id = SInt16(ReadBE16(ref));
      const UInt16 nameOffset = ReadBE16(ref + 2);
      e.attributes = ref[4] & UInt8(~kResChangedBit);
      e.dataOffset = (UInt32(ref[5]) << 16) | (UInt32(ref[6]) << 8) | ref[7];
      // This proves only that the four-byte length word lies in the data area. The length it holds
      // is not looked at here.
      if (UInt64(e.dataOffset) + 4 > header.dataLength) return mapReadErr;
      if (nameOffset != kResourceNoName) {
        const UInt64 at = nameListOffset + nameOffset;
        // The first half keeps map[at], the name's length byte, inside the map before the second
        // half reads it to check the name itself.
        if (at + 1 > mapLength || at + 1 + map[at] > mapLength) return mapReadErr;
        e.hasName = true;
        e.name.assign(reinterpret_cast<const char*>(map + at + 1), map[at]);
      }
      type.entries.push_back(std::move(e));
    }
    result.types.push_back(std::move(type));
  }
  *out = std::move(result);
  return noErr;
}

// Works in two passes: the first adds up sizes and refuses what cannot be addressed, the second
// fills a buffer of exactly that size. *image and *header are set only on success, but the items'
// dataOffset may already be changed when paramErr comes back.
OSErr BuildResourceFileImage(const UInt8* reserved, UInt16 mapAttributes,
                             std::vector<ResourceImageType>& types, std::vector<UInt8>* image,
                             ResourceFileHeader* header) {
  UInt64 dataLength = 0;
  UInt64 referenceCount = 0;
  UInt64 nameBytes = 0;
  for (const ResourceImageType& t : types) {
    // A type with no items cannot be written, because its count is stored minus one.
    if (t.items.empty() || t.items.size() > 0x10000) return paramErr;
    referenceCount += t.items.size();
    for (const ResourceImageItem& item : t.items) {
      dataLength += 4 + UInt64(item.length);
      if (item.name) nameBytes += 1 + std::min<std::size_t>(item.name->size(), 255);
    }
  }
  if (dataLength > kResourceMaxDataArea) return paramErr;
  const UInt64 typeListSize = 2 + kTypeEntrySize * types.size();
  // For one type with one item of 5 bytes named "Main", the data takes 9 bytes, the type list 10
  // and the name list starts at 28 + 10 + 12 = 50. With 5 name bytes the map is 55 long, starts at
  // 256 + 9 = 265, and the file has 320 bytes.
  const UInt64 nameListOffset =
      kResourceMapHeaderSize + typeListSize + kReferenceSize * referenceCount;
  // Reference lists are addressed from the type list with 16 bits, names
  // from the name list with 16 bits (the last name may start just below).
  if (nameListOffset > 0xFFFF || types.size() > 0x10000) return paramErr;
  const UInt64 mapLength = nameListOffset + nameBytes;

  ResourceFileHeader h;
  h.dataOffset = kResourceDataStart;
  h.dataLength = UInt32(dataLength);
  h.mapOffset = UInt32(kResourceDataStart + dataLength);
  h.mapLength = UInt32(mapLength);

  // Zero filling gives the bytes that are not written below their value, among them the reserved
  // area when reserved is null.
  std::vector<UInt8> out(size_t(kResourceDataStart + dataLength + mapLength), 0);
  UInt8* p = out.data();
  WriteBE32(p, h.dataOffset);
  WriteBE32(p + 4, h.mapOffset);
  WriteBE32(p + 8, h.dataLength);
  WriteBE32(p + 12, h.mapLength);
  if (reserved) std::memcpy(p + kResourceHeaderSize, reserved, kResourceReservedSize);

  UInt32 dataAt = 0;
  for (ResourceImageType& t : types) {
    for (ResourceImageItem& item : t.items) {
      // Kept in the item because the reference loop below needs it, and the caller gets it back
      // too.
      item.dataOffset = dataAt;
      UInt8* d = p + kResourceDataStart + dataAt;
      WriteBE32(d, item.length);
      if (item.length) std::memcpy(d + 4, item.data, item.length);
      dataAt += 4 + item.length;
    }
  }

  UInt8* map = p + h.mapOffset;
  std::memcpy(map, p, kResourceHeaderSize);
  WriteBE16(map + 22, UInt16(mapAttributes & ~kMapChangedBit));
  WriteBE16(map + 24, UInt16(kResourceMapHeaderSize));
  WriteBE16(map + 26, UInt16(nameListOffset));
  UInt8* typeList = map + kResourceMapHeaderSize;
  // With no types the subtraction wraps to 0xFFFF, which the parser reads back as zero.
  WriteBE16(typeList, UInt16(types.size() - 1));
  UInt64 refAt = typeListSize;  // from the type list
  UInt64 nameAt = 0;            // from the name list
  for (size_t t = 0; t < types.size(); ++t) {
    UInt8* entry = typeList + 2 + t * kTypeEntrySize;
    WriteBE32(entry, types[t].type);
    WriteBE16(entry + 4, UInt16(types[t].items.size() - 1));
    WriteBE16(entry + 6, UInt16(refAt));
    for (const ResourceImageItem& item : types[t].items) {
      UInt8* ref = typeList + refAt;
      WriteBE16(ref, UInt16(item.id));
      if (item.name) {
        // Offset 0xFFFF is taken by kResourceNoName, so the last name may start at 0xFFFE. Its
        // bytes may run on past that.
        if (nameAt > 0xFFFE) return paramErr;
        WriteBE16(ref + 2, UInt16(nameAt));
        // The length is one byte, so longer names are cut to 255, the same limit the first pass
        // used to size the buffer.
        const size_t len = std::min<std::size_t>(item.name->size(), 255);
        UInt8* n = map + nameListOffset + nameAt;
        n[0] = UInt8(len);
        std::memcpy(n + 1, item.name->data(), len);
        nameAt += 1 + len;
      } else {
        WriteBE16(ref + 2, kResourceNoName);
      }
      ref[4] = item.attributes & UInt8(~kResChangedBit);
      ref[5] = UInt8(item.dataOffset >> 16);
      ref[6] = UInt8(item.dataOffset >> 8);
      ref[7] = UInt8(item.dataOffset);
      refAt += kReferenceSize;
    }
  }
  *header = h;
  *image = std::move(out);
  return noErr;
}

}  // namespace platform
