// The list boxes' program-wide defaults: the cell font, the header font and
// the cell format that every column and header without its own uses. They
// are made when the framework starts (InstallListBoxHooks, run by app/ before
// the framework starts) and deleted when it ends. Owners copy a default
// (VGridFont::CopyFrom with 255) into their own object before changing
// anything; the layout editor's list box objects overwrite the defaults from
// the form editor's.
#pragma once

class VGridFont;
class VGridFormat;

struct GridDefaultsState {
  VGridFont* cellFont = nullptr;
  VGridFont* headerFont = nullptr;
  VGridFormat* cellFormat = nullptr;
};
GridDefaultsState& GridDefaults();

// The defaults; each is made on first use when the framework has not made
// it (a test without the start-up), so callers never see null.
VGridFont& DefaultCellFont();
VGridFont& DefaultHeaderFont();
VGridFormat& DefaultCellFormat();

// Makes the three defaults with their initial values (those that exist
// already are kept).
void InitGridDefaults();
// Deletes the three; the next use makes them again.
void EndGridDefaults();
// Puts every default back to its initial values (tests, and the start of a
// new structure).
void ResetGridDefaults();

// Lets the framework make the defaults when it starts and delete them when
// it ends (members of HostHooks()); app/ runs it before InitFramework.
void InstallListBoxHooks();
