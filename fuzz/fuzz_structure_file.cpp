// The structure file's opening (either byte order) on an in-memory volume,
// then every resource read and the allocation checked.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/structure/CPseudoResFile.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "platform/Memory.h"

namespace {

// Both entry points share this one volume, made on the first call from either and never freed. It
// is set as the current volume before the pseudo resources are initialized, and no file may be
// created or opened before that.
MemoryPseudoResVolume* Volume() {
  static MemoryPseudoResVolume* volume = [] {
    auto* v = new MemoryPseudoResVolume;
    SetPseudoResVolume(v);
    InitPseudoResources();
    return v;
  }();
  return volume;
}

}  // namespace

// A sound seed: a new file with a few resources of two types, written back.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  MemoryPseudoResVolume* volume = Volume();
  const std::string path = "Disk:Seed.Q7B";
  const SInt16 ref = CreatePseudoResFile(path, 'Q706', 'Q7BS');
  if (ref == 0) return 0;
  // Ids 1 and 2 are 'TEXT' of 40 and 80 bytes, id 3 is 'STR#' of 120; byte i holds id + i, so the
  // contents differ.
  for (SInt16 id = 1; id <= 3; ++id) {
    Handle h = NewHandle(Size(40 * id));
    if (!h) break;
    for (Size i = 0; i < GetHandleSize(h); ++i) (*h)[i] = char(id + i);
    AddPseudoResource(h, id == 3 ? 'STR#' : 'TEXT', id);
  }
  UpdatePseudoResFile(ref);
  ClosePseudoResFile(ref, true);
  // The seed is taken from the volume only after the update and the close.
  const std::vector<UInt8> bytes = volume->Contents(path);
  fuzz::SeedCorpus(argc, argv, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryPseudoResVolume* volume = Volume();
  const std::string path = "Disk:Fuzz.Q7B";
  // Every input reuses one path, so the contents are set anew before each opening.
  volume->SetContents(path, std::vector<UInt8>(data, data + size));
  const SInt16 ref = OpenPseudoResFile(path, true);
  if (ref == 0) return 0;
  if (CPseudoResFile* f = FindPseudoResFile(ref)) {
    for (ResType type : f->GetTypes())
      for (SInt16 id : f->GetResourceIds(type)) {
        f->GetResource(type, id, true);
        SInt32 stamp = 0;
        // The copy belongs to the caller and is disposed of here; the handle from GetResource is
        // not.
        if (Handle copy = f->ReadResourceCopy(type, id, &stamp)) DisposeHandle(copy);
      }
    // Nothing is done with an outcome here: damaged allocation in the input is expected, and the
    // check has only to get through it.
    f->CheckAllocation(nullptr, nullptr);
  }
  ClosePseudoResFile(ref, false);
  return 0;
}
