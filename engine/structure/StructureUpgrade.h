// Bringing a structure of an older version (formats 10 to 14 of 'PRQ7' 0)
// up to the current format at its opening: the settings older versions kept
// in the structure's resource file move to the structure's preferences, old
// menu references and flags are mended, and the users and groups are stored
// scrambled. The gate asks first; a declined upgrade leaves the structure
// untouched.
//
// Nobody is at the console of a server, so the confirmation goes to the
// Responder as a question whose default button changes the structure for
// good: the daemon's policy declines it unless the setting
// "upgrade-structure" is "yes" (or the server runs as a service and the
// application holds 'TRUC' 128).
#pragma once

#include <string>

#include "platform/MacTypes.h"

inline constexpr const char* kUpgradeStructureSetting = "upgrade-structure";
// The format versions the upgrade takes.
inline constexpr UInt8 kOldestUpgradedFormat = 10;
inline constexpr UInt8 kNewestUpgradedFormat = 14;

// Asks to confirm a change of the structure that older versions cannot
// undo (the form "ConvertConfirm", its message shown). True without asking
// when the application holds 'TRUC' 128 and the server runs as a service.
// `setting` is the server setting whose "yes" lets the daemon accept.
bool ConfirmStructureChange(const std::string& message,
                            const char* setting = kUpgradeStructureSetting);

// The upgrade's gate for a 'PRQ7' 0 image: false, with nothing shown, when
// its format is not 10 to 14; otherwise the two notices (STR# 400 items 12
// and 14) and the confirmation (STR# 1012 item 2). `flag` is kept for the
// callers and not read.
bool CheckStructureUpgrade(Handle structurePrefs, bool flag);

// With the structure resource file holding 'INQ7' 1 of version 6 and 'INQ7'
// 0 of version 5: 'INQ7' 0 leaves that file and 'INQ7' 1 becomes the
// structure's 'INQ7' 0. Anything else changes nothing.
void UpgradeInfoResource();

// Moves and mends the settings of an older structure (see the file's head);
// the structure resource file must be open. 0, or the storage's error of
// the users and groups.
[[nodiscard]] OSErr UpgradeStructureSettings();

// The menu items of every bar: ":131,n" references renumbered, negative
// numbers at item offset 74 cleared; a changed bar is saved.
void UpgradeMenuItemReferences();
// Once per structure ('VLFG' -2, 'MNFG' -2): old flag bits of every menu
// item cleared.
void ClearOldMenuItemFlags();
void ClearOldMenuBarFlags();
// At every opening: cached layouts ('LAYC') removed; the older choice
// lists ('ENQ7') stay where they are until the choice-list layer takes
// them (logged once per opening).
void MigrateChoiceListResources();
// Each entry of the choice-list table whose older list ('ENQ7') exists is
// handed to the choice-list layer, which turns it into a 'List' of the same
// id; without the layer, or when it fails, the list stays and is logged.
void ConvertOldChoiceLists();

// The choice-list layer (forms/entry/ChoiceLists.cpp, which sits above the
// engine), installed by app/ at start through forms::InstallChoiceListLayer.
// convertOldList turns 'ENQ7' id into 'List' id and removes the 'ENQ7';
// noErr or the error (the 'ENQ7' then stays). Empty: every older list
// stays and is logged.
struct ChoiceListUpgradeHooks {
  OSErr (*convertOldList)(SInt16 id) = nullptr;
};
ChoiceListUpgradeHooks& CurrentChoiceListUpgradeHooks();

// The gate, the info resource, the settings, then format 15 written into
// 'PRQ7' 0 and saved with a flush: noErr, or 3 when declined or failed
// (nothing is written then but what the settings step did).
[[nodiscard]] OSErr UpgradeStructure(bool flag);

// Compiled code never runs here; true when the structure carries it
// ('MPPC' 130).
bool IsStructureCompiled();
