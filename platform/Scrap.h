// The clipboard: one scrap for the whole program, holding at most one
// flavour of each four-character type. A server shares it with no other
// application; methods put data on it and read it back through the
// application's calls over these (framework/system/ScrapFunctions.h).
#pragma once

#include <utility>
#include <vector>

#include "platform/MacTypes.h"

// A type the scrap does not hold.
enum : OSErr { noScrapFlavorErr = -102 };

// The Scrap Manager's view of the same scrap. A ScrapRef names one generation
// of it: clearing the scrap starts a new generation, so a reference taken
// before the clear is refused rather than reading what someone put since.
struct OpaqueScrapRef;
using ScrapRef = OpaqueScrapRef*;
using ScrapFlavorType = OSType;
using ScrapFlavorFlags = UInt32;
enum : ScrapFlavorFlags {
  kScrapFlavorMaskNone = 0,
  kScrapFlavorMaskSenderOnly = 1,
  kScrapFlavorMaskTranslated = 2,
};
enum : OSStatus {
  duplicateScrapFlavorErr = -4989,
  badScrapRefErr = -4990,
  illegalScrapFlavorFlagsErr = -4997,
  illegalScrapFlavorSizeErr = -4999,
};

// The reference of the scrap as it is now; it changes with every clear.
OSStatus GetCurrentScrap(ScrapRef* scrap);
// Empties the scrap and starts a new generation.
OSStatus ClearCurrentScrap();
// Brings the scrap into memory: it always is here, so noErr.
OSStatus LoadScrap();
// Adds a flavour. A type already held is refused (duplicateScrapFlavorErr):
// a scrap is cleared before it is filled again. Flags other than the two
// masks, a negative size or missing data are refused.
OSStatus PutScrapFlavor(ScrapRef scrap, ScrapFlavorType type, ScrapFlavorFlags flags, Size size,
                        const void* data);
OSStatus GetScrapFlavorFlags(ScrapRef scrap, ScrapFlavorType type, ScrapFlavorFlags* flags);
OSStatus GetScrapFlavorSize(ScrapRef scrap, ScrapFlavorType type, Size* size);
// Copies at most *size bytes of the flavour into data; *size becomes the
// number copied.
OSStatus GetScrapFlavorData(ScrapRef scrap, ScrapFlavorType type, Size* size, void* data);

namespace platform::sim {

// Empties the scrap between test cases.
void ResetScrap();

// Replaces the whole scrap as another program copying would: a new
// generation holding exactly these flavours (no flags).
void ReplaceScrapFromOutside(const std::vector<std::pair<OSType, std::vector<UInt8>>>& flavors);

}  // namespace platform::sim
