// A subform area (chunk MULT): the records of a subtable or of a related
// table shown through a list form, edited through a detail form. Older
// streams kept the flags and the scroll options in one 32-bit word, which
// the reader converts (ConvertOlderSubformWord).
#pragma once

#include "forms/layout/LayoutObject.h"

namespace forms {

class SubFormObject : public LayoutObject {
 public:
  explicit SubFormObject(Layout* layout = nullptr) : LayoutObject(layout) {}
  // Disposes the handle it owns.
  ~SubFormObject() override;

  SInt16 GetObjectKind() const override { return 11; }
  // The 48-byte subform block (with the older flag word).
  SInt32 ReadFromBlock(const UInt8* data, SInt32 size) override;
  Handle MakeObjectRecord() override;
  // The rect with 16 added to its bottom.
  void GetRect(Rect* out) const override;
  UInt8 GetRecordKind() const override;
  bool IsSubForm() const override { return true; }
  void SetSubFormOption(UInt8 value) override { autoOption = value; }
  LayoutObject* Clone() const override;
  SInt32 ReadChunk(const LayoutReadState& state, ChunkBodyReader& in) override;
  SInt32 WriteChunks(LayoutWriteState& state, LayoutChunkSink& sink) const override;
  OSType ChunkId() const { return MakeOSType("MULT"); }

  // The object takes the handle over.
  void SetDataHandle(Handle h);
  Handle GetDataHandle() const { return data_; }
  void SetDetailFormName(ConstStr255Param name);
  void SetListFormName(ConstStr255Param name);
  void GetDetailFormName(Str255 out) const;
  void GetListFormName(Str255 out) const;

  // High byte: flag bits (0x0200 always set after reading); low byte: a
  // further value.
  UInt16 subformFlags = 0x0200;
  // > 0 a subtable field of the form's table, < 0 a related table negated.
  SInt16 subformTable = 0;
  UInt8 autoOption = 0;
  UInt8 scrollOptionA = 0;  // 0, 12 or 30
  UInt8 scrollOptionB = 0;  // 0 or 14
  UInt8 pagingFlag = 0;

 protected:
  SubFormObject(const SubFormObject& other);

 private:
  // Applies the older 32-bit word: flags, scroll options and paging.
  void ConvertOlderSubformWord(UInt32 word);

  Handle data_ = nullptr;
  Str31 detailFormName_ = {0};
  Str31 listFormName_ = {0};
};

}  // namespace forms
