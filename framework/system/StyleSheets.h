// The program-wide style sheet table: named fonts (font, size and face, one
// variant per platform) that forms, lists and layouts refer to by id. It is
// loaded from the open structure, converted from the older layout when that
// is all the structure has, and made from the application's default entry
// when the structure has none; variant 3 is the one this platform uses.
//
// Layouts (big-endian, byte offsets): a table is a count word, a header word
// and the entries. A newer entry is 376 bytes: a 32-byte name, the id, the
// variant count (5) and five 68-byte font specifications (a 64-byte name,
// the font number filled in when loaded, the size, the face). An older entry
// is 238 bytes: name, id and three specifications. A font name whose length
// byte has its high bit set names a reserved font: -(byte as signed) - 2.
#pragma once

#include "platform/Files.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

inline constexpr Size kStyleSheetTableHeaderBytes = 4;
inline constexpr Size kStyleSheetEntryBytes = 376;
inline constexpr Size kOldStyleSheetEntryBytes = 238;
inline constexpr Size kStyleSheetEntryIdOffset = 32;
inline constexpr Size kStyleSheetEntryVariantCountOffset = 34;
inline constexpr Size kStyleSheetEntryVariantsOffset = 36;
inline constexpr Size kOldStyleSheetEntrySpecsOffset = 34;
inline constexpr Size kStyleFontSpecBytes = 68;
inline constexpr Size kStyleFontSpecNumberOffset = 64;
inline constexpr Size kStyleFontSpecSizeOffset = 66;
inline constexpr Size kStyleFontSpecFaceOffset = 67;
inline constexpr SInt16 kStyleSheetVariantCount = 5;
// The variant this platform uses.
inline constexpr SInt16 kCurrentStyleSheetVariant = 3;
// The header word of a table in memory once loaded, and of one the program
// makes.
inline constexpr UInt16 kLoadedStyleSheetTableWord = 376;
inline constexpr UInt16 kNewStyleSheetTableWord = 1;
// The structure's resources and the application's default entry.
inline constexpr ResType kStyleSheetTableType = 'Stlx';
inline constexpr ResType kOldStyleSheetTableType = 'Styl';
inline constexpr ResType kStyleSheetListType = 'Stl#';
inline constexpr SInt16 kStructureStyleSheetTableId = 128;
inline constexpr SInt16 kDefaultStyleSheetId = 803;
// The style resource file a structure may have beside it: its 'Stlx' 128
// replaces the structure's table when the table is loaded.
inline constexpr const char* kStyleResourceFileName = "Styles.RSR";

// How the table reaches the open structure; app/PreferenceServices.cpp
// installs these when it starts. Empty calls: no structure (nothing read or
// written).
struct StyleSheetSources {
  // A resource of the structure (the structure keeps it), null when missing.
  Handle (*getResource)(ResType type, SInt16 id) = nullptr;
  // Adds or replaces one; the structure takes the handle.
  void (*addResource)(Handle block, ResType type, SInt16 id) = nullptr;
  OSErr (*save)() = nullptr;
  // The style resource file beside the structure; false when there is none.
  bool (*styleResourceFile)(FSRef* file) = nullptr;
};
StyleSheetSources& CurrentStyleSheetSources();

// Loads the table unless it is loaded.
void LoadStyleSheets();
// The font, size and face of the style sheet (each out may be null). Id -1
// clears the lookup cache; an id no entry holds gives font 1, size 0, face 0.
void GetStyleSheetFont(SInt16 id, SInt16* font, SInt16* size, Style* face);
// Sets the style sheet's font, size and face (with `extraFace` added) on the
// current port.
void SetStyleSheetFont(SInt16 id, Style extraFace);
// Ascent + descent + leading of the style sheet's font.
SInt16 GetStyleSheetLineHeight(SInt16 id);
// Makes the table from the resource chain's 'Stlx' id (else 'Stl#' id + 1,
// else 'Stl#' id) and answers the previous one, which the caller gives back
// with SetStyleSheetTable.
Handle LoadStyleSheetsFromResources(SInt16 id);
// Makes the handle the table; the table it replaces is disposed.
void SetStyleSheetTable(Handle table);
// The style sheets of a block of form ids (the block's first id) made the
// table while forms of that block load, read as LoadStyleSheetsFromResources
// reads them; answers the previous table, which RestoreStyleSheets puts
// back (the block's table is then disposed).
Handle SelectStyleSheets(SInt16 idBlock);
void RestoreStyleSheets(Handle previous);
// The table (null until loaded).
Handle StyleSheetTable();
// A table of the newer kind: the same handle when it is one, a new handle
// (the old one stays the caller's) when it is of the older kind, null when
// it is neither or its count word disagrees with its size.
Handle ConvertStyleSheets(Handle table);
// Fills in the font number of each entry's variant 3 from its name.
void ResolveStyleSheetFonts(Handle table);
// Whether the table's size is a whole number of 376-byte entries and, when
// it is also one of 238-byte entries, every variant count is 5.
bool IsExtendedStyleTable(Handle table);

// Disposes the table (quit, tests).
void DisposeStyleSheets();
