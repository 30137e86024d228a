// Test support: a structure file as a newly made database has it, with its
// preferences record ('PRQ7' 0: no table, the current format) and an empty
// menu bar list ('LIBA' 0), the two resources every opening reads, and its
// companion resource file "<name>.RSR", without which it does not open.
#pragma once

#include <string>

#include "engine/data/base/FileExtension.h"
#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/ResourceFileOpening.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"

namespace apptest {

// The companion resource file of the structure at a colon path: an empty
// one, unless a structure made there before left one.
inline bool MakeStructureCompanion(const std::string& structureColonPath) {
  FSRef structure;
  if (FSMakeRefFromColonPath(structureColonPath, &structure) != noErr) return false;
  FSRef companion;
  if (ReplaceFileExtension(structure, "RSR", &companion) != noErr) return false;
  return FSRefExists(companion) == noErr ||
         CreateResourceFileSpec(companion, 'Q706', 'BAS5', false) == noErr;
}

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
  return ok && MakeStructureCompanion(colonPath);
}

}  // namespace apptest
