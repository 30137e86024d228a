/*
 * Keeps one table of style sheets in memory and answers font, size and face queries from it by
 * style id. The first query loads the table: a style file beside the structure is copied into it
 * first, then the structure's table is taken in the new or old form, and the application's default
 * entry is the last resort. Old tables are widened and font names resolved to numbers before use.
 * The table in gStyleSheets is owned here, while resource handles are borrowed and so copied.
 * Whatever replaces the table must also clear the lookup cache, whose index is valid for one table
 * only.
 */
#include "framework/system/StyleSheets.h"

#include <cstring>

#include "framework/system/DrawingUtilities.h"
#include "framework/system/ResourceFileOpening.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"

namespace {

// A cachedIndex of -1 beside a real cachedId records a miss, so asking again for an absent id does
// not scan the table again.
struct StyleSheetState {
  Handle table = nullptr;
  SInt16 cachedId = -1;
  SInt32 cachedIndex = -1;
};
StyleSheetState gStyleSheets;
StyleSheetSources gStyleSheetSources;

// The pointer lasts only until the block moves, so take it afresh after calls that may allocate.
UInt8* TableBytes(Handle table) { return reinterpret_cast<UInt8*>(*table); }

// Gives -1 when the bytes after the header are not a whole number of entries; a table with only a
// header has 0.
SInt32 EntryCountFromSize(Handle table, Size entryBytes) {
  const Size body = GetHandleSize(table) - kStyleSheetTableHeaderBytes;
  if (body < 0 || body % entryBytes != 0) return -1;
  return SInt32(body / entryBytes);
}

// The count word must describe the bytes there are: a table that says
// otherwise is refused, never read past.
bool CountWordMatches(Handle table, SInt32 entries) {
  return entries >= 0 && SInt32(platform::ReadBE16(TableBytes(table))) == entries;
}

UInt8* Variant(UInt8* entry, SInt16 variant) {
  return entry + kStyleSheetEntryVariantsOffset + variant * kStyleFontSpecBytes;
}

SInt16 FontNumberOfName(const UInt8* spec) {
  const UInt8 length = spec[0];
  // A reserved font: 0xFE is font 0, 0xFD font 1.
  if (length & 0x80) return SInt16(-SInt16(SInt8(length)) - 2);
  Str255 name;
  // The name ends where the font number begins, so a larger length byte is cut to the room between
  // them.
  name[0] =
      length > kStyleFontSpecNumberOffset - 1 ? UInt8(kStyleFontSpecNumberOffset - 1) : length;
  std::memcpy(name + 1, spec + 1, name[0]);
  // A name that the system does not know gives font 0.
  SInt16 number = 0;
  GetFNum(name, &number);
  return number;
}

void ClearLookupCache() {
  gStyleSheets.cachedId = -1;
  gStyleSheets.cachedIndex = -1;
}

// A copy of a handle we do not own; null when memory is short.
Handle CopyOf(Handle h) {
  if (h == nullptr) return nullptr;
  // HandToHand replaces the handle in its argument with the new one, so it works on a local and h
  // stays the original.
  Handle copy = h;
  return HandToHand(&copy) == noErr ? copy : nullptr;
}

// Writes a copy of the table into the structure as 'Stlx' 128 and saves.
void StoreInStructure(Handle table) {
  const StyleSheetSources& s = gStyleSheetSources;
  if (s.addResource == nullptr) return;
  // The structure gets its own copy, so the caller keeps its table and can go on to change or
  // dispose it.
  Handle copy = CopyOf(table);
  if (copy == nullptr) return;
  s.addResource(copy, kStyleSheetTableType, kStructureStyleSheetTableId);
  if (s.save) IgnoreStatus(s.save(), "the table in memory serves; the structure keeps its old one");
}

Handle GetStructureResource(ResType type) {
  const auto get = gStyleSheetSources.getResource;
  return get ? get(type, kStructureStyleSheetTableId) : nullptr;
}

// Step 1: a style resource file beside the structure replaces its table.
void TakeStyleResourceFile() {
  FSRef file;
  if (gStyleSheetSources.styleResourceFile == nullptr ||
      !gStyleSheetSources.styleResourceFile(&file))
    return;
  const SInt16 saved = CurResFile();
  const SInt16 ref = OpenResourceFileSpec(file, fsRdPerm);
  if (ref <= 0) return;
  // Looks only in the file just opened; GetResource would also find a table in other files of the
  // chain.
  Handle found = Get1Resource(kStyleSheetTableType, kStructureStyleSheetTableId);
  if (found != nullptr) {
    // The copy has to be made before the resource is released and its file closed.
    StoreInStructure(found);
    ReleaseResource(found);
  }
  CloseResFile(ref);
  // If saved equals ref, the file that was current has just been closed and there is nothing to go
  // back to.
  if (saved != ref) UseResFile(saved);
}

// Step 4: one entry from the application's default style sheet.
Handle MakeDefaultTable() {
  // The default has the old resource type but must hold at least one entry of the wide layout,
  // which is copied unchanged.
  Handle entry = GetResource(kOldStyleSheetTableType, kDefaultStyleSheetId);
  if (entry == nullptr || GetHandleSize(entry) < kStyleSheetEntryBytes) return nullptr;
  Handle table = NewHandleClear(kStyleSheetTableHeaderBytes + kStyleSheetEntryBytes);
  if (table == nullptr) return nullptr;
  platform::WriteBE16(TableBytes(table), 1);
  platform::WriteBE16(TableBytes(table) + 2, kNewStyleSheetTableWord);
  std::memcpy(TableBytes(table) + kStyleSheetTableHeaderBytes, *entry,
              size_t(kStyleSheetEntryBytes));
  ResolveStyleSheetFonts(table);
  return table;
}

}  // namespace

StyleSheetSources& CurrentStyleSheetSources() { return gStyleSheetSources; }

bool IsExtendedStyleTable(Handle table) {
  if (table == nullptr) return false;
  const SInt32 entries = EntryCountFromSize(table, kStyleSheetEntryBytes);
  if (entries < 0) return false;
  // If the size fits only the wide entry, that settles it. If it fits both sizes, each entry must
  // carry the expected variant count. A table without entries passes, since the loop has nothing
  // to reject.
  if (EntryCountFromSize(table, kOldStyleSheetEntryBytes) < 0) return true;
  for (SInt32 i = 0; i < entries; ++i) {
    const UInt8* entry =
        TableBytes(table) + kStyleSheetTableHeaderBytes + i * kStyleSheetEntryBytes;
    if (platform::ReadBE16(entry + kStyleSheetEntryVariantCountOffset) !=
        UInt16(kStyleSheetVariantCount))
      return false;
  }
  return true;
}

// The result tells the caller what to dispose: the same handle when the table was already wide, a
// new one when it was converted, null when it was refused or memory was short. The argument is
// never disposed here.
Handle ConvertStyleSheets(Handle table) {
  if (table == nullptr) return nullptr;
  if (IsExtendedStyleTable(table))
    return CountWordMatches(table, EntryCountFromSize(table, kStyleSheetEntryBytes)) ? table
                                                                                     : nullptr;
  const SInt32 entries = EntryCountFromSize(table, kOldStyleSheetEntryBytes);
  if (!CountWordMatches(table, entries)) return nullptr;
  Handle wide = NewHandleClear(kStyleSheetTableHeaderBytes + Size(entries) * kStyleSheetEntryBytes);
  if (wide == nullptr) return nullptr;
  // Brings over the count word too; the count is the same, as each old entry becomes one wide
  // entry.
  std::memcpy(*wide, *table, size_t(kStyleSheetTableHeaderBytes));
  for (SInt32 i = 0; i < entries; ++i) {
    const UInt8* old =
        TableBytes(table) + kStyleSheetTableHeaderBytes + i * kOldStyleSheetEntryBytes;
    UInt8* entry = TableBytes(wide) + kStyleSheetTableHeaderBytes + i * kStyleSheetEntryBytes;
    std::memcpy(entry, old, size_t(kStyleSheetEntryVariantCountOffset));  // name and id
    platform::WriteBE16(entry + kStyleSheetEntryVariantCountOffset, kStyleSheetVariantCount);
    const UInt8* specs = old + kOldStyleSheetEntrySpecsOffset;
    // The three old specs become variants 0 to 2. Variant 3 repeats the first spec and variant 4
    // the third.
    std::memcpy(Variant(entry, 0), specs, size_t(3 * kStyleFontSpecBytes));
    std::memcpy(Variant(entry, 3), specs, size_t(kStyleFontSpecBytes));
    std::memcpy(Variant(entry, 4), specs + 2 * kStyleFontSpecBytes, size_t(kStyleFontSpecBytes));
  }
  return wide;
}

// Overwrites the stored font number with the one the name has on this system, and only in the
// variant that queries read. Null and old-layout tables are left alone.
void ResolveStyleSheetFonts(Handle table) {
  if (table == nullptr || !IsExtendedStyleTable(table)) return;
  const SInt32 entries = EntryCountFromSize(table, kStyleSheetEntryBytes);
  for (SInt32 i = 0; i < entries; ++i) {
    UInt8* spec =
        Variant(TableBytes(table) + kStyleSheetTableHeaderBytes + i * kStyleSheetEntryBytes,
                kCurrentStyleSheetVariant);
    platform::WriteBE16(spec + kStyleFontSpecNumberOffset, UInt16(FontNumberOfName(spec)));
  }
}

void LoadStyleSheets() {
  // A table already installed, by whatever route, is kept. If loading ends without one, the next
  // call tries again.
  if (gStyleSheets.table != nullptr) return;
  // Must come first, because the steps below read the structure's table that this may replace.
  TakeStyleResourceFile();
  Handle table = nullptr;
  bool refused = false;
  if (Handle held = GetStructureResource(kStyleSheetTableType)) {
    table = CopyOf(held);
    if (table != nullptr && ConvertStyleSheets(table) != table) {
      DisposeHandle(table);
      table = nullptr;
      refused = true;
    }
  } else if (Handle old = GetStructureResource(kOldStyleSheetTableType)) {
    table = ConvertStyleSheets(old);
    // A table that was already wide comes back as the structure's own handle, so it needs a copy
    // before it is kept.
    if (table == old) table = CopyOf(old);
    // Stored under the new type, so the next load finds it in the first branch.
    if (table != nullptr) StoreInStructure(table);
    refused = table == nullptr;
  }
  if (table != nullptr) {
    ResolveStyleSheetFonts(table);
  } else {
    table = MakeDefaultTable();
    // A structure's table that cannot be read is left as it is: the default
    // serves in memory only.
    if (table != nullptr && !refused) StoreInStructure(table);
  }
  // Written after the copies for the structure were made, so only the table in memory carries this
  // mark.
  if (table != nullptr) platform::WriteBE16(TableBytes(table) + 2, kLoadedStyleSheetTableWord);
  gStyleSheets.table = table;
  ClearLookupCache();
}

// An id that is not found gives the application font, size 0 and a plain face. Null result
// pointers are skipped.
void GetStyleSheetFont(SInt16 id, SInt16* font, SInt16* size, Style* face) {
  SInt16 f = applicationFont;
  SInt16 s = 0;
  Style st = normal;
  LoadStyleSheets();
  // -1 marks an empty cache, so it cannot be looked up as an id; it gives the defaults and empties
  // the cache.
  if (id == -1) {
    ClearLookupCache();
  } else if (Handle table = gStyleSheets.table) {
    if (id != gStyleSheets.cachedId) {
      gStyleSheets.cachedIndex = -1;
      const SInt32 entries = EntryCountFromSize(table, kStyleSheetEntryBytes);
      // The scan runs to the end, so of several entries with the same id the last one counts.
      for (SInt32 i = 0; i < entries; ++i) {
        const UInt8* entry =
            TableBytes(table) + kStyleSheetTableHeaderBytes + i * kStyleSheetEntryBytes;
        if (SInt16(platform::ReadBE16(entry + kStyleSheetEntryIdOffset)) == id)
          gStyleSheets.cachedIndex = i;
      }
      gStyleSheets.cachedId = id;
    }
    if (gStyleSheets.cachedIndex >= 0) {
      UInt8* spec = Variant(TableBytes(table) + kStyleSheetTableHeaderBytes +
                                gStyleSheets.cachedIndex * kStyleSheetEntryBytes,
                            kCurrentStyleSheetVariant);
      f = SInt16(platform::ReadBE16(spec + kStyleFontSpecNumberOffset));
      s = spec[kStyleFontSpecSizeOffset];
      st = spec[kStyleFontSpecFaceOffset];
    }
  }
  if (font) *font = f;
  if (size) *size = s;
  if (face) *face = st;
}

void SetStyleSheetFont(SInt16 id, Style extraFace) {
  SInt16 font = 0;
  SInt16 size = 0;
  Style face = normal;
  GetStyleSheetFont(id, &font, &size, &face);
  SetTextFontMapped(font);
  TextSize(size);
  // The extra face is added to the style's own; it cannot take a bit away.
  TextFace(Style(face | extraFace));
}

// Measures by setting the style in the current port, or in a temporary one when there is none, and
// afterwards puts back the port's font, size and face.
SInt16 GetStyleSheetLineHeight(SInt16 id) {
  GrafPtr current = nullptr;
  GetPort(&current);
  GrafPtr temporary = current == nullptr ? CreateNewPort() : nullptr;
  if (temporary) SetPort(temporary);
  GrafPtr port = temporary ? temporary : current;
  const SInt16 font = GetPortTextFont(port);
  const SInt16 size = GetPortTextSize(port);
  const Style face = GetPortTextFace(port);
  SetStyleSheetFont(id, normal);
  FontInfo info{};
  GetFontInfo(&info);
  // These calls act on the current port, so they must come before the port is switched back.
  TextFont(font);
  TextSize(size);
  TextFace(face);
  if (temporary) {
    // The temporary port must stop being current before it is disposed.
    SetPort(current);
    DisposePort(temporary);
  }
  return SInt16(info.ascent + info.descent + info.leading);
}

// Installs another table and hands the previous one to the caller, who then owns it. For id 5 it
// tries the new type 5, then list 6, then list 5. If none is usable the table becomes null, and
// the next font query loads the structure's again.
Handle LoadStyleSheetsFromResources(SInt16 id) {
  Handle found = GetResource(kStyleSheetTableType, id);
  if (found == nullptr) found = GetResource(kStyleSheetListType, SInt16(id + 1));
  if (found == nullptr) found = GetResource(kStyleSheetListType, id);
  Handle table = nullptr;
  if (found != nullptr) {
    table = ConvertStyleSheets(found);
    if (table == found) table = CopyOf(found);
  }
  ResolveStyleSheetFonts(table);
  Handle previous = gStyleSheets.table;
  gStyleSheets.table = table;
  ClearLookupCache();
  return previous;
}

// Takes ownership of the handle. Setting the table already in place must not dispose it, hence the
// comparison.
void SetStyleSheetTable(Handle table) {
  if (gStyleSheets.table != table) DisposeHandle(gStyleSheets.table);
  gStyleSheets.table = table;
  ClearLookupCache();
}

Handle SelectStyleSheets(SInt16 idBlock) { return LoadStyleSheetsFromResources(idBlock); }

// Disposes the selected table and puts back the one SelectStyleSheets returned, so the two calls
// must be paired.
void RestoreStyleSheets(Handle previous) { SetStyleSheetTable(previous); }

// The handle is only lent, and is null before the first load, as this does not start one.
Handle StyleSheetTable() { return gStyleSheets.table; }

void DisposeStyleSheets() {
  DisposeHandle(gStyleSheets.table);
  // Resets the table and cache but not the sources, so the next query can load again.
  gStyleSheets = StyleSheetState{};
}
