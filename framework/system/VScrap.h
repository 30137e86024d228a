// VScrap: the framework's typed view of a scrap, read and written by
// flavour type ('TEXT', 'utxt', 'PICT' or any other four-character type).
// VClipScrap implements it over the Scrap Manager's current scrap, which it
// fetches afresh on every call, so a scrap cleared or replaced by someone
// else is never read through a stale reference. The framework makes one
// VClipScrap at start-up (Framework().clipScrap).
//
// Scrap Manager failures never raise: the calls answer null, 0 or false.
#pragma once

#include <memory>
#include <vector>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VString;

class VScrap : public VObject {
 public:
  VScrap() = default;
  ~VScrap() override;
  // The registered flavour types present on the scrap now.
  virtual SInt32 CountAvailableFlavors() = 0;
  virtual bool HasFlavor(OSType type) = 0;
  // A new handle holding the flavour's bytes, owned by the caller; null when
  // the flavour is absent or cannot be read.
  virtual Handle GetFlavorData(OSType type) = 0;
  // 0 when the flavour is absent.
  virtual SInt32 GetFlavorSize(OSType type) = 0;
  virtual bool PutFlavor(OSType type, const void* data, SInt32 size) = 0;

  // Offers the text twice, 'utxt' (UTF-16) first, then 'TEXT' (Mac Roman).
  // False only when no handle could be had (nothing is put then).
  bool PutText(const VString& text);
};

// One registered flavour type of a clipboard scrap.
struct ScrapFlavorEntry {
  OSType type = 0;
  SInt16 useCount = 0;  // times the type was registered
  UInt8 available = 0;  // held by the scrap at the last CountAvailableFlavors
};

class VClipScrap : public VScrap {
 public:
  // Registers 'TEXT' and then 'PICT'.
  VClipScrap();
  ~VClipScrap() override;
  // Sets every entry's available flag through HasFlavor, in registration
  // order, and counts the set ones.
  SInt32 CountAvailableFlavors() override;
  bool HasFlavor(OSType type) override;
  Handle GetFlavorData(OSType type) override;
  SInt32 GetFlavorSize(OSType type) override;
  // Puts without clearing first (clearing is the caller's business). A type
  // that is not registered is put all the same and stays unregistered: the
  // list names what the program offers to read, not what it wrote.
  bool PutFlavor(OSType type, const void* data, SInt32 size) override;

  // Counts the type once more, appending it when new; answers its entry.
  ScrapFlavorEntry* AddFlavor(OSType type);
  // The type of the n-th (from 1) entry found available by the last
  // CountAvailableFlavors; 0 when there are fewer.
  OSType GetAvailableFlavor(SInt32 n) const;
  SInt32 GetFlavorCount() const { return SInt32(fFlavors.size()); }
  const ScrapFlavorEntry& FlavorAt(SInt32 i) const { return *fFlavors[size_t(i)]; }

 private:
  std::vector<std::unique_ptr<ScrapFlavorEntry>> fFlavors;
};
