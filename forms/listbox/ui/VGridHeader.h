// VGridHeader: the header cell of one list box column. It shows the title
// (a title beginning with a colon names a string-list item) and an optional
// picture, draws the sort indicator of the column the list box is sorted by,
// and is bound to the header variable: a number whose value 0, 1 or 2 says
// whether and which way the list box is sorted by this column.
//
// The header is the column record's header cell (VCellColumn.h), so the
// column deletes it. It holds names, never addresses: the header and
// picture variables are looked up by name and scope at every access.
#pragma once

#include <memory>

#include "forms/listbox/VGridData.h"
#include "framework/core/VUniString.h"
#include "framework/ui/controls/cells/VCell.h"

class VGridColumn;
class VGridFont;
class VGridView;
class VImageData;
class VPainter;
class VPicture;
namespace forms {
struct IFFGroupContext;
}

// Where a header's picture comes from.
enum : UInt8 {
  kGridHeaderPictureVariable = 1,
  kGridHeaderPictureLibrary = 2,
  kGridHeaderPictureResource = 3,
};

// Where the picture sits against the title.
enum : UInt8 {
  kGridHeaderPictureLeft = 1,
  kGridHeaderPictureRight = 2,
};

// The draw states the run-time view sets when the list box gains or loses
// the keyboard focus.
enum : UInt8 {
  kGridHeaderActive = 0,
  kGridHeaderInactive = 3,
};

class VGridHeader : public VCell, public VGridVarObject {
 public:
  // The column the header belongs to (not owned) and its title, or none.
  VGridHeader(VGridColumn* column, const VString* title);
  // DisposeOwned.
  ~VGridHeader() override;
  VGridHeader(const VGridHeader&) = delete;
  VGridHeader& operator=(const VGridHeader&) = delete;

  // The stream form (docs/formats/list-box-settings.md); reading deletes
  // the font and the cached picture first, stops at the first error, and
  // asks for the picture to be built again.
  SInt32 ReadFromStream(VStream* stream, OSType tag) override;
  SInt32 WriteToStream(VStream* stream, OSType tag) const override;
  // The 'GHDR' chunk: names, scope, title, picture position, then the
  // picture settings and the tip (both optional on reading). Reading
  // deletes the font and the cached picture first and asks for the
  // picture again after a complete read. Answer the IFF error.
  SInt32 WriteChunk(forms::IFFGroupContext* context) const;
  SInt32 ReadChunk(forms::IFFGroupContext* context);

  // The cell's release: the font and the cached picture go.
  void PrepareRelease(VCellView* view, SInt32 column, SInt32 row) override;
  void DisposeContents();
  // Deletes the font and the cached picture.
  void DisposeOwned();

  // Creates the header variable (a longint 0) and the picture variable (an
  // empty picture) where they are named and do not exist yet.
  void EnsureVariable() override;
  void EnsureVariables() { EnsureVariable(); }
  // The resolved name of the header variable and its scope, then
  // EnsureVariables.
  void SetVariableRef(ConstStr255Param name, SInt32 scope) override;
  void SetPictureVariableRef(ConstStr255Param name, SInt32 scope);

  // Reads the header variable; true when it changed since the last read
  // (its stamp), with sortValue taken from it (a real rounded).
  bool UpdateFromVariable();
  // Stores value as the sort value and writes it into the header variable
  // in the variable's own type; refreshStamp keeps the program's own write
  // from being reported by the next UpdateFromVariable.
  void WriteSortValue(SInt32 value, bool refreshStamp);

  // The picture the settings name: new picture data, or null.
  VImageData* GetTitlePicture() const;

  // Draws the header box, its picture and its title over the cell.
  void Draw(VGridView* view, VPainter* painter, SInt32 columnNumber, SInt32 left, SInt32 top,
            SInt32 width, SInt32 height, bool pressed, bool showSort, bool active);

  // Copies another header's settings (see the header's notes on what the
  // copy takes as its variable names).
  void CopyFrom(const VGridHeader& source);

  // -- fields --
  VGridColumn* GetColumn() const { return fColumn; }
  void SetColumn(VGridColumn* column) { fColumn = column; }
  void GetHeaderName(VString& out) const { out.FromString(fHeaderName); }
  void SetHeaderName(const VString& name) { fHeaderName.FromString(name); }
  void GetVariableName(VString& out) const { out.FromString(fVariableName); }
  void SetVariableName(const VString& name) { fVariableName.FromString(name); }
  SInt32 GetVariableScope() const { return fVariableScope; }
  // The scope alone; the resolved name stays as it is.
  void SetVariableScope(SInt32 scope) { fVariableScope = scope; }
  ConstStr255Param GetVariableRef() const { return fVariableRef; }
  ConstStr255Param GetPictureVariableRef() const { return fPictureVariableRef; }
  void GetTitle(VString& out) const { out.FromString(fTitle); }
  void SetTitle(const VString& title) { fTitle.FromString(title); }
  // The font (null: the default header font).
  VGridFont* GetFont() const { return fFont; }
  const VGridFont& GetEffectiveFont() const;
  // Makes the header's own font (a copy of the default) and copies the
  // masked fields into it.
  void SetFont(const VGridFont& font, UInt32 mask);
  UInt8 GetPictureKind() const { return fPictureKind; }
  void SetPicture(UInt8 kind, const VString& ref, SInt32 variableScope, UInt8 position);
  void GetPictureRef(VString& out) const { out.FromString(fPictureRef); }
  SInt32 GetPictureVariableScope() const { return fPictureVariableScope; }
  UInt8 GetPicturePosition() const { return fPicturePosition; }
  SInt16 GetTipId() const { return fTipId; }
  void SetTip(SInt16 id, SInt16 listId, SInt16 item) {
    fTipId = id;
    fTipListId = listId;
    fTipItem = item;
  }
  SInt16 GetTipListId() const { return fTipListId; }
  SInt16 GetTipItem() const { return fTipItem; }
  UInt8 GetDrawState() const { return fDrawState; }
  void SetDrawState(UInt8 state) { fDrawState = state; }
  SInt32 GetSortValue() const { return fSortValue; }
  bool HasCachedPicture() const { return fCachedPicture != nullptr; }
  bool IsPictureChanged() const { return fPictureChanged != 0; }

 private:
  VGridColumn* fColumn;
  VStr<63> fHeaderName;
  VStr<63> fVariableName;
  SInt32 fVariableScope = kGridNoScope;
  Str31 fVariableRef = {0};
  Str31 fPictureVariableRef = {0};
  VStr<63> fTitle;
  VGridFont* fFont = nullptr;
  UInt8 fPictureKind = kGridHeaderPictureVariable;
  VStr<63> fPictureRef;
  SInt32 fPictureVariableScope = kGridNoScope;
  UInt8 fPicturePosition = kGridHeaderPictureLeft;
  VPicture* fCachedPicture = nullptr;
  SInt16 fTipId = 0;
  SInt16 fTipListId = 0;
  SInt16 fTipItem = 0;
  UInt8 fDrawState = kGridHeaderActive;
  SInt32 fPictureChanged = 0;
  SInt32 fSortValue = 0;
  SInt32 fVariableStamp = -1;
};
