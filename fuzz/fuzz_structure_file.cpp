// The structure file's opening (either byte order) on an in-memory volume,
// then every resource read and the allocation checked.
#include <cstdint>
#include <vector>

#include "engine/structure/CPseudoResFile.h"
#include "engine/structure/CPseudoResManager.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "platform/Memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryPseudoResVolume* volume = [] {
    auto* v = new MemoryPseudoResVolume;
    SetPseudoResVolume(v);
    InitPseudoResources();
    return v;
  }();
  const std::string path = "Disk:Fuzz.Q7B";
  volume->SetContents(path, std::vector<UInt8>(data, data + size));
  const SInt16 ref = OpenPseudoResFile(path, true);
  if (ref == 0) return 0;
  if (CPseudoResFile* f = FindPseudoResFile(ref)) {
    for (ResType type : f->GetTypes())
      for (SInt16 id : f->GetResourceIds(type)) {
        f->GetResource(type, id, true);
        SInt32 stamp = 0;
        if (Handle copy = f->ReadResourceCopy(type, id, &stamp)) DisposeHandle(copy);
      }
    f->CheckAllocation(nullptr, nullptr);
  }
  ClosePseudoResFile(ref, false);
  return 0;
}
