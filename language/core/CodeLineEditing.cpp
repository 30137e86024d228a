/*
 * Puts a tokenized line on screen either as editable text or as styled drawing. The editing path
 * converts the whole line to text first, then fills the record and sets its selection. The drawing
 * path keeps no text: it walks the tokens and lets the pen carry the position from one to the
 * next.
 */
#include "language/core/CodeLineEditing.h"

#include "language/core/TokensToText.h"
#include "platform/Memory.h"
#include "platform/draw/Theme.h"
#include "shell/CodeFont.h"

namespace language {

OSErr DrawCodeLine(TableStructure* table, Handle code, TEHandle* te, SInt16 position, bool create) {
  if (!te) return paramErr;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  if (create) {
    if (!saved) return paramErr;
    const Rect box{5, 10, 50, 50};
    *te = TENew(&box, &box);
    if (!*te) return memFullErr;
  }
  if (!*te) return paramErr;
  Handle text = nullptr;
  SInt32 start = -1, length = -1;
  // Converted before the port or clip is touched, so this early return has neither to restore.
  if (const OSErr err = CodeLineToText(table, code, &text, position, &start, &length); err != noErr)
    return err;

  // The record redraws its selection as it changes: keep that off the
  // screen while it is filled.
  SetPort((**te)->inPort);
  RgnHandle clip = NewRgn();
  GetClip(clip);
  const Rect nothing{0, 0, 0, 0};
  ClipRect(&nothing);
  HLock(text);
  TESetText(*text, GetHandleSize(text), *te);
  // In "a:=b+1", position 5 falls in the token ending at 6, giving start 1, length 2 and selection
  // 1 to 3.
  if (start >= 0) TESetSelect(start, start + length, *te);
  SetClip(clip);
  DisposeRgn(clip);
  SetPort(saved);
  DisposeHandle(text);
  return noErr;
}

void DrawCodeLineStyled(TableStructure* table, Handle code, bool keepColor) {
  GrafPtr port = nullptr;
  GetPort(&port);
  if (code == nullptr || port == nullptr) return;
  if (!keepColor) NormalizeThemeDrawingState();
  ForEachTokenText(table, code, [&](ConstStr255Param piece, SInt16 style, SInt16) {
    if (piece[0] == 0) return true;
    RGBColor color{};
    Style face = normal;
    shell::GetStyleColorAndFace(style, &color, &face);
    if (!keepColor) RGBForeColor(&color);
    TextFace(face);
    DrawString(piece);
    return true;
  });
  NormalizeThemeDrawingState();
  TextFace(normal);
}

}  // namespace language
