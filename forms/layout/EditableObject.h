// The objects of a form that show data: a field of a table (FieldObject,
// chunk FILD) and a variable or active object — button, pop-up, list, area —
// (VarObject, chunk "VAR "). Their common part, EditableObject, is also the
// base of the frame objects (forms/layout/ui/VLayoutFrame.h).
//
// Both travel in the layout chunk stream after the state chunks DRAW (their
// colours), FONT (their text attributes) and, when they have one, SATT (the
// extra-attributes record, forms/layout/ObjectExtraChunks.h); a variable
// with default strings is followed by a DfSt chunk. They read themselves
// from compact blocks, fix up options of older streams (ApplyVersion) and
// build the run-time field (kind 1) and variable (kind 9) records of
// forms/runtime/FormRecords.h.
//
// Everything read from a stream or a block is outside input: counts and
// lengths are checked against what the chunk or block holds before anything
// is copied or allocated.
#pragma once

#include "forms/layout/LayoutObject.h"
#include "platform/MacTypes.h"

class VString;

namespace forms {

// The event mask of an object: bit n stands for form event n.
struct LayoutEventMask {
  UInt32 low = 0;   // events 0 to 31
  UInt32 high = 0;  // events 32 to 63
  bool operator==(const LayoutEventMask&) const = default;
};

// The masks a chunk or block without its own takes, chosen by its
// default-mask byte.
inline constexpr UInt32 kEventMaskDefaultA = 0x009801FA;
inline constexpr UInt32 kEventMaskDefaultB = 0x009801F0;
// The longest format an object keeps.
inline constexpr UInt8 kLayoutFormatLimit = 255;
// The flavour of the drag-and-drop properties of fields and variables.
inline constexpr const char* kLayoutObjectDragFlavor = "__OBJECTQ7__";

class EditableObject : public LayoutObject {
 public:
  explicit EditableObject(Layout* layout = nullptr);
  // Disposes the extra record.
  ~EditableObject() override;

  bool IsEditable() const override { return true; }
  // Adds the scroll bar width to the right (vertical bar) and the bottom
  // (horizontal bar).
  void GetRect(Rect* out) const override;
  // Of the style when one is set, else of font, size and face.
  void GetTextMetrics(SInt16* lineHeight, SInt16* baseline) const override;
  void RemapFont(const UInt8* table, Size tableBytes) override;
  // The white pattern; the flag is the inverse of backgroundOption.
  SInt32 GetFillPattern(UInt8 pattern[8], UInt8* filled) const override;
  void SetFillPattern(const UInt8 pattern[8], UInt8 filled) override;
  void SetTextFace(SInt16 face, SInt16 mask) override;
  // Font, size and justification drop the style.
  void SetFont(SInt16 font) override;
  void SetTextSize(SInt16 size) override;
  void SetJustification(SInt16 justification) override;
  // Measures lineHeight first when there was no style.
  void SetTextStyle(SInt16 styleId) override;
  // Also scales the size when there is no style.
  void ScaleRect(SInt16 percent, bool scaleSize) override;

  // ---- The editable objects' own operations, in their slot order.
  // 1. Creates the extra record when needed and stores the filter (255
  // characters at most).
  virtual void SetEntryFilter(const VString& filter);
  // 2. The id at 0 and its flag (set unless the id is -1).
  virtual void SetExtraId(SInt16 id);
  // 3, 4. The values at 4 and 8 of the extra record.
  virtual void SetExtraValueA(SInt16 value);
  virtual void SetExtraValueB(SInt16 value);
  // 5. The type of the data shown (fields: of the field; variables: 5).
  virtual SInt16 GetFieldType() const = 0;
  // 6 to 8. The predefined format a one-character format names.
  virtual SInt16 GetFormatCharA() const = 0;
  virtual SInt16 GetFormatCharB() const = 0;
  virtual SInt16 GetFormatCharC() const = 0;
  // 9. The format as text (predefined formats from their string lists);
  // false for an empty format.
  virtual bool GetFormatText(VString& out) const = 0;
  // 10. Whether the extra record holds a filter, and the filter.
  virtual bool GetEntryFilter(VString& out) const;
  // 11. The id when its flag is set, else -1; 12, 13. the values (-1
  // without a record).
  virtual SInt16 GetExtraId() const;
  virtual SInt16 GetExtraValueA() const;
  virtual SInt16 GetExtraValueB() const;
  // 14. The style sheet id (-1 for none).
  virtual void GetTextStyle(SInt16* styleId) const;
  // 15, 16. The event mask.
  virtual void SetEventMask(UInt32 low, UInt32 high);
  virtual void GetEventMask(UInt32* low, UInt32* high) const;
  // 17, 18. optionWordA to C, read and set together.
  virtual void GetOptionWords(SInt16* a, SInt16* b, SInt16* c) const;
  virtual void SetOptionWords(SInt16 a, SInt16 b, SInt16 c);
  // 19. Takes a copied extra record, as SetExtraRecord does.
  virtual void AdoptExtraRecord(Handle record);
  // 20. True.
  virtual bool HasEditableData() const;
  // 21. Replaces the extra record (disposing a different old one); one that
  // holds only its defaults is then disposed and the object keeps none.
  virtual void SetExtraRecord(Handle record);

  // ---- Non-virtual.
  Handle GetExtraRecord() const { return extraAttributes_; }
  // The format (at most 255 characters).
  void GetFormat(Str255 out) const;
  void SetFormat(ConstStr255Param format);
  // Item `index` (from 1) of the ';'-separated format becomes `item`; the
  // list grows with empty items up to it.
  void SetFormatItem(SInt16 index, ConstStr255Param item);

  SInt16 font = 0;
  SInt16 face = 0;
  SInt16 size = 12;
  SInt16 justification = 0;
  SInt16 textStyle = -1;
  SInt16 lineHeight = 0;
  UInt8 entryOption = 0;
  UInt8 flagA = 1;
  UInt8 flagB = 1;
  UInt8 draggable = 0;
  UInt8 droppable = 0;
  UInt8 verticalScrollBar = 0;
  UInt8 displayOption = 1;
  UInt8 horizontalScrollBar = 0;
  UInt8 optionC = 0;
  UInt8 optionD = 0;
  SInt16 methodId = 0;
  SInt16 auxValue = 0;
  SInt16 optionWordA = 0;
  SInt16 optionWordB = 0;
  SInt16 optionWordC = 0;
  LayoutEventMask eventMask;
  SInt32 formatValue = 0;
  UInt8 backgroundOption = 0;
  // One 32-bit value of which the chunk carries the first byte (as written
  // big-endian); the record takes its low byte.
  UInt32 lastOption = 0;

 protected:
  EditableObject(const EditableObject& other);

  // The four flags as one chunk byte (flagA bit 0 ... droppable bit 3).
  UInt8 FlagsByte() const;
  void SetFlagsByte(UInt8 flags);
  // The common head of FILD and "VAR ": 16 bytes (rect, entryOption,
  // displayOption, auxValue, optionWordA, methodId) and the format padded
  // to even. kIFFDamaged when the chunk ends inside them.
  SInt32 ReadEditableHead(ChunkBodyReader& in);
  void WriteEditableHead(ChunkBodyWriter& out) const;
  // Takes the colours, the text attributes and the waiting extra record of
  // the reader state, and measures lineHeight.
  void TakeReadState(const LayoutReadState& state);
  // The FONT and DRAW state of the object, for the writer.
  LayoutFontState FontAttributes() const;
  LayoutDrawState DrawAttributes(const LayoutWriteState& state) const;
  // Writes DRAW, FONT and (with an extra record) SATT before the object.
  SInt32 WriteStateChunks(LayoutWriteState& state, LayoutChunkSink& sink) const;
  // The bottom rescaled by the change of line height from the stored one
  // (texts' rule): bottom = top + current × (height / stored).
  void RescaleBottom(SInt16 storedLineHeight, SInt16 currentLineHeight);
  // The optional tail of a compact block from `at`: optionWordA and the
  // extra attributes with the entry filter. The bytes used from `at`, or -1
  // when a length in it passes `size`.
  SInt32 ReadBlockTail(const UInt8* data, SInt32 at, SInt32 size);
  // The format of a compact block at `at` (length byte and characters,
  // padded to even); the offset after it, or -1 when it passes `size`.
  SInt32 ReadBlockFormat(const UInt8* data, SInt32 at, SInt32 size);
  // Fills the extra-record slot of a record with a copy (scroll bars at
  // bytes 7 and 68); `emptyDigitFilter` empties a filter reading &"0-9".
  Handle CopyExtraForRecord(bool emptyDigitFilter) const;
  // The font, size and face the record takes (the style's when set, the
  // face combined).
  void GetEffectiveFont(SInt16* fontOut, SInt16* sizeOut, SInt16* faceOut) const;
  // The line height of the font the object draws with.
  SInt16 MeasureLineHeight() const;
  // The record's drag-and-drop properties when draggable or droppable
  // (LayoutObjectHooks::makeDragProperties); the record owns them.
  void* MakeDragProperties() const;

  Str255 format_ = {0};
  Handle extraAttributes_ = nullptr;
};

class FieldObject : public EditableObject {
 public:
  explicit FieldObject(Layout* layout = nullptr) : EditableObject(layout) {}

  SInt16 GetObjectKind() const override { return 12; }
  UInt8 GetRecordKind() const override;
  bool IsField() const override { return true; }
  // A block of at least 28 bytes (see docs/formats/compact-form.md).
  SInt32 ReadFromBlock(const UInt8* data, SInt32 size) override;
  Handle MakeObjectRecord() override;
  void ApplyVersion(SInt32 streamVersion) override;
  LayoutObject* Clone() const override;
  SInt32 ReadChunk(const LayoutReadState& state, ChunkBodyReader& in) override;
  SInt32 WriteChunks(LayoutWriteState& state, LayoutChunkSink& sink) const override;

  // The field's type in its table (tableNumber 0: the form's); -1 for a
  // field outside the structure.
  SInt16 GetFieldType() const override;
  SInt16 GetFormatCharA() const override;
  SInt16 GetFormatCharB() const override;
  SInt16 GetFormatCharC() const override;
  bool GetFormatText(VString& out) const override;

  // The table the field belongs to: tableNumber, or the layout's table for 0.
  SInt16 EffectiveTable() const;

  SInt16 fieldNumber = 1;
  SInt16 tableNumber = 0;
  UInt8 fieldOption = 0;

 protected:
  FieldObject(const FieldObject& other) = default;
};

class VarObject : public EditableObject {
 public:
  explicit VarObject(Layout* layout = nullptr);
  // Disposes the default strings.
  ~VarObject() override;

  // The tool code of the display kind (13 for plain variables, 14 for
  // buttons, ...; 0 for an unknown kind).
  SInt16 GetObjectKind() const override;
  UInt8 GetRecordKind() const override;
  bool IsVariable() const override { return true; }
  // A block of at least 42 bytes (see docs/formats/compact-form.md).
  SInt32 ReadFromBlock(const UInt8* data, SInt32 size) override;
  Handle MakeObjectRecord() override;
  void ApplyVersion(SInt32 streamVersion) override;
  LayoutObject* Clone() const override;
  SInt32 ReadChunk(const LayoutReadState& state, ChunkBodyReader& in) override;
  SInt32 WriteChunks(LayoutWriteState& state, LayoutChunkSink& sink) const override;

  SInt16 GetFieldType() const override { return 5; }
  SInt16 GetFormatCharA() const override;
  SInt16 GetFormatCharB() const override;
  SInt16 GetFormatCharC() const override;
  bool GetFormatText(VString& out) const override;

  // 22. The name, with the interprocess prefix when interprocess is set.
  virtual void GetVariableName(Str255 out) const;
  // 23. Normalises the name; a leading interprocess prefix sets
  // interprocess and is removed; at most 31 characters are kept; the
  // layout's change counter is raised.
  virtual void SetVariableName(ConstStr255Param name);

  // ---- The property operations the layout model reaches list box parts
  // with (the column and header sub-objects of
  // forms/listbox/layout/ui/VGridSubObject.h answer them from their
  // column); a plain variable answers from its own fields.
  // Whether the object is a column's or a header's part of a list box, and
  // which (1 column, 2 header; 0 for a plain variable).
  virtual bool IsListBoxPart() const { return false; }
  virtual SInt16 GetListBoxPartKind() const { return 0; }
  // The three colours (GetColors3); a plain variable keeps no alternate
  // colour and takes fore and back.
  virtual void SetColors3(SInt32 fore, SInt32 back, SInt32 alternate);
  // The style sheet id (-1 none): SetTextStyle and textStyle.
  virtual void SetStyleSheet(SInt16 id);
  virtual SInt16 GetStyleSheet() const;
  // The choice, required and excluded list ids (-1 none): the extra
  // record's id and its two values.
  virtual void SetChoiceList(SInt16 id);
  virtual SInt16 GetChoiceList() const;
  virtual void SetRequiredList(SInt16 id);
  virtual SInt16 GetRequiredList() const;
  virtual void SetExcludedList(SInt16 id);
  virtual SInt16 GetExcludedList() const;
  // A header's tip (its number, string list and item); a plain variable
  // has none: 0, 0, 0, and the setter ignores them.
  virtual void GetDisplaySettings(SInt16* tipId, SInt16* tipListId, SInt16* tipItem) const;
  virtual void SetDisplaySettings(SInt16 tipId, SInt16 tipListId, SInt16 tipItem);

  // The default strings ('STR#' list), owned; the object takes `list` over.
  Handle GetDefaultStrings() const { return defaultStrings_; }
  void SetDefaultStrings(Handle list);
  // The name as stored: a length-prefixed name or a 5-byte reference (1 or
  // 7, then a 32-bit number).
  const UInt8* StoredName() const { return variableName_; }

  SInt32 displayKind = 0;
  SInt32 displayOption2 = 0;
  UInt8 optionPair[2] = {0, 0};
  SInt16 auxValue2 = 0;
  UInt8 varOptionA = 0;
  UInt8 varOptionB = 0;
  UInt8 varOptionC = 0;
  UInt8 interprocess = 0;
  UInt8 kindOption = 0;
  SInt16 reserved16 = 0;
  UInt8 varOptionD = 0;
  UInt8 varOptionE = 0;

 protected:
  VarObject(const VarObject& other);

  // The display-kind fix-ups after a chunk: kinds 15, 23, 18 to 20, the
  // bottom by the current line height, the default mask and scroll bars.
  void FixUpAfterRead(const LayoutReadState& state, bool endedAfterOptionD, bool maskRead,
                      UInt8 defaultMaskByte);

  Str31 variableName_ = {0};
  Handle defaultStrings_ = nullptr;
};

// The tool code of a variable's display kind; 0 for an unknown kind.
SInt16 VariableToolCode(SInt32 displayKind);

// A DfSt chunk's list: the handle contents as stored (a 'STR#' list); a list
// whose first four bytes read "#RTS" gets 'STR#' back and its count swapped.
// A new handle in *out (owned by the caller); kIFFDamaged when the list's
// strings pass the chunk.
SInt32 ReadDefaultStringsChunk(ChunkBodyReader& in, Handle* out);

}  // namespace forms
