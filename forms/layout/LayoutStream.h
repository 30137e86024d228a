// The layout chunk stream: a stored form ('FOQ7' data starting 'FORM', or
// 'MROF' in the swapped order) whose top chunk is a FORM of type LAYO. The
// form-level chunks (Vers, FLAG, PAG#, PAGE, Layr, KhPr, Nam#, Thm#, FON#,
// CCQ7, the DRAW and FONT state chunks, SATT and DfSt) stand around the
// objects' own chunks, page by page, page 0 first; a group's children follow
// it in a FORM OBJG. The byte layout is docs/formats/layout-stream.md.
//
// Two readers share one reader state and one form-level chunk reader:
// - the design-time reader (LoadLayoutObjects) keeps the layout objects in a
//   page table, for LayoutEditor;
// - the run-time reader (ReadLayoutStream) turns each object into its
//   record (MakeObjectRecord), links it into its page of a new form record
//   and deletes the object at once.
// A third call (GetFormStreamVersion) reads only the Vers chunk.
//
// A stored form is outside input: every count and size is checked against
// the chunk and against the model's limits before anything is allocated.
// The limits and what breaking them gives:
// - PAG# after the first PAGE or object, or a second PAG#: -9;
// - an object or a PAGE past page count + 1 pages (a PAGE beyond the
//   count's pages, or any object after the last allowed PAGE): -9;
// - a size object name beyond 31 characters ends FLAG's reading with an
//   empty name; the other names and texts keep their first 31 characters;
// - FLAG item 9's byte count beyond 8: its first 8 bytes are the mask, the
//   rest is passed over; a count passing the chunk is -9;
// - a FONT chunk longer than 12 bytes is read for its first 12.
// A list box ('GDTL') is read only through the chunk makers
// forms/listbox/layout/ui installs (LayoutListBoxMakers): without one the stream does not load (-9,
// logged once per form id), as nothing else can know where the list box's
// own chunks end.
#pragma once

#include <type_traits>
#include <vector>

#include "forms/layout/IFFFile.h"
#include "forms/layout/LayoutChunkBody.h"
#include "forms/layout/LayoutObject.h"
#include "platform/MacTypes.h"

namespace forms {

inline constexpr OSType kLayoutStreamType = MakeOSType("LAYO");
inline constexpr OSType kLooseObjectsType = MakeOSType("OBJS");
inline constexpr OSType kGroupChildrenType = MakeOSType("OBJG");
// A parse's allocation failure.
inline constexpr SInt32 kLayoutStreamMemory = -36;
inline constexpr SInt32 kLayoutLayerCount = 10;

// One design layer: two flags and a name (at most 31 characters).
struct LayoutLayer {
  UInt8 flagA = 1;
  UInt8 flagB = 1;
  Str31 name = {0};
};

// The form properties the FLAG, Vers, KhPr and Layr chunks carry.
struct LayoutFormProperties {
  UInt8 optionA = 0;
  UInt32 eventMask[2] = {0, 0};
  SInt16 minWidth = 0;
  SInt16 maxWidth = 32767;
  SInt16 minHeight = 0;
  SInt16 maxHeight = 32767;
  SInt16 widthSetting = 0;
  SInt16 heightSetting = 0;
  UInt8 fixedWidth = 0;
  UInt8 fixedHeight = 0;
  UInt8 autoA = 0;
  UInt8 autoB = 0;
  Str31 sizeObjectName = {0};
  Str31 formName = {0};
  SInt16 look = 0;
  SInt16 secondValue = 0;
  Str31 secondText = {0};
  UInt8 optionB = 0;
  SInt32 versionValue = 0;  // Vers's 32-bit value, 0 when absent
  SInt16 khpr[6] = {0, 0, 0, 0, 0, 0};
  UInt8 currentLayer = 0;
  LayoutLayer layers[kLayoutLayerCount];
};

// The defaults before a stream's FLAG is read: the run-time reader's sizes
// are -5, 32767, -5, 32767, -5, -5, the design-time reader's 0, 32767, 0,
// 32767, 0, 0; the layer table fresh (InitLayerTable).
LayoutFormProperties DefaultFormProperties(bool runTime);
// Both flags of every layer set, current layer 0, the names from 'STR#' 374
// item 88 used as a format with the layer numbers 1 to 10 ("Layer %d" when
// the item is missing).
void InitLayerTable(LayoutFormProperties* properties);

// Reads a FLAG chunk's body into `properties`, items while bytes are left,
// with the version read so far deciding the event-mask rule; -9 for a
// count passing the chunk.
SInt32 ReadFormFlags(ChunkBodyReader& in, SInt16 streamVersion, LayoutFormProperties* properties);
// Reads a Layr chunk's body into the layer table.
SInt32 ReadLayerTable(ChunkBodyReader& in, LayoutFormProperties* properties);

// The state of one parse (allocated by the caller, on its stack). The client
// frame comes first: the handlers cast the context's frame back to it.
struct LayoutStreamState : IFFClientFrame {
  bool runTime = false;
  // Design time: the layout whose objects are read (their owner while
  // reading; the page table goes to `pages`).
  Layout* layout = nullptr;
  std::vector<LayoutPage> pages;
  // Run time: the form record being filled (owned by the state until the
  // reader hands it out) and the records of the current list.
  Handle formRecord = nullptr;
  Handle lastRecord = nullptr;
  // Both: the current list.
  LayoutObject* listHead = nullptr;
  LayoutObject* lastObject = nullptr;
  Handle listHeadRecord = nullptr;
  // Run time: the record of the object just read when it is a variable (a
  // DfSt that follows gives it its default strings), else null.
  Handle lastVariableRecord = nullptr;
  SInt32 currentPage = 0;
  SInt32 pageCount = -1;  // none read yet
  bool objectSeen = false;
  bool pageSeen = false;
  SInt16 version = 0;
  LayoutReadState objectState;
  LayoutFormProperties properties;
  // Names the log line of a stream that does not load.
  SInt16 formId = 0;
  // The method resources made from CCQ7 chunks (design time).
  std::vector<SInt16> methodIds;
};

// Design-time form handler for FORM LAYO, OBJS and OBJG (others are passed
// over, 0): fills the state's page table (a Layout's lists). -1 becomes 0.
SInt32 LoadLayoutObjects(IFFGroupContext* context);

// Parses a layout chunk stream in `data` (not changed) with the design-time
// reader. On success (0) *pages holds the page table (page 0 first, owned by
// the caller: DisposePageTable); on failure whatever was read is freed and
// the code answered. `properties` comes in with the caller's defaults and
// goes out with what the stream gave.
SInt32 ReadLayoutObjectsFromStream(Handle data, std::vector<LayoutPage>* pages,
                                   LayoutFormProperties* properties, SInt16 formId);

// The run-time reader: the form record with its object records, or null
// with the failure code in *err (nothing left behind). `formId` names the
// form in the log.
Handle ReadLayoutStream(Handle data, OSErr* err, SInt16 formId = 0);
// The same over bytes (FormLoadingHooks' readLayoutStream).
Handle ReadLayoutStreamBytes(const UInt8* data, Size length, OSErr* err);

// The 32-bit value of LAYO's Vers chunk; 0 when the data is no layout
// stream, has no Vers chunk or no value after the version.
SInt32 GetFormStreamVersion(Handle data);
// The same for the form of that id in the current structure's resources;
// 0 when it is missing.
SInt32 GetFormStreamVersion(SInt16 formId);

// The theme list chunk of an object (Thm#): a 32-bit count, then the ids
// from the last to the first; nothing for an object without themes.
SInt32 WriteThemeList(LayoutChunkSink& sink, const LayoutObject& object);

// A variable's default name: "Variable" followed by the next counter of
// the program-wide variable counter (kept with the default name counters).
void NewVariableName(Str255 out);
// Zeroes the 21 program-wide default name counters and the variable one.
void ClearNameCounters();
// The counters the run-time reader names objects with.
LayoutNameCounters& ProgramNameCounters();

// The makers of list box objects, filled by forms/listbox/layout/ui
// (InstallListBoxLayoutObjects, called from app/FormsRuntimeServices.cpp).
// An empty member leaves list boxes unreadable: a stream holding GDTL does
// not load, and the layout editor's compact reader keeps a list box item as
// a placeholder (ListBoxPlaceholder, LayoutObjectClasses.h).
struct LayoutListBoxMakers {
  // A new list box layout object of `layout`, not linked; null when memory
  // is short. Its ReadFromIFF reads the GDTL chunk and every chunk of the
  // list box that follows it.
  LayoutObject* (*newListBox)(Layout* layout) = nullptr;
};
LayoutListBoxMakers& GetLayoutListBoxMakers();

// A new, unlinked layout object of the class an object chunk id names
// (RECT, RRCT, OVAL, LINE, GRID, PICT, SPIC, TEXT, GRPB, GRUP, MULT, FILD,
// "VAR ", GDTL through the list box makers), with the class's starting
// values; null for another id (*known false) or when memory is short.
LayoutObject* NewLayoutObjectForChunk(OSType id, Layout* layout, bool* known);

// A new object of a class; null while the class still lacks operations of
// its own (such a class cannot read its chunk or block).
template <typename T>
LayoutObject* NewObjectIfComplete(Layout* layout) {
  if constexpr (std::is_abstract_v<T>)
    return nullptr;
  else
    return new T(layout);
}

}  // namespace forms
