/*
 * Runs a styled text editor on a TextEdit record that it reaches through the zone it creates. Text
 * goes in through PutTextBytes and ReplaceText, which check the length limit before they touch the
 * record, while style setters change the current selection. An edit typically opens an undo step,
 * changes the record, closes the step, adjusts the content size and marks the editor changed. The
 * getters report whether an attribute is the same over the whole selection, and several setters
 * use that answer to skip edits without effect. HandleMessage turns menu commands into these
 * calls, and UpdateStyleCommands sends the selection's style back to the commands.
 */
#include "framework/ui/controls/text/VTeTextEditor.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/core/VByteString.h"
#include "framework/core/VLookHandler.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/SystemColors.h"
#include "framework/system/VSystem.h"
#include "framework/ui/controls/text/TextEditFields.h"
#include "framework/ui/controls/text/VTeTextZone.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VWindow.h"
#include "platform/Memory.h"
#include "platform/TextUtils.h"
#include "platform/ui/Windows.h"

namespace {

// The whole text in TextEdit's terms: its selection calls clamp to the text.
constexpr SInt32 kEditorWholeText = 32767;

// Handles the editor gives out belong to the framework's memory manager.
Handle NewEditorHandle(const void* data, SInt32 size) {
  // Without a memory manager the handle comes straight from the platform. It may then be null, so
  // the bytes are copied only after a check.
  if (VMemoryMgr* memory = Framework().memoryMgr) return memory->NewHandleFromData(data, size);
  Handle h = NewHandle(size);
  if (h && size > 0) BlockMoveData(data, *h, size);
  return h;
}

// Red sits in the lowest byte. Taking the low byte of a 16-bit component reverses UnpackTeColor
// exactly, because that function gives both bytes of a component the same value.
UInt32 PackTeColor(const RGBColor& c) {
  return UInt32(c.red & 0xFF) | (UInt32(c.green & 0xFF) << 8) | (UInt32(c.blue & 0xFF) << 16);
}

// Multiplying by 257 repeats the byte, so 0x33 becomes 0x3333 and 0xFF reaches the full 0xFFFF.
// The top byte of the packed value is ignored.
RGBColor UnpackTeColor(UInt32 color) {
  return RGBColor{UInt16((color & 0xFF) * 257), UInt16(((color >> 8) & 0xFF) * 257),
                  UInt16(((color >> 16) & 0xFF) * 257)};
}

// The continuous value of one attribute over the selection.
bool ContinuousTeStyle(TEHandle te, SInt16 mode, TextStyle* out) {
  // TEContinuousStyle clears the mode bits of attributes that vary over the selection, so the mode
  // goes in as a copy and is compared afterwards. Without a record nothing is written to out.
  if (!te) return false;
  SInt16 asked = mode;
  return TEContinuousStyle(&asked, out, te) && (asked & mode) == mode;
}

// The string's bytes as Mac Roman, the string's own when it is Mac Roman.
class EditorMacBytes {
 public:
  // A Mac Roman string is borrowed, not copied, so it must outlive this object. Either way the
  // buffer stays locked until the destructor, which keeps Bytes() usable for that long.
  explicit EditorMacBytes(const VString& text) {
    if (text.IsMacRoman()) {
      fString = &text;
    } else {
      fOwned = std::make_unique<VMacText>(text);
      fString = fOwned.get();
    }
    fBytes = static_cast<const char*>(fString->LockBuffer());
  }
  // The destructor body runs before the members are destroyed, so a converted string is still
  // there to be unlocked.
  ~EditorMacBytes() { fString->UnlockBuffer(); }
  // A copy would unlock the same buffer a second time.
  EditorMacBytes(const EditorMacBytes&) = delete;
  EditorMacBytes& operator=(const EditorMacBytes&) = delete;
  const char* Bytes() const { return fBytes; }
  SInt32 Length() const { return fString->GetLength(); }

 private:
  std::unique_ptr<VMacText> fOwned;
  const VString* fString = nullptr;
  const char* fBytes = nullptr;
};

}  // namespace

VTeTextEditor::VTeTextEditor(VView* parent, bool verticalBar, bool horizontalBar)
    : VTextEditorImp(parent, verticalBar, horizontalBar) {
  // The zone has to exist before the font is set below, since the style methods return at once
  // without it.
  fZone = new VTeTextZone(this);
  SetScrolledView(fZone, true);
  AddChild(fZone);
  SetOwnerFlag1(true);
  SetOwnerFlag2(true);
  SetThemeFont(6);
  // Setting up the font is no change of the owner's, and nothing to undo.
  SetChanged(false);
  ClearUndo();
  if (parent) {
    SetMovesPixels(true);
    SetUseInlineInput(true);
  }
}

VTeTextEditor::~VTeTextEditor() {
  // The editor deletes the zone itself only when GetDestroying() is false. Both pointers are
  // cleared before the delete, so code that runs during it and looks at them finds no zone.
  if (!GetDestroying() && fZone) {
    VTeTextZone* zone = fZone;
    fZone = nullptr;
    fScrolledView = nullptr;
    delete zone;
  }
}

Handle VTeTextEditor::GetTextHandle(bool wholeText) { return CopyTextHandle(wholeText); }

bool VTeTextEditor::SetTextBytes(const char* text, SInt32 length, bool replaceAll) {
  return PutTextBytes(text, length, replaceAll);
}

bool VTeTextEditor::HandlesEditCommands() { return fZone && fZone->HandlesEditCommands(); }

void VTeTextEditor::SetWholeText(const VString& text) { (void)SetText(text, true); }

void VTeTextEditor::GetWholeText(VString& out) { GetText(out, true); }

// Returns 1 for a message handled here; the others go on to the base class, including a size
// message whose number is out of range.
SInt32 VTeTextEditor::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  // The contextual menu's style items act on the selection.
  switch (message) {
    case kTeCommandBold:
    case kTeCommandItalic:
    case kTeCommandUnderline: {
      const UInt8 bit = message == kTeCommandBold     ? bold
                        : message == kTeCommandItalic ? italic
                                                      : underline;
      // The menu's item toggled the command's value, which says the new
      // state; without the command the face bit toggles.
      bool on = false;
      if (VCommand* c = FindCommand(message); c && !c->IsValueNull()) {
        on = c->GetLongValue() == 1;
      } else {
        UInt8 face = 0;
        // A selection that is only partly in this face counts as not having it, so the command
        // turns the face on everywhere.
        on = !(GetFace(&face) && (face & bit));
      }
      SetFaceBit(bit, on);
      SetChanged(true);
      return 1;
    }
    case kTeCommandFontName:
      // The font menu leaves the chosen name in the command.
      if (VCommand* c = FindCommand(kTeCommandFontName)) {
        VStr<255> name;
        c->GetValueText(name);
        if (name.GetLength() > 0) SetFontByName(name);
      }
      return 1;
    case kTeCommandSize:
      // Sizes travel as 600 plus the point size, so 612 means 12. The bounds refuse a size of zero
      // and keep the difference within SInt16.
      if (param > 600 && param <= 600 + 0x7FFF) {
        SetSize(SInt16(param - 600));
        return 1;
      }
      break;
    default: break;
  }
  return VTextEditorImp::HandleMessage(sender, message, param);
}

// ---- the slots ----

template <typename Change>
void VTeTextEditor::StyleEdit(Change change) {
  // Common frame for the font, size and colour setters. Their TESetStyle calls pass false for
  // redraw, so the display is brought up to date by the Invalidate below, after the content size
  // has been adjusted.
  if (!fZone) return;
  (void)fZone->BeginUndo(true);
  change();
  fZone->EndUndo(true);
  fZone->AdjustContentSize(1);
  if (IsVisible()) {
    ScrollToSelection();
    Invalidate(kInvalPending);
  }
  SetChanged(true);
}

void VTeTextEditor::DeleteText(bool all) {
  if (!fZone || !fZone->GetTE()) return;
  (void)fZone->BeginUndo(false);
  // TEDelete removes just the selection, so clearing the whole text means selecting it first.
  if (all) SelectAll();
  TEDelete(fZone->GetTE());
  if (all) fZone->ScrollTo(0, 0, true, kInvalPending);
  fZone->EndUndo(true);
  fZone->AdjustContentSize(1);
  SetChanged(true);
}

SInt32 VTeTextEditor::GetTextLength(bool whole) { return fZone ? fZone->GetTextLength(whole) : 0; }

void VTeTextEditor::SetAlignment(SInt32 alignment) {
  if (!fZone || !fZone->GetTE()) return;
  // The argument is an index into this table: 0 is the default for the script, 1 centre, 2 right
  // and 3 left.
  static constexpr SInt16 kJust[] = {teFlushDefault, teCenter, teFlushRight, teFlushLeft};
  (void)fZone->BeginUndo(true);
  if (alignment >= 0 && alignment <= 3) TESetAlignment(kJust[alignment], fZone->GetTE());
  fZone->EndUndo(true);
  fZone->AdjustContentSize(1);
  if (IsVisible()) Invalidate(kInvalPending);
  SetChanged(true);
}

void VTeTextEditor::SetFont(SInt16 font) {
  SInt32 current = 0;
  // Skips the edit, and with it the undo step and the changed mark, when the whole selection
  // already has this font. A mixed selection makes GetFont return false, so the edit goes ahead.
  if (GetFont(&current) && current == font) return;
  StyleEdit([&] {
    TextStyle style;
    style.tsFont = font;
    TESetStyle(doFont, &style, false, fZone->GetTE());
  });
}

void VTeTextEditor::SetSize(SInt16 size) {
  SInt16 current = 0;
  if (GetSize(&current) && current == size) return;
  StyleEdit([&] {
    TextStyle style;
    style.tsSize = size;
    TESetStyle(doSize, &style, false, fZone->GetTE());
  });
}

// SetFaceBit does not mark the editor changed, so this and the other face setters do it
// themselves.
void VTeTextEditor::SetBold(bool on) {
  SetFaceBit(bold, on);
  SetChanged(true);
}

void VTeTextEditor::SetItalic(bool on) {
  SetFaceBit(italic, on);
  SetChanged(true);
}

void VTeTextEditor::SetUnderline(bool on) {
  SetFaceBit(underline, on);
  SetChanged(true);
}

void VTeTextEditor::SetOutline(bool on) {
  SetFaceBit(outline, on);
  SetChanged(true);
}

void VTeTextEditor::SetShadow(bool on) {
  SetFaceBit(shadow, on);
  SetChanged(true);
}

void VTeTextEditor::SetCondensed(bool on) {
  SetFaceBit(condense, on);
  SetChanged(true);
}

void VTeTextEditor::SetExtended(bool on) {
  SetFaceBit(extend, on);
  SetChanged(true);
}

void VTeTextEditor::SetPlain() {
  if (!fZone || !fZone->GetTE()) return;
  (void)fZone->BeginUndo(true);
  TextStyle style;
  // With doFace as the mode, TextEdit reads only the face from the style and leaves font, size and
  // colour alone.
  TESetStyle(doFace, &style, false, fZone->GetTE());
  fZone->EndUndo(true);
  if (IsVisible()) Invalidate(kInvalPending);
  SetChanged(true);
}

void VTeTextEditor::SetBackColor(UInt32 color) {
  if (fZone) fZone->SetBackColor(color);
}

void VTeTextEditor::SetTextColor(UInt32 color) {
  UInt32 current = 0;
  // GetTextColor never sets the top byte, so that byte is masked off before comparing; otherwise a
  // colour carrying one would never match.
  if (GetTextColor(&current) && current == (color & 0xFFFFFF)) return;
  StyleEdit([&] {
    TextStyle style;
    style.tsColor = UnpackTeColor(color);
    TESetStyle(doColor, &style, false, fZone->GetTE());
  });
}

// This undo pair encloses the pairs that the setters below open for themselves.
void VTeTextEditor::SetThemeFont(SInt32 kind) {
  if (!fZone) return;
  (void)fZone->BeginUndo(true);
  VStr<255> name;
  SInt16 size = 12;
  bool isBold = false, isItalic = false;
  VLookHandler* look = GetLookHandler();
  VWindow* window = GetWindow();
  CGrafPtr port = window ? GetWindowPort(window->GetWindowRef()) : nullptr;
  // When no look handler supplies the font, plain 12 point Geneva is used, and anything the failed
  // call may have written is overwritten.
  if (!look || !look->GetSystemFont(port, kind, name, size, isBold, isItalic)) {
    name.FromCString("Geneva", 0);
    size = 12;
    isBold = isItalic = false;
  }
  // Must come before the bold and italic calls, whose result it would wipe out. It also removes
  // faces not set again here, such as outline or shadow.
  SetPlain();
  SetFontByName(name);
  SetSize(size);
  SetBold(isBold);
  SetItalic(isItalic);
  fZone->EndUndo(true);
}

void VTeTextEditor::SetFontByName(const VString& name) { SetFont(VSystem::GetFontNumber(name)); }

void VTeTextEditor::SetBackColorByKind(SInt32 kind) {
  SetBackColor(UInt32(GetSystemColor(UInt32(kind))));
}

void VTeTextEditor::SetBackColorRGB(UInt8 red, UInt8 green, UInt8 blue) {
  // Same layout as PackTeColor: red 255, green 128 and blue 0 give 255 + 32768 = 33023, or 0x80FF.
  SetBackColor(UInt32(red) + UInt32(green) * 256 + UInt32(blue) * 65536);
}

void VTeTextEditor::SetTextColorByKind(SInt32 kind) {
  SetTextColor(UInt32(GetSystemColor(UInt32(kind))));
}

void VTeTextEditor::SetTextColorRGB(UInt8 red, UInt8 green, UInt8 blue) {
  SetTextColor(UInt32(red) + UInt32(green) * 256 + UInt32(blue) * 65536);
}

// The results of the getters are ignored, so a mixed selection still updates the commands with
// whatever values the getters wrote. The size goes out in the form HandleMessage reads, 12 as 612.
void VTeTextEditor::UpdateStyleCommands() {
  VStr<255> fontName;
  (void)GetFontName(fontName);
  UInt8 face = 0;
  (void)GetFace(&face);
  SInt16 size = 0;
  (void)GetSize(&size);
  UInt32 color = 0;
  (void)GetTextColor(&color);
  if (VCommand* c = FindCommand(kTeCommandFontName)) c->SetStringValue(nullptr, fontName, 1);
  const struct {
    SInt32 command;
    SInt32 value;
  } longs[] = {{kTeCommandItalic, (face & italic) ? 1 : 0},
               {kTeCommandBold, (face & bold) ? 1 : 0},
               {kTeCommandUnderline, (face & underline) ? 1 : 0},
               {kTeCommandSize, 600 + size},
               {kTeCommandTextColor, SInt32(color)}};
  for (const auto& entry : longs)
    if (VCommand* c = FindCommand(entry.command)) c->SetLongValue(nullptr, entry.value, 1);
}

// The name is filled in even for a mixed selection; the result tells whether it holds for all of
// it.
bool VTeTextEditor::GetFontName(VString& out) {
  SInt32 font = 0;
  const bool one = GetFont(&font);
  VSystem::GetFontName(SInt16(font), out);
  return one;
}

bool VTeTextEditor::GetFace(UInt8* out) {
  TextStyle style;
  const bool one = ContinuousTeStyle(fZone ? fZone->GetTE() : nullptr, doFace, &style);
  *out = style.tsFace;
  return one;
}

// A stored size of zero or less is reported as 9, so callers get a positive number.
bool VTeTextEditor::GetSize(SInt16* out) {
  TextStyle style;
  const bool one = ContinuousTeStyle(fZone ? fZone->GetTE() : nullptr, doSize, &style);
  *out = style.tsSize <= 0 ? 9 : style.tsSize;
  return one;
}

bool VTeTextEditor::GetTextColor(UInt32* out) {
  TextStyle style;
  const bool one = ContinuousTeStyle(fZone ? fZone->GetTE() : nullptr, doColor, &style);
  *out = PackTeColor(style.tsColor);
  return one;
}

void VTeTextEditor::SetSelection(SInt32 start, SInt32 end) {
  if (!fZone || !fZone->GetTE()) return;
  TEHandle te = fZone->GetTE();
  // The end is cut to the text length, which lets SelectAll pass the largest SInt32: in a text of
  // 10 characters it selects 0 to 10.
  const SInt32 length = (*te)->teLength;
  start = std::max<SInt32>(start, 0);
  end = std::min<SInt32>(end, length);
  // TESetSelect draws the highlight, so it needs the record's own port, and the previous port is
  // put back afterwards. When the zone is not the target or the editor is hidden, just the
  // record's fields are set and nothing is drawn.
  if (fZone->IsTarget() && IsVisible()) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    if ((*te)->inPort) SetPort((*te)->inPort);
    TESetSelect(start, end, te);
    SetPort(saved);
  } else if (start <= end) {
    (*te)->selStart = SInt16(start);
    (*te)->selEnd = SInt16(end);
  }
}

void VTeTextEditor::GetSelection(SInt32* start, SInt32* end) {
  TEHandle te = fZone ? fZone->GetTE() : nullptr;
  *start = te ? (*te)->selStart : 0;
  *end = te ? (*te)->selEnd : 0;
}

void VTeTextEditor::ScrollToSelection() {
  if (!fZone || !fZone->GetTE()) return;
  // TESelView does nothing unless automatic scrolling is on for the record, so it is called
  // between the zone's auto-view calls.
  fZone->BeginAutoView();
  TESelView(fZone->GetTE());
  fZone->EndAutoView();
}

void VTeTextEditor::SelectAll() { SetSelection(0, 2147483647); }

void VTeTextEditor::CollapseSelection(bool toEnd) {
  const SInt32 at = toEnd ? 2147483647 : 0;
  SetSelection(at, at);
}

// Returns the offset of the first match at or after from, or -1 if there is none or the search
// string is over 255 characters. A negative from starts at the beginning.
SInt32 VTeTextEditor::FindText(SInt32 from, const VString& what, bool select) {
  if (what.GetLength() > 255 || !fZone || !fZone->GetTE()) return -1;
  const EditorMacBytes needle(what);
  const SInt32 length = needle.Length();
  TEHandle te = fZone->GetTE();
  const SInt32 textLength = (*te)->teLength;
  const auto* text = reinterpret_cast<const UInt8*>(*TEGetText(te));
  SInt32 found = -1;
  // The last possible start is textLength - length: 3 characters in a text of 10 are tried up to
  // offset 7. A needle longer than the text makes the bound negative, and the loop never runs.
  for (SInt32 p = std::max<SInt32>(from, 0); p <= textLength - length; ++p) {
    if (CompareText(text + p, needle.Bytes(), SInt16(length), SInt16(length), nullptr) == 0) {
      found = p;
      break;
    }
  }
  if (select && found >= 0) SetSelection(found, found + length);
  return found;
}

bool VTeTextEditor::ReplaceText(SInt32 start, SInt32 count, const VString& with) {
  if (!fZone || !fZone->GetTE()) return false;
  const EditorMacBytes bytes(with);
  const SInt32 length = bytes.Length();
  // A count of -1 replaces as many characters as are put in. A start of -1 means the current
  // selection, and count then plays no part.
  if (count == -1) count = length;
  if (start == -1) {
    if (SInt64(length) + fZone->GetLengthWithoutSelection() > kTeTextEditorMaxLength) return false;
  } else if (SInt64(length) + fZone->GetTextLength(true) - count > kTeTextEditorMaxLength) {
    return false;
  }
  (void)fZone->BeginUndo(false);
  if (start != -1) {
    PushSelection();
    // The end is also added in 64 bits and capped, since start 10 with a count of 2147483647 would
    // overflow SInt32. SetSelection then cuts it to the text.
    SetSelection(start, SInt64(start) + count > 2147483647 ? 2147483647 : start + count);
  }
  TEHandle te = fZone->GetTE();
  TEDelete(te);
  if (length > 0) TEInsert(bytes.Bytes(), length, te);
  fZone->EndUndo(true);
  fZone->AdjustContentSize(1);
  SetChanged(true);
  // Popped under the same condition as the push above, so the two stay paired.
  if (start != -1) PopSelection();
  return true;
}

void VTeTextEditor::EnableUndo() {
  if (fZone) fZone->SetUndoEnabled(true);
}

void VTeTextEditor::DisableUndo() {
  if (fZone) fZone->SetUndoEnabled(false);
}

bool VTeTextEditor::IsUndoEnabled() { return fZone && fZone->IsUndoEnabled(); }

void VTeTextEditor::ClearUndo() {
  if (fZone) fZone->ClearUndo();
}

void VTeTextEditor::DoUndo() { Undo(); }

void VTeTextEditor::Undo() {
  if (!fZone) return;
  (void)fZone->Undo();
  fZone->AdjustContentSize(2);
  // An undo counts as a change too; it does not clear the mark.
  SetChanged(true);
}

bool VTeTextEditor::PutTextBytes(const char* text, SInt32 length, bool replaceAll) {
  if (!fZone || !fZone->GetTE()) return false;
  // Replacing everything counts the new bytes alone; otherwise the text outside the selection is
  // added. Text over the limit is refused with a beep before anything has been altered.
  const SInt64 result =
      replaceAll ? SInt64(length) : SInt64(length) + fZone->GetLengthWithoutSelection();
  if (result > kTeTextEditorMaxLength) {
    SysBeep(1);
    return false;
  }
  TEHandle te = fZone->GetTE();
  GrafPtr saved = nullptr;
  GetPort(&saved);
  if ((*te)->inPort) SetPort((*te)->inPort);
  if (replaceAll) {
    // The inline input document goes before the text it belongs to is replaced, and a new one is
    // made only if inline input is in use.
    fZone->DeleteInlineDocument();
    if (UsesInlineInput()) fZone->CreateInlineDocument();
  }
  (void)fZone->BeginUndo(false);
  // Opens its own undo step inside this one. It clears the selection or the whole text, so a null
  // text or zero length ends as a plain deletion.
  DeleteText(replaceAll);
  if (length > 0 && text) {
    if (replaceAll) {
      TESetText(text, length, te);
      // TESetText does not work out the line breaks, so they must be recalculated here. TEInsert
      // does that itself.
      TECalText(te);
    } else {
      TEInsert(text, length, te);
    }
  } else {
    SetThemeFont(6);
  }
  fZone->EndUndo(true);
  fZone->AdjustContentSize(1);
  SetChanged(true);
  SetPort(saved);
  return true;
}

Handle VTeTextEditor::CopyTextHandle(bool wholeText) {
  TEHandle te = fZone ? fZone->GetTE() : nullptr;
  // Without a record the caller gets an empty handle, whereas CopyStyleScrap returns null in that
  // case.
  if (!te) return NewEditorHandle(nullptr, 0);
  const SInt32 start = wholeText ? 0 : (*te)->selStart;
  const SInt32 end = wholeText ? (*te)->teLength : (*te)->selEnd;
  return NewEditorHandle(*TEGetText(te) + start, std::max<SInt32>(end - start, 0));
}

bool VTeTextEditor::PutStyleScrap(const void* scrap, SInt32 length, bool wholeText) {
  if (!fZone || !fZone->GetTE() || !scrap) return false;
  std::vector<ScrpSTElement> elements;
  // A count beyond the bytes applies nothing: the scrap is not this one's.
  if (!platform::ReadStyleScrap(scrap, length, &elements)) return false;
  TEHandle te = fZone->GetTE();
  (void)fZone->BeginUndo(true);
  if (wholeText) {
    // TEUseStyleScrap takes a handle, so the bytes are copied into a temporary one that is
    // disposed of here after use.
    Handle copy = NewHandle(length);
    if (copy) {
      BlockMoveData(scrap, *copy, length);
      TEUseStyleScrap(0, kEditorWholeText, copy, false, te);
      DisposeHandle(copy);
    }
  } else {
    PushSelection();
    for (size_t i = 0; i < elements.size(); ++i) {
      const ScrpSTElement& e = elements[i];
      // A run lasts until the next element starts, and the last one to the end of the text. Starts
      // of 0 and 5 in 12 characters give 0 to 5 and 5 to 12. Clamping to the run's own start keeps
      // the end from falling before it.
      const SInt32 runEnd =
          i + 1 < elements.size() ? elements[i + 1].scrpStartChar : kEditorWholeText;
      (*te)->selStart = SInt16(std::clamp<SInt32>(e.scrpStartChar, 0, (*te)->teLength));
      (*te)->selEnd = SInt16(std::clamp<SInt32>(runEnd, (*te)->selStart, (*te)->teLength));
      TextStyle style;
      style.tsFont = e.scrpFont;
      style.tsFace = e.scrpFace;
      style.tsSize = e.scrpSize;
      style.tsColor = e.scrpColor;
      TESetStyle(doAll, &style, false, te);
    }
    PopSelection();
  }
  fZone->EndUndo(true);
  fZone->AdjustContentSize(1);
  SetChanged(true);
  return true;
}

Handle VTeTextEditor::CopyStyleScrap() {
  TEHandle te = fZone ? fZone->GetTE() : nullptr;
  if (!te) return nullptr;
  StScrpHandle scrap = TEGetStyleScrapHandle(te);
  if (!scrap) return nullptr;
  // TextEdit's handle is copied so that the caller receives one made like the editor's other
  // handles; the original is then disposed of here.
  Handle out = NewEditorHandle(*scrap, SInt32(GetHandleSize(scrap)));
  DisposeHandle(scrap);
  return out;
}

bool VTeTextEditor::GetFont(SInt32* out) {
  TextStyle style;
  const bool one = ContinuousTeStyle(fZone ? fZone->GetTE() : nullptr, doFont, &style);
  *out = style.tsFont;
  return one;
}

void VTeTextEditor::SetUseInlineInput(bool use) { fInlineInput = use; }

// Asking for inline input is not enough; the system must also offer it for TextEdit.
bool VTeTextEditor::UsesInlineInput() { return fInlineInput && HasTSMTextEdit(); }

// Sets a face by toggling and then checking the outcome, because a toggle depends on the
// selection: it removes the face if all of the text has it, and otherwise adds it throughout.
void VTeTextEditor::SetFaceBit(UInt8 bit, bool on) {
  if (!fZone || !fZone->GetTE()) return;
  TEHandle te = fZone->GetTE();
  (void)fZone->BeginUndo(true);
  TextStyle style;
  style.tsFace = bit;
  TESetStyle(doFace | doToggle, &style, true, te);
  UInt8 face = 0;
  const bool one = GetFace(&face);
  // Toggles again if the first try went the wrong way. Turning bold off in a partly bold selection
  // first makes it all bold, and the second toggle then clears it; turning it on in plain text
  // needs just one.
  if (((one && (face & bit)) != 0) != on) TESetStyle(doFace | doToggle, &style, true, te);
  fZone->EndUndo(true);
  fZone->AdjustContentSize(1);
  if (IsVisible()) {
    ScrollToSelection();
    Invalidate(kInvalPending);
  }
}
