// The static texts of a form (TextObject, chunk TEXT) and the group box, a
// text drawn as the title of a box (GroupBoxObj, chunk GRPB). Their font,
// size, justification, face and style travel as the reader's and writer's
// FONT state; while a style sheet is set, font, size and face come from the
// style and the object's face is added to the style's.
#pragma once

#include "forms/layout/LayoutObject.h"

namespace forms {

class TextObject : public LayoutObject {
 public:
  explicit TextObject(Layout* layout = nullptr) : LayoutObject(layout) {}
  // Disposes the text.
  ~TextObject() override;

  SInt16 GetObjectKind() const override { return 7; }
  // Rect, pattern, face, font, size, justification, palette colours, the
  // text's length (16-bit) and the text rounded up to even bytes.
  SInt32 ReadFromBlock(const UInt8* data, SInt32 size) override;
  // The text moves into the record; a text ":list,item" is first replaced
  // by the string it names.
  Handle MakeObjectRecord() override;
  SInt16 GetBaseline() const override;
  UInt8 GetRecordKind() const override;
  void GetTextMetrics(SInt16* lineHeight, SInt16* baseline) const override;
  void RemapFont(const UInt8* table, Size tableBytes) override;
  SInt32 GetFillPattern(UInt8 pattern[8], UInt8* filled) const override;
  void SetFillPattern(const UInt8 pattern[8], UInt8 filled) override;
  void SetTextFace(SInt16 face, SInt16 mask) override;
  void SetFont(SInt16 font) override;
  void SetTextSize(SInt16 size) override;
  void SetJustification(SInt16 justification) override;
  // Measures the line height before the first style, takes the style's and
  // rescales the bottom by the change of line height.
  void SetTextStyle(SInt16 styleId) override;
  LayoutObject* Clone() const override;
  // Also scales the size when there is no style.
  void ScaleRect(SInt16 percent, bool scaleSize) override;

  // The object takes the text over (disposing the one it had).
  virtual void SetText(Handle text);
  virtual void SetTextFromPString(ConstStr255Param text);

  virtual OSType ChunkId() const { return MakeOSType("TEXT"); }
  SInt32 ReadChunk(const LayoutReadState& state, ChunkBodyReader& in) override;
  SInt32 WriteChunks(LayoutWriteState& state, LayoutChunkSink& sink) const override;
  LayoutFontState FontAttributes() const;

  Handle GetText() const { return text_; }
  // The font, size and face the object draws with (the style's when set).
  void GetEffectiveFont(SInt16* font, SInt16* size, SInt16* face) const;

  UInt8 fillPattern[8] = {};
  UInt8 filled = 0;
  SInt16 font = 0;
  SInt16 size = 12;
  SInt16 justification = 0;
  SInt16 face = 0;
  SInt16 textStyle = -1;
  SInt16 lineHeight = 0;

 protected:
  TextObject(const TextObject& other);
  // The line height of the font the object draws with.
  SInt16 MeasureLineHeight() const;

 private:
  Handle text_ = nullptr;
};

class GroupBoxObj : public TextObject {
 public:
  explicit GroupBoxObj(Layout* layout = nullptr) : TextObject(layout) {}
  SInt16 GetObjectKind() const override { return 8; }
  UInt8 GetRecordKind() const override;
  LayoutObject* Clone() const override;
  // Only stores the style and its line height (the box is not rescaled).
  void SetTextStyle(SInt16 styleId) override;
  void SetText(Handle text) override;
  void SetTextFromPString(ConstStr255Param text) override;
  OSType ChunkId() const override { return MakeOSType("GRPB"); }

  // The measure the box keeps of its title; cleared when the text changes.
  SInt16 cachedTitleValue = 0;

 protected:
  GroupBoxObj(const GroupBoxObj& other) = default;
};

// Draws a text object's characters (`text`, owned by the caller) into
// `box`: nothing for an empty text; justification 1 centres, -1 aligns
// right, 0 aligns left (right under a right-to-left system direction), any
// other value aligns left; for paper while printing to the print port.
void DrawObjectTextJustified(Handle text, const Rect& box, SInt16 justification);

// True when `text` is ':' followed by a number, ',' and a number, giving
// the two numbers.
bool ParseStringReference(ConstStr255Param text, SInt16* listId, SInt16* item);

}  // namespace forms
