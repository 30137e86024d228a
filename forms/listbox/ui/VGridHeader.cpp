/*
 * Keeps a column header's settings, ties them to two language variables and draws the header cell.
 * Variables are reached by resolved name and scope, and a stored stamp tells whether the sort
 * variable changed since the last look. Setters, copying and stream reading only raise
 * fPictureChanged; the next Draw then builds the cached picture and clears the count. The font is
 * optional, and the shared default header font stands in until SetFont or a stream creates one.
 * The resolved variable names are not streamed, so after a read they have to be set through
 * SetVariableRef and SetPictureVariableRef.
 */
#include "forms/listbox/ui/VGridHeader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/structure/PictureLibrary.h"
#include "forms/listbox/ui/GridDefaults.h"
#include "forms/listbox/ui/GridStreamFields.h"
#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridFont.h"
#include "forms/listbox/ui/VGridFormat.h"
#include "forms/listbox/ui/VGridView.h"
#include "framework/core/VLookHandler.h"
#include "framework/system/VImageData.h"
#include "framework/system/VPicture.h"
#include "framework/system/VShape.h"
#include "framework/system/VStream.h"
#include "framework/ui/views/VPainter.h"
#include "language/core/LangValue.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace {

// The look's list header box, and the states it is drawn in.
constexpr SInt32 kHeaderBoxKind = 39;
constexpr SInt32 kHeaderPressedState = -100;
constexpr SInt32 kHeaderInactiveState = -96;
// The look metric of a list header's sort indicator width.
constexpr SInt32 kSortIndicatorMetric = 11;

// A scope as the stream's byte stores it: 0, 1, 2 or 10.
SInt32 ScopeFromByte(UInt8 byte) { return byte <= 2 ? byte : kGridNoScope; }

// Copies a Pascal string, whose first byte is its length. A null name gives an empty one, and a
// 40-byte name is cut to the 31 bytes a Str31 can hold.
void CopyName(Str31 out, ConstStr255Param name) {
  const UInt8 length = std::min<UInt8>(name ? name[0] : 0, 31);
  out[0] = length;
  if (length) std::memcpy(out + 1, name + 1, length);
}

// The text of a picture reference as a number; 0 when it is none.
SInt16 NumberOfText(const VString& text) {
  // The range is tested before the cast, since converting a double that does not fit is undefined.
  // A value of 12.7 gives 12, while 40000 gives 0.
  const double value = text.GetReal();
  if (!std::isfinite(value) || value < -32768 || value > 32767) return 0;
  return SInt16(value);
}

// Picture data over a copy of a picture handle's bytes; null for an empty
// or missing one.
VImageData* PictureOverHandle(Handle picture) {
  // A handle can be valid and still point to nothing, as when its block was purged, so both levels
  // are tested.
  if (!picture || !*picture) return nullptr;
  const Size size = GetHandleSize(picture);
  if (size <= 0) return nullptr;
  // The lock keeps the block from moving while the constructor reads through the bare pointer.
  HLock(picture);
  auto* data = new VPictData(*picture, SInt32(size));
  HUnlock(picture);
  return data;
}

}  // namespace

VGridHeader::VGridHeader(VGridColumn* column, const VString* title) : fColumn(column) {
  if (title) fTitle.FromString(*title);
}

VGridHeader::~VGridHeader() { DisposeOwned(); }

// Clearing the pointers lets this run again, as it does when a released header is later destroyed.
// It leaves fPictureChanged alone, so a caller that wants the picture rebuilt must raise it, as
// ReadFromStream does.
void VGridHeader::DisposeOwned() {
  delete fFont;
  fFont = nullptr;
  delete fCachedPicture;
  fCachedPicture = nullptr;
}

void VGridHeader::DisposeContents() { DisposeOwned(); }

void VGridHeader::PrepareRelease(VCellView*, SInt32, SInt32) { DisposeContents(); }

const VGridFont& VGridHeader::GetEffectiveFont() const {
  return fFont ? *fFont : DefaultHeaderFont();
}

void VGridHeader::SetFont(const VGridFont& font, UInt32 mask) {
  // The new font starts as a full copy of the default, so a mask that selects only the size leaves
  // the other fields with usable values.
  if (!fFont) {
    fFont = new VGridFont;
    fFont->CopyFrom(DefaultHeaderFont(), kGridFontAll);
  }
  fFont->CopyFrom(font, mask);
}

// For a picture taken from a variable, ref only has to be non-empty; the lookup uses the name
// given to SetPictureVariableRef, so both calls are needed.
void VGridHeader::SetPicture(UInt8 kind, const VString& ref, SInt32 variableScope, UInt8 position) {
  fPictureKind = kind;
  fPictureRef.FromString(ref);
  fPictureVariableScope = variableScope;
  fPicturePosition = position;
  // Draw tests the count only against zero, so several changes before one draw cost a single
  // rebuild.
  ++fPictureChanged;
}

void VGridHeader::SetVariableRef(ConstStr255Param name, SInt32 scope) {
  CopyName(fVariableRef, name);
  fVariableScope = scope;
  EnsureVariables();
}

// Unlike SetVariableRef this creates nothing; a missing picture variable is made by the next
// EnsureVariable.
void VGridHeader::SetPictureVariableRef(ConstStr255Param name, SInt32 scope) {
  CopyName(fPictureVariableRef, name);
  fPictureVariableScope = scope;
  ++fPictureChanged;
}

void VGridHeader::EnsureVariable() {
  if (fVariableRef[0] != 0 && fVariableScope != kGridNoScope) {
    LangValue value;
    if (!GetTypedVariable(nullptr, UInt8(fVariableScope), fVariableRef, &value, nullptr, nullptr,
                          nullptr) ||
        value.type == kUndefinedType) {
      // A variable that exists but is undefined also comes here, so whatever the lookup left is
      // disposed of before the value is reset and filled.
      DisposeValue(&value);
      value = LangValue{};
      value.type = kLongintType;
      value.longint = 0;
      (void)SetTypedVariable(nullptr, UInt8(fVariableScope), fVariableRef, &value, nullptr,
                             nullptr);
    }
  }
  if (fPictureKind == kGridHeaderPictureVariable && fPictureRef.GetLength() != 0 &&
      fPictureVariableScope != kGridNoScope && fPictureVariableRef[0] != 0) {
    LangValue value;
    if (!GetTypedVariable(nullptr, UInt8(fPictureVariableScope), fPictureVariableRef, &value,
                          nullptr, nullptr, nullptr) ||
        value.type == kUndefinedType) {
      DisposeValue(&value);
      value = LangValue{};
      value.type = kPictureType;
      (void)SetTypedVariable(nullptr, UInt8(fPictureVariableScope), fPictureVariableRef, &value,
                             nullptr, nullptr);
    }
  }
}

bool VGridHeader::UpdateFromVariable() {
  if (fVariableRef[0] == 0 || fVariableScope == kGridNoScope) return false;
  LangValue value;
  UInt32 stamp = 0;
  if (!GetTypedVariable(nullptr, UInt8(fVariableScope), fVariableRef, &value, nullptr, nullptr,
                        &stamp) ||
      value.type == kUndefinedType) {
    // The new variable's stamp is not stored here, so the following call compares it afresh.
    EnsureVariables();
    return false;
  }
  // The stored stamp starts at -1, so the first successful read normally counts as a change.
  if (SInt32(stamp) == fVariableStamp) return false;
  fVariableStamp = SInt32(stamp);
  // A real of 1.5 rounds to 2, and 3e10 is held at 2147483647.
  switch (value.type) {
    case kRealType:
      // Held in the range a sort value can take before it becomes an int.
      fSortValue = SInt32(std::lround(std::clamp(value.real, -2147483648.0, 2147483647.0)));
      break;
    case kIntegerType: fSortValue = value.integer; break;
    case kLongintType: fSortValue = value.longint; break;
    default: break;
  }
  // A changed variable of another type also answers true, with fSortValue left as it was.
  return true;
}

void VGridHeader::WriteSortValue(SInt32 sortValue, bool refreshStamp) {
  // An unchanged sort value ends the call before the variable is touched.
  if (sortValue == fSortValue) return;
  fSortValue = sortValue;
  if (fVariableRef[0] == 0 || fVariableScope == kGridNoScope) return;
  const UInt8 scope = UInt8(fVariableScope);
  LangValue value;
  if (!GetTypedVariable(nullptr, scope, fVariableRef, &value, nullptr, nullptr, nullptr)) return;
  // The variable keeps its type: a 2 is stored as 2.0 in a real and as a 16-bit 2 in an integer. A
  // value of another type is written back as it was read.
  switch (value.type) {
    case kRealType: value.real = sortValue; break;
    case kIntegerType: value.integer = SInt16(sortValue); break;
    case kLongintType: value.longint = sortValue; break;
    default: break;
  }
  (void)SetTypedVariable(nullptr, scope, fVariableRef, &value, nullptr, nullptr);
  if (refreshStamp) {
    // The stamp is read back after the write. Without this, the next UpdateFromVariable could take
    // the program's own write for a change made elsewhere.
    UInt32 stamp = 0;
    LangValue again;
    if (GetTypedVariable(nullptr, scope, fVariableRef, &again, nullptr, nullptr, &stamp))
      fVariableStamp = SInt32(stamp);
  }
}

VImageData* VGridHeader::GetTitlePicture() const {
  switch (fPictureKind) {
    case kGridHeaderPictureVariable: {
      if (fPictureRef.GetLength() == 0 || fPictureVariableScope == kGridNoScope ||
          fPictureVariableRef[0] == 0)
        return nullptr;
      LangValue value;
      if (!GetTypedVariable(nullptr, UInt8(fPictureVariableScope), fPictureVariableRef, &value,
                            nullptr, nullptr, nullptr) ||
          value.type != kPictureType)
        return nullptr;
      return PictureOverHandle(value.handle);
    }
    case kGridHeaderPictureLibrary: {
      Str255 name;
      fPictureRef.ToPString(name, 255, kCharSetMacRoman);
      // The reference is tried as an entry name first. A negative answer means no such entry, and
      // the text is then read as a picture number, so "12" can still find picture 12.
      SInt32 number = FindPictureLibraryEntry(name);
      if (number < 0) number = NumberOfText(fPictureRef);
      return PictureOverHandle(GetPictureResource(SInt16(number)));
    }
    case kGridHeaderPictureResource: {
      Handle picture = GetResource('PICT', NumberOfText(fPictureRef));
      return PictureOverHandle(picture);
    }
    default: return nullptr;
  }
}

// Paints from back to front: box, picture, title. The last argument is not used; the inactive look
// comes from fDrawState.
void VGridHeader::Draw(VGridView* view, VPainter* painter, SInt32 columnNumber, SInt32 left,
                       SInt32 top, SInt32 width, SInt32 height, bool pressed, bool showSort, bool) {
  if (!view || !painter) return;
  SInt32 flags = 0;
  SInt32 titleWidth = width;
  // Zero means no sorted column. Without the tests for it below, column 1 would count as the
  // right-hand neighbour of column 0.
  const SInt32 sorted = view->GetSortedColumn();
  if (showSort && sorted == columnNumber && (fSortValue == 1 || fSortValue == 2)) {
    flags = fSortValue;
    VLookHandler* look = painter->GetLookHandler();
    // Only the space for picture and title shrinks, to keep them clear of the indicator; the box
    // keeps its full width.
    titleWidth -= look ? look->GetMetric(kSortIndicatorMetric) : 0;
  } else if (sorted != 0 && sorted == columnNumber + 1) {
    // The headers beside the sorted one get flags of their own: with column 3 sorted, column 2
    // gets 8 and column 4 gets 4.
    flags = 8;
  } else if (sorted != 0 && sorted == columnNumber - 1) {
    flags = 4;
  }
  const bool last = view->GetLastVisibleColumn() == columnNumber;
  // Pressed is tested first, so it wins over inactive.
  const SInt32 state = pressed ? kHeaderPressedState
                               : (fDrawState == kGridHeaderInactive ? kHeaderInactiveState : 0);
  // The box reaches one pixel over the left edge, and for the last visible column one more on the
  // right. With left 100 and width 50 it spans 99 to 150, or to 151 when last.
  painter->DrawBox(kHeaderBoxKind, state, left - 1, top, width + 1 + (last ? 1 : 0), height,
                   nullptr, flags);

  if (fPictureChanged != 0) {
    delete fCachedPicture;
    fCachedPicture = nullptr;
    if (VImageData* data = GetTitlePicture()) {
      fCachedPicture = new VPicture(data);
      fCachedPicture->SetDisplayMode(kGridPictureTopLeft);
      fCachedPicture->SetTransferMode(8);
    }
    // The count is cleared even when no picture was found, so a failed lookup is not repeated at
    // each draw.
    fPictureChanged = 0;
  }

  VRect box(left, top, titleWidth, height);
  SInt32 pictureLeft = 0, pictureRight = 0;
  if (fCachedPicture) {
    VRect inner(box);
    inner.Inset(2, 3);
    const SInt32 naturalWidth = fCachedPicture->GetWidth();
    const SInt32 naturalHeight = fCachedPicture->GetHeight();
    SInt32 drawHeight = naturalHeight, y = inner.GetTop();
    // A shorter picture is centred: in a cell 20 high the inset leaves 14, so one 10 high moves
    // down by 2. A taller one is reduced to the space.
    if (naturalHeight < inner.GetHeight())
      y += (inner.GetHeight() - naturalHeight) / 2;
    else
      drawHeight = inner.GetHeight();
    SInt32 drawWidth = std::min(naturalWidth, inner.GetWidth());
    SInt32 x = inner.GetLeft();
    if (naturalWidth < inner.GetWidth() && fPicturePosition == kGridHeaderPictureRight)
      x = inner.GetRight() - naturalWidth;
    fCachedPicture->SetPosition(x, y);
    // Held at zero so that a cell smaller than its insets never passes on a negative size.
    fCachedPicture->SetSize(std::max<SInt32>(drawWidth, 0), std::max<SInt32>(drawHeight, 0));
    painter->DrawPicture(fCachedPicture, 1.0);
    // The natural size is put back because the next draw measures the picture again; otherwise one
    // shrunk in a narrow column would stay small after the column is widened.
    fCachedPicture->SetSize(naturalWidth, naturalHeight);
    pictureLeft = x;
    pictureRight = x + drawWidth;
  }

  if (fTitle.GetLength() == 0) return;
  // The changes below go to a working copy, because the effective font may be the default that
  // other headers share.
  VGridFont font;
  font.CopyFrom(GetEffectiveFont(), kGridFontAll);
  VStr<255> text;
  text.FromString(fTitle);
  if (view->IsDesignView()) {
    // Mode 0 shows the title as typed, even one that names a string-list item; mode 2 shows the
    // variable's name, and other modes the resolved title.
    const SInt32 mode = view->GetHeaderLabelMode();
    if (mode == 2)
      text.FromString(fVariableName);
    else if (mode != 0)
      VGridView::ResolveIndirectText(text);
    font.SyncWithStyleSheet();
  } else {
    VGridView::ResolveIndirectText(text);
  }
  VRect textBox(box);
  textBox.Inset(2, 1);
  if (fCachedPicture) {
    if (fPicturePosition == kGridHeaderPictureRight) {
      textBox = VRect(textBox.GetLeft(), textBox.GetTop(),
                      std::max<SInt32>(pictureLeft - textBox.GetLeft(), 0), textBox.GetHeight());
    } else {
      // With a cell at 0, 100 wide, a picture 16 wide on the left covers 2 to 18, and the title
      // gets 18 to 98.
      const SInt32 start = std::max(pictureRight, textBox.GetLeft());
      textBox = VRect(start, textBox.GetTop(), std::max<SInt32>(textBox.GetRight() - start, 0),
                      textBox.GetHeight());
    }
  }
  // A negative text colour stands for no fixed colour, so the view chooses one.
  if (font.GetTextColor() < 0)
    font.SetTextColor(view->GetCellTextColor(painter, false, font.GetTextColor()));
  if (font.GetAlignment() == kGridAlignDefault) font.SetAlignment(kGridAlignCentre);
  // The retained context must last through DrawText and is released right after it.
  VIntlMgr* context = view->RetainOwnerScriptContext();
  font.DrawText(painter, text, 1, textBox, true, context);
  VGridView::ReleaseScriptContext(context);
}

// The column, the object name, the sort value and the stamp stay the target's own. The copy always
// ends up with its own font, even when the source uses the default.
void VGridHeader::CopyFrom(const VGridHeader& source) {
  fVariableScope = source.fVariableScope;
  fTitle.FromString(source.fTitle);
  SetFont(source.GetEffectiveFont(), kGridFontAll);
  fPictureKind = source.fPictureKind;
  fPictureRef.FromString(source.fPictureRef);
  fPictureVariableScope = source.fPictureVariableScope;
  fPicturePosition = source.fPicturePosition;
  fDrawState = source.fDrawState;
  fTipId = source.fTipId;
  fTipListId = source.fTipListId;
  fTipItem = source.fTipItem;
  std::memcpy(fVariableRef, source.fVariableRef, sizeof fVariableRef);
  // As stored forms and duplicated columns always had it: the source's
  // object name becomes the copy's variable name and its resolved header
  // variable the copy's picture variable; a list box loaded at run time
  // resolves both names again.
  fVariableName.FromString(source.fHeaderName);
  std::memcpy(fPictureVariableRef, source.fVariableRef, sizeof fPictureVariableRef);
  ++fPictureChanged;
}

// The order of fields must match ReadFromStream exactly. Errors are not tested between writes; the
// stream's error is answered once at the end.
SInt32 VGridHeader::WriteToStream(VStream* stream, OSType) const {
  fHeaderName.WriteToStream(stream, 0);
  fVariableName.WriteToStream(stream, 0);
  stream->PutByte(UInt8(fVariableScope));
  fTitle.WriteToStream(stream, 0);
  // This byte tells the reader whether font data follows, so a header on the default font stays on
  // it after loading.
  stream->PutByte(fFont ? 1 : 0);
  if (fFont) fFont->WriteToStream(stream, 0);
  stream->PutByte(fPictureKind);
  fPictureRef.WriteToStream(stream, 0);
  stream->PutByte(UInt8(fPictureVariableScope));
  stream->PutByte(fPicturePosition);
  stream->PutWord(fTipId);
  stream->PutWord(fTipListId);
  stream->PutWord(fTipItem);
  return stream->GetError();
}

SInt32 VGridHeader::ReadFromStream(VStream* stream, OSType) {
  // The old font has to go first: a stream without one must leave fFont null, and one with a font
  // overwrites the pointer.
  DisposeOwned();
  SInt32 error = ReadGridString(stream, fHeaderName);
  if (error == 0) error = ReadGridString(stream, fVariableName);
  // One byte variable serves both scopes and the font flag, so each is used before the next read
  // replaces it.
  UInt8 byte = 0;
  if (error == 0) error = ReadGridByte(stream, &byte);
  if (error == 0) fVariableScope = ScopeFromByte(byte);
  if (error == 0) error = ReadGridString(stream, fTitle);
  if (error == 0) error = ReadGridByte(stream, &byte);
  if (error == 0 && byte != 0) {
    fFont = new VGridFont;
    error = fFont->ReadFromStream(stream, 0);
    if (error == 0) fFont->SyncWithStyleSheet();
  }
  if (error == 0) error = ReadGridByte(stream, &fPictureKind);
  if (error == 0) error = ReadGridString(stream, fPictureRef);
  if (error == 0) error = ReadGridByte(stream, &byte);
  if (error == 0) fPictureVariableScope = ScopeFromByte(byte);
  if (error == 0) error = ReadGridByte(stream, &fPicturePosition);
  if (error == 0) error = ReadGridWord(stream, &fTipId);
  if (error == 0) error = ReadGridWord(stream, &fTipListId);
  if (error == 0) error = ReadGridWord(stream, &fTipItem);
  // Raised after a failed read too, since the cached picture was already deleted at the start.
  ++fPictureChanged;
  return error;
}
