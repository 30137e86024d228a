// The columns of an import or export. Each column is one value position in
// every record of the document, bound to an IE_Item, and carries the values
// of the loaded chunk of records in a language array of 200 elements (element
// i + 1 holds record chunkStart + i).
//
// IE_Field > IE_BaseField > IE_CritField (a field of the table, export),
//                           IE_VarField (a variable, export);
// IE_Field > IE_StreamField (import: a value position of the document).
//
// Element indexes passed to the operations are 0-based chunk positions.
#pragma once

#include "framework/core/VObject.h"
#include "importexport/IE_Item.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

class IE;
struct TableState;

// Elements of every column array, whatever the chunk size.
constexpr SInt32 kIEColumnArraySize = 200;

class IE_Field : public VObject {
 public:
  IE_Field() = default;
  ~IE_Field() override;
  IE_Field(const IE_Field&) = delete;
  IE_Field& operator=(const IE_Field&) = delete;

  // Width for fixed-length text by kind: alpha and fixed string the field's
  // declared length (80 without item), text 80, real 16, date and time 8,
  // boolean and the integers 10, others 0.
  virtual SInt16 DefaultWidth() const;
  // Binds a copy of the item; the kind becomes the copy's field kind. The
  // stream column keeps its kind and, with emptyValues, disposes its values.
  virtual void SetItem(const IE_Item* newItem, bool emptyValues = false);
  virtual void ResetValues() {}
  // The export text of element i (at most 255 characters). For a text value
  // (not asAlpha) *outHandle and *outLength give the element's own text and
  // out stays empty: the writer writes the handle's bytes; the handle stays
  // the column's. option: picture and BLOB give their display text.
  virtual void GetValueText(StringPtr out, SInt32 i, Handle* outHandle, SInt32* outLength,
                            bool asAlpha, bool option) const;
  // Whether the text is the true text of a boolean field column (display
  // format up to the separator, or the language's true text), by collation.
  virtual bool IsTrueText(ConstStr255Param text) const;
  virtual void FetchValue(TableState* table, SInt32 i) {
    (void)table;
    (void)i;
  }
  virtual void StoreValue(const LangValue* value, SInt32 i) {
    (void)value;
    (void)i;
  }
  virtual SInt16 StoreText(ConstStr255Param text, SInt32 i, bool asAlpha) {
    (void)text;
    (void)i;
    (void)asAlpha;
    return 0;
  }
  // Takes the handle (the column then owns it) when the element kind is
  // alpha or text and answers true; otherwise the caller keeps it.
  virtual bool StoreHandle(Handle text, SInt32 length, SInt32 i, bool asAlpha) {
    (void)text;
    (void)length;
    (void)i;
    (void)asAlpha;
    return false;
  }

  // Empty outs without item. Any out may be null.
  void GetItem(SInt16* outTable, SInt16* outField, StringPtr outName) const;
  void GetDisplayName(StringPtr out) const;
  void SetWidth(SInt16 newWidth) { width = newWidth; }
  // The values' element count (the last chunk holds fewer records).
  void SetElementCount(SInt32 n);
  // A copy of element i + 1 (undefined when there is none); the caller
  // disposes it.
  void ReadElement(SInt32 i, LangValue* out) const;
  // Decimal places asked by a real column's display format; 0 otherwise.
  SInt16 GetDecimalPlaces() const;
  // Makes the values an array of the element kind with kIEColumnArraySize
  // elements when they are undefined.
  bool PrepareValues(UInt8 elementKind);
  bool HasValues() const { return values.type != kUndefinedType; }

  IE* owner = nullptr;
  IE_Item* item = nullptr;  // owned
  UInt8 kind = 0;
  IE_Field* next = nullptr;
  SInt16 width = 0;
  Str255 displayFormat = {0};
  Str255 name = {0};
  SInt16 dateFormat = 0;
  LangValue values;
};

class IE_BaseField : public IE_Field {
 public:
  // Takes the item (owned from now on); kind and width come from it.
  IE_BaseField(IE_Item* ownedItem, IE* engine);
};

class IE_CritField : public IE_BaseField {
 public:
  using IE_BaseField::IE_BaseField;
  void FetchValue(TableState* table, SInt32 i) override;
};

class IE_VarField : public IE_BaseField {
 public:
  using IE_BaseField::IE_BaseField;
  void FetchValue(TableState* table, SInt32 i) override;
};

class IE_StreamField : public IE_Field {
 public:
  IE_StreamField(UInt8 valueKind, ConstStr255Param title, IE* engine);
  void SetItem(const IE_Item* newItem, bool emptyValues = false) override;
  void ResetValues() override;
  void StoreValue(const LangValue* value, SInt32 i) override;
  SInt16 StoreText(ConstStr255Param text, SInt32 i, bool asAlpha) override;
  bool StoreHandle(Handle text, SInt32 length, SInt32 i, bool asAlpha) override;

 private:
  // The element kind a text or handle is stored as.
  UInt8 ElementKind(bool asAlpha) const;
};

// While on, the columns read the boolean words and the format separator from
// a copy taken when it was turned on (a run turns it on at its start and off
// at its end), not from the resources at every value.
void CacheColumnWords(bool on);

// The font of column lists: the application's 'Stlx' 430, else 'Stl#' 431,
// else "courier" 12 plain.
void GetListFont(StringPtr outName, SInt16* outSize, SInt16* outStyle);
