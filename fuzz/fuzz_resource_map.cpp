// The resource file's header and map reader, on the bytes alone and through
// the Resource Manager's opening with every resource loaded.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Memory.h"
#include "platform/ResourceFileFormat.h"
#include "platform/Resources.h"

// A sound seed: two types, named and unnamed resources.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static const std::string kName = "named";
  // Lengths of 3, 200 and 0 bytes, so the seed also holds a resource with no data. The arrays are
  // static because the items below only point into them, and they must outlive the building of the
  // image.
  static const std::vector<UInt8> kData[] = {{1, 2, 3}, std::vector<UInt8>(200, 7), {}};
  std::vector<platform::ResourceImageType> types(2);
  types[0].type = 'TEST';
  types[1].type = 'OTHR';
  for (size_t i = 0; i < 3; ++i) {
    platform::ResourceImageItem item;
    item.id = SInt16(128 + i);
    item.name = i == 0 ? &kName : nullptr;
    item.data = kData[i].data();
    item.length = UInt32(kData[i].size());
    // With i % 2, items 0 and 2 (ids 128 and 130) go under 'TEST' and item 1 (id 129) under
    // 'OTHR'; only 128 has a name.
    types[i % 2].items.push_back(item);
  }
  std::vector<UInt8> image;
  platform::ResourceFileHeader header;
  if (platform::BuildResourceFileImage(nullptr, 0, types, &image, &header) == noErr)
    fuzz::SeedCorpus(argc, argv, image);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::ResourceFileHeader header;
  // The map's offset and length come from the input, so they are used only once the header has
  // been accepted against size.
  if (size >= platform::kResourceHeaderSize &&
      platform::ParseResourceHeader(data, size, &header) == noErr) {
    platform::ResourceMap map;
    IgnoreError(platform::ParseResourceMap(data + header.mapOffset, header.mapLength, header, &map),
                "a refused map is an answer");
  }
  // The same bytes go through the file path even when the direct parse refused them.
  fuzz::PutFile("Fuzz.rsrc", data, size);
  const SInt16 ref = platform::OpenResFileAtPath(fuzz::ScratchFolder() + "/Fuzz.rsrc", fsRdPerm);
  if (ref == -1) return 0;
  // Indexes of types and resources start at 1.
  for (SInt16 t = 1; t <= Count1Types(); ++t) {
    ResType type = 0;
    Get1IndType(&type, t);
    for (SInt16 i = 1; i <= Count1Resources(type); ++i) Get1IndResource(type, i);
  }
  CloseResFile(ref);
  return 0;
}
