// LayoutObject: the design-time side of one form object. A form's layout
// chunk stream is read into layout objects kept in per-page lists (Layout);
// each object writes its own chunks back (WriteToIFF), builds the run-time
// object record of forms/runtime/FormRecords.h (MakeObjectRecord), reads
// itself from a block of the compact form format (ReadFromBlock), copies
// itself (Clone) and scales itself (ScaleRect). The kinds' own classes are
// DrawingObject.h, ImageObject.h, TextObject.h, GroupObject.h,
// SubFormObject.h and LayoutObjectClasses.h.
//
// The virtual operations are declared in the one slot order every class
// shares; the base answers each with its fixed value (the kind tests false,
// the text metrics -1, the baseline 32000) and ignores the attribute setters
// that only some classes keep.
//
// Names hold at most 31 characters. Objects read from a stream get a default
// name by kind (SetDefaultObjectName); objects copied into a layout get one
// no other object of the layout has (MakeUniqueObjectName).
#pragma once

#include <vector>

#include "forms/layout/LayoutChunkBody.h"
#include "framework/core/VLongArray.h"
#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

namespace forms {

class GroupObject;
class LayoutObject;
struct IFFGroupContext;

// What the layout objects need of the screen classes, which forms/layout
// may not include. Installed by app/LayoutObjectServices.cpp; an empty
// member gives what its comment says.
struct LayoutObjectHooks {
  // The look number (1 to 7) of an appearance handler. Empty: 0 (no look
  // counts as one of the plain looks).
  SInt16 (*lookIndex)(void* handler) = nullptr;
  // The width of a scroll bar on screen. Empty: 16, the classic width.
  SInt16 (*scrollBarWidth)() = nullptr;
  // The appearance handler of a look number (the default look's for 0 and
  // -1). Empty: objects keep no handler (their records draw with the form's
  // default look).
  void* (*lookHandler)(SInt16 look) = nullptr;
  // Draws Mac Roman characters laid out in a box of the current port through
  // the styled text boxes (justification 0 left, 1 centre, 2 right), for
  // paper when printing. Empty: nothing is drawn.
  void (*drawTextBox)(const UInt8* text, Size length, const Rect& box, SInt32 justification,
                      bool printing) = nullptr;
  // The drag-and-drop properties (a VDragDropProperties) of a field's or
  // variable's record: drop action 1024 when droppable, the objects' flavour
  // with the two flags. The record owns them (freed with it). Installed by
  // app/FormDragServices.cpp. Empty: records carry none, and no object of a
  // loaded form is dragged or takes a drop.
  void* (*makeDragProperties)(bool draggable, bool droppable) = nullptr;
};
LayoutObjectHooks& GetLayoutObjectHooks();

// The theme ids of an object (32-bit each, in the order given). Few objects
// carry any, and a form being read makes and drops hundreds of objects: the
// list is made at its first use for a change, not with the object.
class CThemesEditable : public VObject {
 public:
  CThemesEditable() = default;
  ~CThemesEditable() override;
  CThemesEditable(const CThemesEditable&) = delete;
  CThemesEditable& operator=(const CThemesEditable&) = delete;
  // The ids; null while there are none to read.
  const VLongArray* Ids() const { return themes_; }
  SInt32 Count() const;
  // The list to change, made now if need be; on a memory failure its
  // additions fail (an empty list without a block).
  VLongArray& GetThemes();
  // Replaces the ids by a copy of `other`'s; false (left empty) when memory
  // is short.
  bool CopyFrom(const CThemesEditable& other);

 private:
  VLongArray* themes_ = nullptr;
};

// The head and tail of one page's list.
struct LayoutPage {
  LayoutObject* head = nullptr;
  LayoutObject* tail = nullptr;
};

// The per-kind counters of default names (index: record kind, 0 to 20); the
// list box, which has no kind of its own below 21, counts apart.
struct LayoutNameCounters {
  SInt32 byKind[21] = {};
  SInt32 listBox = 0;
};

// The form editor's defaults for new objects: a style sheet (-1 none), or
// font, size, face and justification, and what objects show as their text
// (0, 1 or 2). `editing` is set while a form editor edits the layout: only
// then do new list boxes make these the program-wide list box defaults. A
// layout read to be looked at (LayoutEditor, the import and export
// engine's) changes nothing the running forms draw with.
struct LayoutEditorDefaults {
  bool editing = false;
  SInt16 styleSheet = -1;
  SInt16 font = 1;
  SInt16 size = 9;
  SInt16 face = 0;
  SInt16 justification = 0;
  SInt16 objectLabels = 0;
};

// The layout of a form being edited: the page table (page 0 holds the
// objects shown on every page), a second list searched for names (objects
// held aside, such as a clipboard's), the current design layer and a change
// counter. It owns every object of its lists.
class Layout {
 public:
  Layout() : pages(1) {}
  ~Layout();
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

  // Links `object` after the tail of page `page` (the table grows to it).
  void AppendToPage(SInt32 page, LayoutObject* object);
  // Unlinks `object` from page `page` without deleting it.
  void RemoveFromPage(SInt32 page, LayoutObject* object);

  std::vector<LayoutPage> pages;
  LayoutObject* extraHead = nullptr;
  UInt8 currentLayer = 0;
  SInt32 changeCount = 0;
  LayoutNameCounters nameCounters;
  // The form's table (fields of table 0 belong to it); 0 for none.
  SInt16 formTable = 0;
  LayoutEditorDefaults editorDefaults;
  // Where the layout is shown: a LayoutScreen of forms/layout/ui (its
  // window, view and zoom), owned by the layout window; none without one.
  void* screen = nullptr;
};

// A copy of an owned handle's contents; null for none or when memory is
// short.
Handle CopyOwnedHandle(Handle h);

// Deletes every object of every page, from the last page to page 0, and
// empties the table.
void DisposePageTable(std::vector<LayoutPage>* pages);

// One form object at design time. Allocate with new; the list that holds it
// (a page of a Layout, a group) deletes it.
class LayoutObject : public VObject {
 public:
  explicit LayoutObject(Layout* layout = nullptr);
  ~LayoutObject() override;
  LayoutObject& operator=(const LayoutObject&) = delete;

  // 1. The design-time tool code (1 rectangle ... 12 field).
  virtual SInt16 GetObjectKind() const = 0;
  // 2. Reads the object from the chunk that `context` has just opened (its
  // data, clipped to the chunk): an IFF result code; kIFFDamaged when a size
  // in the chunk passes its end.
  virtual SInt32 ReadFromIFF(LayoutReadState& state, IFFGroupContext* context);
  // 3. Reads the object from a compact block: the bytes used; a block that
  // is too small answers the size needed, -1 one that cannot be read.
  virtual SInt32 ReadFromBlock(const UInt8* data, SInt32 size) = 0;
  // 4. A new object record (owned by the caller) of the object's kind, or
  // null when memory is short.
  virtual Handle MakeObjectRecord() = 0;
  // 5, 6. The colours (0x00RRGGBB); the third is always 0.
  virtual void GetColors(SInt32* fore, SInt32* back) const;
  virtual void GetColors3(SInt32* fore, SInt32* back, SInt32* third) const;
  // 7, 8. The neighbours in the object's list.
  virtual LayoutObject* GetNext() const;
  virtual LayoutObject* GetPrevious() const;
  // 9. The text's baseline; 32000 for an object without text.
  virtual SInt16 GetBaseline() const;
  // 10. The rectangle as the object covers it.
  virtual void GetRect(Rect* out) const;
  // 11, 12. The name; SetName keeps at most its first 31 characters.
  virtual void GetName(Str255 out) const;
  virtual void SetName(ConstStr255Param name);
  // 13. Adjusts options read from an older stream; nothing in the base.
  virtual void ApplyVersion(SInt32 streamVersion);
  // 14. Writes the object's chunks (and the state chunks before them when
  // its attributes changed); an IFF result code.
  virtual SInt32 WriteToIFF(LayoutWriteState& state, IFFGroupContext* context);
  // 15. The kind of the record MakeObjectRecord builds (FormObjectKind).
  virtual UInt8 GetRecordKind() const = 0;
  // 16 to 23. What the object is.
  virtual bool IsGroup() const;
  virtual bool IsMatrix() const;
  virtual bool IsEditable() const;
  virtual bool IsField() const;
  virtual bool IsVariable() const;
  virtual bool IsSubForm() const;
  virtual bool IsReserved() const;
  virtual bool IsFrame() const;
  // 24. The font's line height and its ascent plus leading; -1 and -1 for
  // an object without text.
  virtual void GetTextMetrics(SInt16* lineHeight, SInt16* baseline) const;
  // 25. Replaces the font number by the one `table` maps it to: a 16-bit
  // count, then entries of 64 bytes (old font at 0, new at 62), the first
  // match counting. `tableBytes` bounds the table. Nothing in the base.
  virtual void RemapFont(const UInt8* table, Size tableBytes);
  // 26, 27. Set the colours.
  virtual void SetColors(SInt32 fore, SInt32 back);
  virtual void SetColors2(SInt32 fore, SInt32 back);
  // 28 to 31. The drawing attributes some objects keep; the base has no
  // fill (answers 0) and ignores the setters.
  virtual SInt32 GetFillPattern(UInt8 pattern[8], UInt8* filled) const;
  virtual void SetFillPattern(const UInt8 pattern[8], UInt8 filled);
  virtual void SetBorderPattern(const UInt8 pattern[8], UInt8 framed);
  // A width or height of 0 selects the hairline pen of 1 by 1.
  virtual void SetPenSize(SInt16 width, SInt16 height);
  // 32. A subform's automatic option; nothing in the base.
  virtual void SetSubFormOption(UInt8 value);
  // 33 to 37. The text attributes of texts, fields and variables: the face
  // bits under `mask` are replaced; setting a font or a size drops the text
  // style. Nothing in the base.
  virtual void SetTextFace(SInt16 face, SInt16 mask);
  virtual void SetFont(SInt16 font);
  virtual void SetTextSize(SInt16 size);
  virtual void SetJustification(SInt16 justification);
  virtual void SetTextStyle(SInt16 styleId);
  // 38. A new object of the same class and contents (not linked), owned by
  // the caller; null when memory is short.
  virtual LayoutObject* Clone() const = 0;
  // 39. Multiplies the coordinates by percent / 100 (integer division after
  // the product, in 64 bits, pinned to 16 bits).
  virtual void ScaleRect(SInt16 percent, bool scaleSize);
  // 40. Whether the object holds a list of objects of its own (list boxes).
  virtual bool HasListContents() const;
  // 41, 42. Fixed answers: false and -1.
  virtual bool Reserved2() const;
  virtual SInt32 Reserved3() const;
  // 43, 44. Frame objects attach and detach their frame; nothing here.
  virtual void FrameAttach();
  virtual void FrameDetach();
  // 45. Sets *value to 0.
  virtual void ClearValue(SInt32* value);
  // The first child of a group or of list contents; null for the others.
  virtual LayoutObject* GetFirstChild() const;
  // The chunk's data, for ReadFromIFF and WriteToIFF (which bind them to the
  // chunk calls): ReadChunk reads the data of the object's own chunk;
  // WriteChunks writes the state chunks the object needs, its chunk and
  // what follows it (a group's children). kIFFMisuse (-6) in the base.
  virtual SInt32 ReadChunk(const LayoutReadState& state, ChunkBodyReader& in);
  virtual SInt32 WriteChunks(LayoutWriteState& state, LayoutChunkSink& sink) const;

  // -- non-virtual --
  const Rect& Bounds() const { return rect_; }
  void SetRect(const Rect& r) { rect_ = r; }
  void SetNext(LayoutObject* next) { next_ = next; }
  void SetPrevious(LayoutObject* previous) { previous_ = previous; }
  GroupObject* GetGroup() const { return group_; }
  void SetGroup(GroupObject* group) { group_ = group; }
  Layout* GetLayout() const { return layout_; }
  void* GetLookHandler() const { return lookHandler_; }
  SInt16 GetLook() const { return look_; }
  SInt16 GetLookOption() const { return lookOption_; }
  void SetLookOption(SInt16 option) { lookOption_ = option; }
  SInt32 GetForeColor() const { return foreColor_; }
  SInt32 GetBackColor() const { return backColor_; }
  UInt8 recordOptionA = 0;
  UInt8 layer = 0;
  UInt8 designFlagA = 0;
  UInt8 recordOptionB = 0;
  UInt8 designFlagB = 0;
  UInt8 hidden = 0;
  UInt8 designOptionC = 0;
  SInt32 reserved = 0;
  CThemesEditable& Themes() { return themes_; }
  const CThemesEditable& Themes() const { return themes_; }

  // Stores the look read from a chunk as it stands (no handler lookup).
  void SetStoredLook(SInt16 look) { look_ = look; }

 protected:
  // The copy of Part of the base: everything but the links, the layer (the
  // layout's current one) and, in a layout, the name made unique.
  LayoutObject(const LayoutObject& other);

  // The common part of a record: rect (put in order when `ordered`), name,
  // recordOptionA, recordOptionB and the hidden bit.
  void FillRecordHeader(Handle record, bool ordered) const;
  // Whether the record carries the look: look or lookOption set.
  bool HasLook() const { return look_ != 0 || lookOption_ != 0; }

  // The head most chunks start with: the rect (required), the name and,
  // when `withLook`, look (32-bit) and lookOption. *more says whether the
  // chunk holds all of them; kIFFDamaged for a cut rect or a name passing
  // the chunk's end.
  SInt32 ReadChunkHead(ChunkBodyReader& in, bool withLook, bool* more);
  void WriteChunkHead(ChunkBodyWriter& out, bool withLook) const;
  // The name alone, as the head reads it (*more false when the chunk ended
  // before it).
  SInt32 ReadChunkName(ChunkBodyReader& in, bool* more);
  void WriteChunkName(ChunkBodyWriter& out) const;
  // Look and lookOption; false when the chunk has ended before them.
  bool ReadLook(ChunkBodyReader& in);
  void WriteLook(ChunkBodyWriter& out) const;
  // A compact block's rect (its first 8 bytes) and the foreground and
  // background palette indices at `indexes`, turned into colours.
  void ReadBlockRect(const UInt8* data);
  void ReadBlockColors(const UInt8* indexes);

 private:
  friend void SetObjectLook(LayoutObject* object, SInt16 look);

  LayoutObject* next_ = nullptr;
  LayoutObject* previous_ = nullptr;
  GroupObject* group_ = nullptr;
  Rect rect_ = {0, 0, 0, 0};
  SInt32 foreColor_ = 0;
  SInt32 backColor_ = 0x00FFFFFF;
  void* lookHandler_ = nullptr;
  SInt16 look_ = 0;
  SInt16 lookOption_ = 0;
  Str31 name_ = {0};
  Layout* layout_ = nullptr;
  CThemesEditable themes_;
};

// No change when `look` is the object's; otherwise clears a negative
// lookOption and stores the look with its handler (LayoutObjectHooks).
void SetObjectLook(LayoutObject* object, SInt16 look);

// Names an object whose name is empty from 'STR#' 803 by record kind
// followed by the kind's next counter value (the first name of a kind ends
// in 1); the list box (kind 22) is "ListBox" and its own counter. A kind
// without a name item, or a named object, is left alone.
void SetDefaultObjectName(LayoutObject* object, UInt8 recordKind, LayoutNameCounters* counters);
// The 'STR#' 803 item of a record kind's default names; 0 for none.
SInt16 DefaultNameItem(UInt8 recordKind);

// Gives `object` `name` (without control characters, at most 31 of them),
// or, when another object of `layout` (its pages, entering groups, then its
// second list) has that name, the name with its trailing digits replaced by
// the first counter value 1, 2, ... that no other object has.
void MakeUniqueObjectName(ConstStr255Param name, LayoutObject* object, Layout* layout);

// Walks a list of objects from a root, optionally descending into groups and
// into list contents. It holds the object after the current one, so the
// current one may be unlinked (and deleted) while walking. Nesting of any
// depth is walked: the pending positions are kept in a growable stack.
class LayoutObjectIterator : public VObject {
 public:
  LayoutObjectIterator(LayoutObject* root, bool intoGroups, bool intoListContents);
  LayoutObject* Current() const { return current_; }
  // Advances; Current is null at the end, where it stays.
  void Next();

 protected:
  LayoutObject* Step(LayoutObject* from);

 private:
  bool intoGroups_;
  bool intoListContents_;
  LayoutObject* current_ = nullptr;
  LayoutObject* next_ = nullptr;
  std::vector<LayoutObject*> stack_;
};

// The children of one group in order (not entering nested groups); ends
// after the last child, never walking on to what follows the group.
class LayoutGroupIterator : public LayoutObjectIterator {
 public:
  explicit LayoutGroupIterator(const GroupObject& group);
};

}  // namespace forms
