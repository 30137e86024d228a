// The text object record's text, selection, clipboard, undo and attributes.
// Programmatic changes lift read-only; after a paste, an undo or a redo the
// whole text is brought to composed Unicode, so a decomposed accent pasted
// from elsewhere compares and measures as the typed one does.
#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIntlManagerRoot.h"
#include "framework/ui/controls/text/MLTETextInternal.h"
#include "platform/Memory.h"
#include "platform/Scrap.h"

namespace {

// Applies to kind 4 in MLTEGetTextLength alone; no setter here cuts text to it.
constexpr SInt32 kEditingMaxTextLengthKind4 = 32000;
// The program's own text encoding: Mac Roman, the drawing layer's 8-bit set.
constexpr TextEncoding kEditingApplicationTextEncoding = 0;

// The count goes into byte 0 and no terminator is written. One byte can count no further than 255,
// so a longer name is cut there.
void EditingCopyCStringToPascal(const char* c, Str255 p) {
  const size_t n = std::min<size_t>(std::strlen(c), 255);
  p[0] = UInt8(n);
  std::memcpy(p + 1, c, n);
}
constexpr UInt8 kEditingBold = 1, kEditingItalic = 2, kEditingUnderline = 4;

TXNTypeAttributes EditingFaceAttribute(UInt8 face = 0) {
  TXNTypeAttributes a{};
  a.tag = kTXNQDFontStyleAttribute;
  a.size = kTXNQDFontStyleAttributeSize;
  a.data.dataValue = face;
  return a;
}

// The continuous face of a range; false when it changes inside.
bool EditingReadFace(MLTEText* t, TXNOffset start, TXNOffset end, UInt8* face) {
  TXNTypeAttributes a = EditingFaceAttribute();
  TXNContinuousFlags flags = 0;
  if (platform::TXNGetContinuousTypeAttributesInRange(t->object, start, end, &flags, 1, &a) !=
      noErr)
    return false;
  *face = UInt8(a.data.dataValue);
  // The face is already stored by now, so a caller that gets false for a mixed range still sees
  // the value the engine reported. After a failed call *face stays as it was.
  return (flags & kTXNStyleContinuousMask) != 0;
}

// The engine allocates the handle and it is disposed of here after the copy. A missing object, a
// failed read and an empty text all come back as an empty vector.
std::vector<UniChar> EditingWholeText(MLTEText* t) {
  std::vector<UniChar> text;
  Handle h = nullptr;
  if (!t->object ||
      TXNGetDataEncoded(t->object, 0, kTXNEndOffset, &h, kTXNUnicodeTextData) != noErr || !h)
    return text;
  const UInt64 bytes = UInt64(GetHandleSize(h));
  text.resize(bytes / 2);
  if (!text.empty()) std::memcpy(text.data(), *h, text.size() * 2);
  DisposeHandle(h);
  return text;
}

// After a paste, an undo or a redo: the whole text in composed form, the
// selection where it was.
void EditingComposeText(MLTEText* t) {
  VIntlManagerRoot* root = Framework().intlRoot;
  if (!root) return;
  std::vector<UniChar> text = EditingWholeText(t);
  if (text.empty()) return;
  const SInt32 oldBytes = SInt32(text.size() * 2);
  // Composition works in place and returns the new size in bytes: an e followed by U+0301 goes in
  // as 4 bytes and comes back as 2.
  const SInt32 newBytes = root->ComposeUnicode(text.data(), oldBytes);
  // An equal length is taken as nothing composed, which spares the object a replacement of its
  // whole text. A negative or larger result is turned down because the vector holds only oldBytes.
  if (newBytes == oldBytes || newBytes < 0 || newBytes > oldBytes) return;
  TXNOffset start = 0, end = 0;
  TXNGetSelection(t->object, &start, &end);
  (void)TXNSetData(t->object, kTXNUnicodeTextData, text.data(), ByteCount(newBytes), 0,
                   kTXNEndOffset);
  (void)TXNSetSelection(t->object, start, end);
}

void EditingSetWholeFace(MLTEText* t, UInt8 bit, bool on) {
  if (!t->object) return;
  UInt8 face = 0;
  const bool continuous = EditingReadFace(t, 0, kTXNEndOffset, &face);
  // Leaves before the lift when the whole text already agrees, so no change call reaches the
  // engine. A mixed face never stops here, even if this one style is set throughout.
  if (continuous && ((face & bit) != 0) == on) return;
  MLTEReadOnlyLift lift(t);
  // Cleared beside each TXNSetTypeAttributes call here, and in undo and redo, because the text's
  // style may differ afterwards.
  t->styleValid = 0;
  // The face attribute carries one value: the other styles survive where
  // the face is one over the whole text; over mixed faces the text ends
  // with this one style alone.
  TXNTypeAttributes a = EditingFaceAttribute(on ? UInt8((continuous ? face : 0) | bit)
                                                : UInt8(continuous ? face & ~bit : 0));
  (void)TXNSetTypeAttributes(t->object, 1, &a, 0, kTXNEndOffset);
}

// Writes without first checking for a change, unlike the whole-text setter. The bit is merged into
// the face read from the selection: italic (2) made bold (1) is written as 3.
void EditingSetSelectionFace(MLTEText* t, UInt8 bit, bool on) {
  if (!t->object) return;
  TXNOffset start = 0, end = 0;
  TXNGetSelection(t->object, &start, &end);
  UInt8 face = 0;
  (void)EditingReadFace(t, start, end, &face);
  face = on ? UInt8(face | bit) : UInt8(face & ~bit);
  MLTEReadOnlyLift lift(t);
  t->styleValid = 0;
  TXNTypeAttributes a = EditingFaceAttribute(face);
  (void)TXNSetTypeAttributes(t->object, 1, &a, kTXNUseCurrentSelection, kTXNUseCurrentSelection);
}

// Gives 0 for off, 1 for on and 2 for mixed. Continuity is judged on the face as a whole, so text
// that is bold throughout but italic in part answers 2 for bold as well. A failed read also gives
// 2, a missing object 0.
SInt32 EditingFaceState(MLTEText* t, UInt8 bit, bool selection) {
  if (!t->object) return 0;
  TXNOffset start = 0, end = kTXNEndOffset;
  if (selection) TXNGetSelection(t->object, &start, &end);
  UInt8 face = 0;
  if (!EditingReadFace(t, start, end, &face)) return 2;
  return (face & bit) ? 1 : 0;
}

// Red sits in the lowest byte, then green, then blue. Multiplying by 257 repeats the byte in both
// halves of the 16-bit channel: 0x80 becomes 0x8080 and 0xFF the full 0xFFFF.
RGBColor EditingToRGB(PackedRGB packed) {
  const auto c = UInt32(packed);
  return RGBColor{UInt16((c & 0xFF) * 257), UInt16(((c >> 8) & 0xFF) * 257),
                  UInt16(((c >> 16) & 0xFF) * 257)};
}

// Dividing by 257 undoes EditingToRGB exactly, and MLTESetColor depends on that round trip to
// recognise a colour that is already set.
PackedRGB EditingToPacked(const RGBColor& c) {
  return PackedRGB(UInt32(c.red / 257) | UInt32(c.green / 257) << 8 | UInt32(c.blue / 257) << 16);
}

void EditingSetColorIn(MLTEText* t, PackedRGB color, TXNOffset start, TXNOffset end) {
  RGBColor rgb = EditingToRGB(color);
  TXNTypeAttributes a{};
  a.tag = kTXNQDFontColorAttribute;
  a.size = kTXNQDFontColorAttributeSize;
  // The attribute holds a pointer, so rgb has to live until the engine call has returned; the same
  // goes for pname in EditingSetFontIn.
  a.data.dataPtr = &rgb;
  MLTEReadOnlyLift lift(t);
  t->styleValid = 0;
  (void)TXNSetTypeAttributes(t->object, 1, &a, start, end);
}

// 'fntn', 'size' and 'encd' in one call; the size as fixed for the whole
// text and as whole points for the selection.
void EditingSetFontIn(MLTEText* t, const char* name, SInt32 size, SInt32 charset, bool whole) {
  Str255 pname = {0};
  TXNTypeAttributes a[3]{};
  ItemCount n = 0;
  // A null name, or -1 for size or charset, leaves that property alone. Only what was given takes
  // a slot, packed from index 0, so the first n entries are the valid ones.
  if (name) {
    EditingCopyCStringToPascal(name, pname);
    a[n].tag = kTXNQDFontNameAttribute;
    a[n].size = kTXNFontNameAttributeSize;
    a[n].data.dataPtr = pname;
    ++n;
  }
  if (size != -1) {
    a[n].tag = kTXNQDFontSizeAttribute;
    a[n].size = whole ? kTXNFontSizeAttributeSize : kTXNQDFontSizeAttributeSize;
    // 14 points go out as 14 << 16 = 917504 for the whole text and as plain 14 for the selection.
    // The attribute size chosen above has to match the form used here.
    a[n].data.dataValue = whole ? UInt32(size) << 16 : UInt32(size);
    ++n;
  }
  if (charset != -1) {
    a[n].tag = kTXNTextEncodingAttribute;
    a[n].size = kTXNTextEncodingAttributeSize;
    a[n].data.dataValue = CharsetToTextEncoding(charset);
    ++n;
  }
  if (!n || !t->object) return;
  MLTEReadOnlyLift lift(t);
  t->styleValid = 0;
  if (whole)
    (void)TXNSetTypeAttributes(t->object, n, a, 0, kTXNEndOffset);
  else
    (void)TXNSetTypeAttributes(t->object, n, a, kTXNUseCurrentSelection, kTXNUseCurrentSelection);
}

}  // namespace

// Returns the range's size in bytes, so a null buffer serves to measure it. Offsets count
// characters: 10 to 13 gives 6 bytes. A negative start means 0 and a negative end the end of the
// text; a missing object or a failed read returns 0.
UInt64 MLTEGetText(MLTEText* t, Handle buffer, SInt32 start, SInt32 end) {
  if (!t->object) return 0;
  Handle h = nullptr;
  const TXNOffset to = end < 0 ? kTXNEndOffset : TXNOffset(end);
  if (TXNGetDataEncoded(t->object, TXNOffset(std::max<SInt32>(start, 0)), to, &h,
                        kTXNUnicodeTextData) != noErr ||
      !h)
    return 0;
  const UInt64 bytes = UInt64(GetHandleSize(h));
  if (buffer) {
    // Sized in 64 bits and checked against what the engine handed over
    // before the copy: the caller's handle holds exactly that.
    SetHandleSize(buffer, Size(bytes));
    if (MemError() == noErr && UInt64(GetHandleSize(buffer)) == bytes && bytes)
      std::memcpy(*buffer, *h, bytes);
  }
  DisposeHandle(h);
  return bytes;
}

// For 40000 characters, kind 2 gives 80000 bytes, kind 3 gives 40000 characters and kind 4 stops
// at 32000; other kinds give 0. The cap at 0x7FFFFFFF keeps a 64-bit size from turning negative in
// the SInt32.
SInt32 MLTEGetTextLength(MLTEText* t, SInt32 kind) {
  const UInt64 bytes = t->object ? TXNDataSize(t->object) : 0;
  switch (kind) {
    case 2: return SInt32(std::min<UInt64>(bytes, 0x7FFFFFFF));
    case 3: return SInt32(std::min<UInt64>(bytes / 2, 0x7FFFFFFF));
    case 4: return SInt32(std::min<UInt64>(bytes / 2, kEditingMaxTextLengthKind4));
    default: return 0;
  }
}

// Replaces the selection or the whole text, with byteCount in bytes. A centred single-line object
// in a window then goes through extra layout passes, and a whole replacement in a window puts the
// caret at 0 and settles the view.
void MLTESetText(MLTEText* t, UInt64 byteCount, const UniChar* text, bool replaceSelection) {
  if (!t->object) return;
  MLTEReadOnlyLift lift(t);
  const bool centred =
      t->window && !t->multiLine && MLTEGetControl(t, kTXNJustificationTag) == UInt32(kTXNCenter);
  SInt32 countBefore = 0;
  const TXNLongRect dest{t->destRect.top, t->destRect.left, t->destRect.bottom, t->destRect.right};
  // The length has to be read before the text changes, because a count of 0 decides on the second
  // layout pass below.
  if (centred) {
    countBefore = MLTEGetTextLength(t, 3);
    (void)TXNSetRectBounds(t->object, nullptr, &dest, false);
  }
  TXNOffset start = 0, end = kTXNEndOffset;
  SInt32 linesBefore = 0, topBefore = 0, h = 0;
  const bool trackView = !replaceSelection && t->multiLine && t->window;
  if (replaceSelection) {
    start = end = kTXNUseCurrentSelection;
  } else if (trackView) {
    // Line count and position of offset 0 belong to the old text, so both are taken before
    // TXNSetData.
    linesBefore = MLTEGetLineCount(t);
    MLTEOffsetToPoint(t, 0, &h, &topBefore);
  }
  (void)TXNSetData(t->object, kTXNUnicodeTextData, text, byteCount, start, end);
  // With text there before, say 5 characters, the first pass ends at the break. With 0, the first
  // pass sets countBefore to 1 and puts rectangle and text in again, and the second pass breaks.
  // The full range is right even for a selection replacement, since nothing else was in the
  // object.
  for (int pass = 0; centred && pass < 2; ++pass) {
    const bool invisible = MLTEGetControl(t, kTXNVisibilityTag) == 0;
    Rect view{};
    MLTEGetViewRect(t, &view);
    Rect shifted = view;
    // While invisible, the object is laid out 5000 pixels left of its view, because no-draw is
    // lifted during the recalculation. The view rectangle is put back after the inner scope has
    // ended that lift.
    if (invisible) {
      OffsetRect(&shifted, -5000, 0);
      MLTEResizeDest(t, &shifted);
    }
    {
      MLTENoDrawLift noDraw(t);
      (void)TXNRecalcTextLayout(t->object);
      MLTEFitDestToText(t);
    }
    if (invisible) MLTEResizeDest(t, &view);
    if (countBefore != 0) break;
    // An object that held no text lays the new one out again from its own
    // rectangle.
    countBefore = 1;
    (void)TXNSetRectBounds(t->object, nullptr, &dest, false);
    (void)TXNSetData(t->object, kTXNUnicodeTextData, text, byteCount, 0, kTXNEndOffset);
  }
  if (!replaceSelection && t->window) {
    (void)TXNSetSelection(t->object, 0, 0);
    SInt32 topAfter = 0;
    // The old view position matters only while the line count is unchanged. Otherwise the caret is
    // scrolled into view, except in a flush-left single-line object, which is left alone.
    if (trackView && MLTEGetLineCount(t) == linesBefore) {
      MLTEOffsetToPoint(t, 0, &h, &topAfter);
      SInt32 dv = topBefore - topAfter, dh = 0;
      if (dv)
        (void)TXNScroll(t->object, kTXNScrollUnitsInPixels, kTXNScrollUnitsInPixels, &dv, &dh);
    } else if (t->multiLine || MLTEGetControl(t, kTXNJustificationTag) != UInt32(kTXNFlushLeft)) {
      MLTEScrollToSelection(t, true, !t->multiLine, true);
    }
  }
}

// Null data of 0 bytes over a range deletes it. Both lifts end with the function, so a read-only
// object is read-only again once it has been emptied.
void MLTEClear(MLTEText* t, bool wholeText) {
  if (!t->object) return;
  MLTENoDrawLift noDraw(t);
  MLTEReadOnlyLift lift(t);
  if (wholeText) TXNSelectAll(t->object);
  (void)TXNSetData(t->object, kTXNUnicodeTextData, nullptr, 0,
                   wholeText ? 0 : kTXNUseCurrentSelection,
                   wholeText ? kTXNEndOffset : kTXNUseCurrentSelection);
}

// Without an object both outputs are set to 0, so callers may read them unconditionally.
void MLTEGetSelection(MLTEText* t, SInt32* start, SInt32* end) {
  TXNOffset s = 0, e = 0;
  if (t->object) TXNGetSelection(t->object, &s, &e);
  *start = SInt32(s);
  *end = SInt32(e);
}

OSStatus MLTESetSelection(MLTEText* t, SInt32 start, SInt32 end) {
  if (!t->object) return paramErr;
  return TXNSetSelection(t->object, TXNOffset(start), TXNOffset(end));
}

void MLTESelectAll(MLTEText* t) { (void)MLTESetSelection(t, 0, SInt32(kTXNEndOffset)); }

void MLTECut(MLTEText* t) {
  if (!t->object) return;
  MLTENoDrawLift noDraw(t);
  char name[256] = {0};
  SInt32 size = -1, charset = -1;
  // Has to be read before the cut, while there is text to ask about. MLTEGetFont answers 0 only
  // for one font, size and encoding over the whole text; with mixed runs nothing is put back.
  const bool kept = MLTEGetFont(t, name, &size, &charset) == 0;
  (void)TXNCut(t->object);
  // A text emptied by the cut keeps the font the next typed character takes.
  if (kept) EditingSetFontIn(t, name, size, charset, true);
}

void MLTECopy(MLTEText* t) {
  if (t->object) (void)TXNCopy(t->object);
}

// A single-line object takes Unicode clipboard text only up to the first return; the rest goes
// through the engine's own paste.
void MLTEPaste(MLTEText* t) {
  if (!t->object) return;
  MLTENoDrawLift noDraw(t);
  bool pasted = false;
  ScrapRef scrap = nullptr;
  Size size = 0;
  if (!t->multiLine && GetCurrentScrap(&scrap) == noErr &&
      GetScrapFlavorSize(scrap, kTXNUnicodeTextData, &size) == noErr && size > 0) {
    std::vector<UniChar> text(UInt64(size) / 2);
    Size got = Size(text.size() * 2);
    // The scrap reports the size it delivered in got, which must fit the vector before it is used
    // to shorten the text.
    if (GetScrapFlavorData(scrap, kTXNUnicodeTextData, &got, text.data()) == noErr &&
        UInt64(got) <= text.size() * 2) {
      text.resize(UInt64(got) / 2);
      auto cr = std::find(text.begin(), text.end(), UniChar(13));
      if (cr != text.end()) {
        // The count is the distance to the return times two: "ab\rcd" inserts 4 bytes. A return in
        // first place inserts nothing but still counts as pasted, so TXNPaste does not bring the
        // remainder in.
        MLTESetText(t, UInt64(cr - text.begin()) * 2, text.data(), true);
        pasted = true;
      }
    }
  }
  if (!pasted) (void)TXNPaste(t->object);
  EditingComposeText(t);
}

void MLTEUndo(MLTEText* t) {
  if (!t->object) return;
  // The lift has to span the composing step too, since EditingComposeText sets text without
  // lifting read-only itself.
  MLTEReadOnlyLift lift(t);
  t->styleValid = 0;
  TXNUndo(t->object);
  EditingComposeText(t);
}

void MLTERedo(MLTEText* t) {
  if (!t->object) return;
  MLTEReadOnlyLift lift(t);
  t->styleValid = 0;
  TXNRedo(t->object);
  EditingComposeText(t);
}

// Asks under the same lift MLTEUndo works under, so the answer matches what an undo on a read-only
// object would do.
bool MLTECanUndo(MLTEText* t) {
  if (!t->object) return false;
  MLTEReadOnlyLift lift(t);
  return TXNCanUndo(t->object, nullptr);
}

bool MLTECanRedo(MLTEText* t) {
  if (!t->object) return false;
  MLTEReadOnlyLift lift(t);
  return TXNCanRedo(t->object, nullptr);
}

void MLTESetFont(MLTEText* t, const char* name, SInt32 size, SInt32 charset) {
  EditingSetFontIn(t, name, size, charset, true);
  // A call that gives only a charset leaves the requested name and size as they were.
  if (!t->object || (!name && size == -1)) return;
  if (t->window) {
    t->requestedFontName[0] = 0;
    t->requestedFontSize = -1;
    return;
  }
  // A windowless object draws with what was asked even when the engine
  // substituted another font (the program's own drawing reads these).
  char reported[256] = {0};
  // The font is read back after the change. If that read fails, the empty name and -1 stay, so
  // whatever was asked for counts as different and is recorded.
  SInt32 reportedSize = -1;
  (void)MLTEGetFont(t, reported, &reportedSize, nullptr);
  t->requestedFontName[0] = 0;
  if (name && std::strcmp(name, reported) != 0)
    EditingCopyCStringToPascal(name, t->requestedFontName);
  // -1 means the engine took the size. Asked for 14 with 12 reported, 14 is kept; with 14
  // reported, -1.
  t->requestedFontSize = size != -1 && size != reportedSize ? size : -1;
}

// Returns 0 on success and 1 when there is no object, the read fails or a requested property
// varies over the text; the outputs are then untouched. Null outputs are not asked for. The name
// buffer needs 256 bytes: up to 255 characters and the terminator.
SInt32 MLTEGetFont(MLTEText* t, char* name, SInt32* size, SInt32* charset) {
  if (!t->object) return 1;
  Str255 pname = {0};
  TXNTypeAttributes a[3]{};
  TXNContinuousFlags wanted = 0;
  ItemCount n = 0;
  // Slots are packed, so each index depends on which outputs were requested before it; -1 marks
  // one not asked for.
  SInt32 nameAt = -1, sizeAt = -1, charsetAt = -1;
  if (name) {
    nameAt = SInt32(n);
    a[n].tag = kTXNQDFontNameAttribute;
    a[n].size = kTXNFontNameAttributeSize;
    a[n++].data.dataPtr = pname;
    wanted |= kTXNFontContinuousMask;
  }
  if (size) {
    sizeAt = SInt32(n);
    a[n].tag = kTXNQDFontSizeAttribute;
    a[n++].size = kTXNFontSizeAttributeSize;
    wanted |= kTXNSizeContinuousMask;
  }
  if (charset) {
    charsetAt = SInt32(n);
    a[n].tag = kTXNTextEncodingAttribute;
    a[n++].size = kTXNTextEncodingAttributeSize;
    wanted |= kTXNEncodingContinuousMask;
  }
  if (!n) return 0;
  TXNContinuousFlags flags = 0;
  // Only the properties asked for must be continuous: a name alone can be read although the sizes
  // are mixed.
  if (platform::TXNGetContinuousTypeAttributesInRange(t->object, 0, kTXNEndOffset, &flags, n, a) !=
          noErr ||
      (flags & wanted) != wanted)
    return 1;
  if (nameAt >= 0) {
    std::memcpy(name, pname + 1, pname[0]);
    name[pname[0]] = 0;
  }
  // The size arrives as 16.16 fixed point, so the shift drops any fraction: 12.5 reads as 12.
  if (sizeAt >= 0) *size = SInt32(a[sizeAt].data.dataValue >> 16);
  if (charsetAt >= 0) *charset = TextEncodingToCharset(a[charsetAt].data.dataValue);
  return 0;
}

void MLTESetColor(MLTEText* t, PackedRGB color) {
  if (!t->object) return;
  RGBColor rgb{};
  TXNTypeAttributes a{};
  a.tag = kTXNQDFontColorAttribute;
  a.size = kTXNQDFontColorAttributeSize;
  a.data.dataPtr = &rgb;
  TXNContinuousFlags flags = 0;
  // Skips the engine change when one colour covers the whole text and it is the requested one; a
  // mixed text is always written.
  if (platform::TXNGetContinuousTypeAttributesInRange(t->object, 0, kTXNEndOffset, &flags, 1, &a) ==
          noErr &&
      (flags & kTXNColorContinuousMask) && EditingToPacked(rgb) == color)
    return;
  EditingSetColorIn(t, color, 0, kTXNEndOffset);
}

// Gives no sign of mixed colours, since the continuity flags are not looked at.
PackedRGB MLTEGetColor(MLTEText* t) {
  if (!t->object) return PackedRGB{};
  RGBColor rgb{};
  TXNTypeAttributes a{};
  a.tag = kTXNQDFontColorAttribute;
  a.size = kTXNQDFontColorAttributeSize;
  a.data.dataPtr = &rgb;
  TXNContinuousFlags flags = 0;
  (void)platform::TXNGetContinuousTypeAttributesInRange(t->object, 0, kTXNEndOffset, &flags, 1, &a);
  return EditingToPacked(rgb);
}

void MLTESetBold(MLTEText* t, bool on) { EditingSetWholeFace(t, kEditingBold, on); }
void MLTESetItalic(MLTEText* t, bool on) { EditingSetWholeFace(t, kEditingItalic, on); }
void MLTESetUnderline(MLTEText* t, bool on) { EditingSetWholeFace(t, kEditingUnderline, on); }
void MLTESetOutline(MLTEText* t, bool) { MLTEReadOnlyLift lift(t); }
SInt32 MLTEGetBold(MLTEText* t) { return EditingFaceState(t, kEditingBold, false); }
SInt32 MLTEGetItalic(MLTEText* t) { return EditingFaceState(t, kEditingItalic, false); }
SInt32 MLTEGetUnderline(MLTEText* t) { return EditingFaceState(t, kEditingUnderline, false); }

void MLTESetSelectionFont(MLTEText* t, const char* name, SInt32 size, SInt32 charset) {
  EditingSetFontIn(t, name, size, charset, false);
}

void MLTESetSelectionColor(MLTEText* t, PackedRGB color) {
  if (t->object) EditingSetColorIn(t, color, kTXNUseCurrentSelection, kTXNUseCurrentSelection);
}

void MLTESetSelectionBold(MLTEText* t, bool on) { EditingSetSelectionFace(t, kEditingBold, on); }
void MLTESetSelectionItalic(MLTEText* t, bool on) {
  EditingSetSelectionFace(t, kEditingItalic, on);
}
void MLTESetSelectionUnderline(MLTEText* t, bool on) {
  EditingSetSelectionFace(t, kEditingUnderline, on);
}
void MLTESetSelectionOutline(MLTEText* t, bool) { MLTEReadOnlyLift lift(t); }
SInt32 MLTEGetSelectionBold(MLTEText* t) { return EditingFaceState(t, kEditingBold, true); }
SInt32 MLTEGetSelectionItalic(MLTEText* t) { return EditingFaceState(t, kEditingItalic, true); }
SInt32 MLTEGetSelectionUnderline(MLTEText* t) {
  return EditingFaceState(t, kEditingUnderline, true);
}

void MLTESetBackground(MLTEText* t, PackedRGB color) {
  if (t->object) {
    const TXNBackground bg{kTXNBackgroundTypeRGB, EditingToRGB(color)};
    MLTEReadOnlyLift lift(t);
    (void)TXNSetBackground(t->object, &bg);
  }
  // Kept even without an object, because MLTEGetBackground answers from the record and never asks
  // the engine.
  t->backColor = color;
}

PackedRGB MLTEGetBackground(MLTEText* t) { return t->backColor; }

// Not one to one: 129 and 130 both give 3, 186 and 238 both give 29. Unlisted charsets fall back
// to the application's encoding, 0.
TextEncoding CharsetToTextEncoding(SInt32 charset) {
  switch (charset) {
    case 0: return 0;
    case 2: return 33;
    case 128: return 1;
    case 129:
    case 130: return 3;
    case 136: return 2;
    case 161: return 6;
    case 162: return 35;
    case 163: return 30;
    case 177: return 5;
    case 178: return 4;
    case 186:
    case 238: return 29;
    case 204: return 7;
    case 222: return 21;
    default: return kEditingApplicationTextEncoding;
  }
}

// Where two charsets share an encoding, one is picked: 3 gives 129 and 29 gives 238, so a font set
// with charset 130 reads back as 129. An unlisted encoding gives 1, which CharsetToTextEncoding
// turns into 0.
SInt32 TextEncodingToCharset(TextEncoding encoding) {
  switch (encoding) {
    case 0: return 0;
    case 1: return 128;
    case 2: return 136;
    case 3: return 129;
    case 4: return 178;
    case 5: return 177;
    case 6: return 161;
    case 7: return 204;
    case 21: return 222;
    case 29: return 238;
    case 30: return 163;
    case 33: return 2;
    case 35: return 162;
    default: return 1;
  }
}
