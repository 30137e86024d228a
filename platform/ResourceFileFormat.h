// The byte layout of a resource file: a 16-byte header, the resource data
// (each a 4-byte length and the bytes) and the resource map (types,
// references, names). docs/formats/resource-file.md describes it byte by
// byte. This module only turns bytes into a map and a map back into bytes;
// the Resource Manager (platform/Resources.h) owns open files and handles.
//
// Everything read from a file is checked against the size of what holds it
// before it is used, so a damaged or hostile file gives mapReadErr, never a
// read outside the buffer or a huge allocation.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace platform {

constexpr UInt32 kResourceHeaderSize = 16;
// The header and the two reserved areas that follow it (system and
// application use) fill the first 256 bytes; the data starts after them.
constexpr UInt32 kResourceDataStart = 256;
constexpr UInt32 kResourceReservedSize = kResourceDataStart - kResourceHeaderSize;
// The map's own header: a copy of the file header, 4 bytes for the next map,
// the file reference, the attributes and the offsets of the two lists.
constexpr UInt32 kResourceMapHeaderSize = 28;
// Data offsets in a reference are 24 bits wide.
constexpr UInt32 kResourceMaxDataArea = 1u << 24;
constexpr UInt16 kResourceNoName = 0xFFFF;

struct ResourceFileHeader {
  UInt32 dataOffset = 0;
  UInt32 mapOffset = 0;
  UInt32 dataLength = 0;
  UInt32 mapLength = 0;
};

struct ResourceMapEntry {
  SInt16 id = 0;
  UInt8 attributes = 0;
  bool hasName = false;
  std::string name;       // the name's bytes (Mac Roman), at most 255
  UInt32 dataOffset = 0;  // from the start of the data area
};

struct ResourceMapType {
  ResType type = 0;
  std::vector<ResourceMapEntry> entries;
};

struct ResourceMap {
  UInt16 attributes = 0;
  std::vector<ResourceMapType> types;
};

// Reads the 16-byte file header and checks that data and map lie inside a
// file of fileSize bytes. noErr or mapReadErr.
[[nodiscard]] OSErr ParseResourceHeader(const UInt8* bytes, UInt64 fileSize,
                                        ResourceFileHeader* header);

// Parses mapLength bytes of map. Every offset and count is checked against
// the map, and every data offset against header.dataLength. noErr or
// mapReadErr; *map is complete only on noErr.
[[nodiscard]] OSErr ParseResourceMap(const UInt8* mapBytes, UInt32 mapLength,
                                     const ResourceFileHeader& header, ResourceMap* map);

// One resource to be written, with the bytes it holds now.
struct ResourceImageItem {
  SInt16 id = 0;
  UInt8 attributes = 0;               // the changed bit is never stored
  const std::string* name = nullptr;  // null: no name
  const UInt8* data = nullptr;
  UInt32 length = 0;
  UInt32 dataOffset = 0;  // out: where the writer put it in the data area
};

struct ResourceImageType {
  ResType type = 0;
  std::vector<ResourceImageItem> items;
};

// Lays out a whole compacted file: header, the reserved bytes (zero when
// reserved is null), data in map order, then the map. Fills each item's
// dataOffset and *header. paramErr when the data area or the map outgrows
// what its offsets can address.
[[nodiscard]] OSErr BuildResourceFileImage(const UInt8* reserved, UInt16 mapAttributes,
                                           std::vector<ResourceImageType>& types,
                                           std::vector<UInt8>* image, ResourceFileHeader* header);

}  // namespace platform
