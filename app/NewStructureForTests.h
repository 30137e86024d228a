// Test support: a structure file as a newly made database has it, with its
// preferences record ('PRQ7' 0: no table, the current format) and an empty
// menu bar list ('LIBA' 0), the two resources every opening reads.
#pragma once

#include <string>

#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace apptest {

// Creates the file at a colon path; answers whether it was made. Without
// `menuBarList` the structure lacks 'LIBA' 0 and cannot be opened.
inline bool MakeNewStructure(const std::string& colonPath, bool menuBarList = true) {
  const SInt16 ref = CreatePseudoResFile(colonPath, 'Q706', 'BAS5');
  if (ref <= 0) return false;
  Handle prefs = NewHandleClear(kStructurePrefsHeaderSize);
  UInt8* p = reinterpret_cast<UInt8*>(*prefs);
  p[kPrFormatVersion] = kStructureFormatVersion;
  platform::WriteBE16(p + kPrSignature, UInt16(kStructurePrefsSignature));
  AddPseudoResource(prefs, 'PRQ7', 0);
  if (menuBarList) AddPseudoResource(NewHandleClear(2), kMenuBarListType, 0);
  const bool ok = PseudoResError() == noErr;
  ClosePseudoResFile(ref, true);
  return ok;
}

}  // namespace apptest
