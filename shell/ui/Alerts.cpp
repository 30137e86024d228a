/*
 * Turns messages into modal questions and builds the classic dialogs. Messages usually pass
 * through Ask, which packs them into a platform question for AskThroughAlertForm; that tries the
 * installed form hook first and the platform's answerer second. The stack-overflow alert runs a
 * real dialog made by NewCenteredDialog instead, and turns to Ask when none can be made. Several
 * alerts keep the caller's drawing port around the question. Hooks, drawing procedures and error
 * words are program-wide, so a change to them reaches later callers.
 */
#include "shell/ui/Alerts.h"

#include <cstring>

#include "framework/system/HandleUtilities.h"
#include "framework/system/StringLists.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/draw/QuickDraw.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorCodeText.h"
#include "shell/ErrorReporting.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/WindowList.h"

namespace shell {

namespace {

// Only kConfirm gets a cancel item and the destroysData mark; kNote differs from kAlert in its log
// label alone.
enum class AlertKind { kAlert, kConfirm, kNote };

// Copies a Pascal string: byte 0 holds the length, the characters follow. Null gives an empty
// string.
std::string Text(ConstStr255Param p) {
  return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
}

// True when accepted (or, for an alert, closed with OK).
bool Ask(AlertKind kind, const char* form, std::string message) {
  if (message.size() > 255) message.resize(255);
  platform::Question q;
  q.kind = platform::QuestionKind::kAlert;
  q.label = kind == AlertKind::kConfirm ? "confirm" : kind == AlertKind::kNote ? "note" : "alert";
  q.source = form;
  q.texts = {message};
  q.defaultItem = kAlertOKItem;
  q.cancelItem = kind == AlertKind::kConfirm ? kAlertCancelItem : 0;
  q.destroysData = kind == AlertKind::kConfirm;
  AlertFormRun run;
  run.formName = form;
  run.message = message;
  run.question = std::move(q);
  return AskThroughAlertForm(&run);
}

}  // namespace

AlertFormHooks& CurrentAlertFormHooks() {
  static AlertFormHooks hooks;
  return hooks;
}

bool AskThroughAlertForm(AlertFormRun* run) {
  // A hook that returns false ran no form, so run->accepted is not read and the question is asked
  // directly.
  if (auto form = CurrentAlertFormHooks().runAlertForm; form != nullptr && form(run))
    return run->accepted;
  const platform::Answer answer = platform::Ask(run->question);
  run->accepted = !platform::IsCancelAnswer(run->question, answer);
  // An empty answer keeps the proposed text in run->entry; a cancelled request leaves it alone
  // too.
  if (run->accepted && run->hasEntry && !answer.text.empty()) run->entry = answer.text;
  return run->accepted;
}

void ShowAlert(ConstStr255Param message) { Ask(AlertKind::kAlert, "attention", Text(message)); }

bool ShowConfirmDialog(void* parent, ConstStr255Param message) {
  (void)parent;
  return Ask(AlertKind::kConfirm, "daccord", Text(message));
}

// Walks the pattern once, taking arguments in order: "Delete %d records of %s?" with 12 and
// "People" gives "Delete 12 records of People?". A percent sign that ends the pattern is copied as
// it is.
std::string FormatAlertText(SInt16 list, SInt16 item, const std::vector<AlertArgument>& args) {
  Str255 pattern = {0};
  GetIndStringText(pattern, list, item);
  const std::string in = Text(pattern);
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%' || i + 1 >= in.size()) {
      out += in[i];
      continue;
    }
    const char c = in[i + 1];
    if (c == '%') {
      out += '%';
    } else if (c == 's' || c == 'S' || c == 'd') {
      if (next < args.size()) {
        const AlertArgument& a = args[next];
        // The argument's own kind decides how it is written, not the placeholder's letter: a
        // number given to %s still prints as digits.
        out += a.isNumber ? std::to_string(a.number) : a.text;
      }
      ++next;
    } else {
      // Only the percent sign is copied here; the next pass copies the letter, so "odd %x" comes
      // out unchanged.
      out += in[i];
      continue;
    }
    ++i;
  }
  if (out.size() > 255) out.resize(255);
  return out;
}

bool ShowConfirmFromResource(void* parent, SInt16 list, SInt16 item,
                             const std::vector<AlertArgument>& args) {
  (void)parent;
  return Ask(AlertKind::kConfirm, "daccord", FormatAlertText(list, item, args));
}

AlertDebuggerHooks& CurrentAlertDebuggerHooks() {
  static AlertDebuggerHooks hooks;
  return hooks;
}

bool AskAreYouSure(void* parent) {
  (void)parent;
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  const bool accepted = Ask(AlertKind::kConfirm, "areyousur", "");
  SetPort(savedPort);
  return accepted;
}

void ShowRecordLockedDialog(SInt16 table) {
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  Str255 text = {0};
  GetErrorCodeText(kRecordLockedErrorCode, text);
  platform::Question q;
  q.kind = platform::QuestionKind::kAlert;
  q.label = "record locked, table " + std::to_string(table);
  q.source = "attention";
  q.texts = {Text(text)};
  // Asked without the form hook, and the answer is dropped: there is nothing to decide.
  platform::Ask(q);
  SetPort(savedPort);
}

void ShowStandardAlert(ConstStr255Param message) {
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  CloseSplashWindow();
  if (CurrentAlertDebuggerHooks().dismissDebugWindow)
    CurrentAlertDebuggerHooks().dismissDebugWindow();
  Ask(AlertKind::kNote, "StandardAlert", Text(message));
  SetPort(savedPort);
}

void ShowStackOverflowAlert() {
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  if (CurrentAlertDebuggerHooks().dismissDebugWindow)
    CurrentAlertDebuggerHooks().dismissDebugWindow();
  if (DialogRef dialog = NewCenteredDialog(kStackOverflowDialogID, nullptr, WindowRef(-1))) {
    // The program-wide procedure once start-up has made it; else one of
    // this call's own, kept for the next.
    static UserItemUPP ownOutline = nullptr;
    UserItemUPP outline = CurrentDialogDrawingProcs().defaultButtonOutline;
    if (!outline) outline = GetCachedUserItemUPP(DrawDefaultButtonOutline, &ownOutline);
    for (DialogItemIndex i = 1; i <= CountDITL(dialog); ++i) {
      DialogItemType type = 0;
      Handle h = nullptr;
      Rect box;
      GetDialogItem(dialog, i, &type, &h, &box);
      // The disable bit is masked off so that disabled user items match too. A user item keeps its
      // drawing procedure in the handle slot, hence the cast.
      if ((type & ~kItemDisableBit) == kUserDialogItem)
        SetDialogItem(dialog, i, type, reinterpret_cast<Handle>(outline), &box);
    }
    // The Responder's policy takes the default item, 1, so this ends.
    DialogItemIndex hit = 0;
    // ModalDialog returns for any item hit, so an answer of 3 merely asks again.
    do {
      ModalDialog(nullptr, &hit);
    } while (hit != 1);
    DisposeDialog(dialog);
  } else {
    // Without the dialog the person is still told, through the log.
    Ask(AlertKind::kAlert, "DLOG 999", "stack overflow");
  }
  SetPort(savedPort);
  // Set last, so that nothing done while the dialog ran can replace the code the caller finds.
  LastFileError() = kStackOverflowError;
  LanguageErrorCode() = kStackOverflowError;
}

SInt16 ChooseDialogVariant(SInt16 id, SInt32 screenWidth, SInt32 screenHeight,
                           const std::function<bool(SInt16)>& exists) {
  // The bound on id, 26,767, keeps id + 6,000 within an SInt16. With every variant present, 999
  // becomes 6999 at 1024 x 768.
  if (screenWidth >= 800 && screenHeight >= 600 && id <= 0x7FFF - 6000 && exists(SInt16(id + 6000)))
    return SInt16(id + 6000);
  // Also reached on a large screen when the + 6,000 variant is absent: 999 then becomes 5999.
  if (id < 5000 && screenWidth >= 640 && screenHeight >= 480 && exists(SInt16(id + 5000)))
    return SInt16(id + 5000);
  return id;
}

// For a 400 x 200 dialog on 1024 x 768, left is 624 / 2 = 312 and top is 548 / 3 + 20 = 202, the
// division dropping the remainder.
void CenteredDialogOrigin(SInt32 screenWidth, SInt32 screenHeight, SInt32 width, SInt32 height,
                          SInt32* left, SInt32* top) {
  *left = (screenWidth - width) / 2;
  *top = (screenHeight - height - 20) / 3 + 20;
}

DialogRef NewCenteredDialog(SInt16 dialogID, void* storage, WindowRef behind) {
  // Put back on success and failure alike, so looking for variants that may not exist leaves no
  // error behind for the caller.
  const OSErr savedError = LastFileError();
  const Rect screen = GetMainScreenBounds();
  const SInt32 screenWidth = screen.right - screen.left;
  const SInt32 screenHeight = screen.bottom - screen.top;
  const SInt16 id = ChooseDialogVariant(dialogID, screenWidth, screenHeight, [](SInt16 variant) {
    return GetResource('DLOG', variant) != nullptr;
  });
  DialogRef dialog = GetNewDialog(id, storage, behind);
  if (dialog) {
    WindowRef window = GetDialogWindow(dialog);
    Rect bounds;
    GetWindowBounds(window, kWindowContentRgn, &bounds);
    SInt32 left = 0, top = 0;
    CenteredDialogOrigin(screenWidth, screenHeight, bounds.right - bounds.left,
                         bounds.bottom - bounds.top, &left, &top);
    // The origin is relative to the screen, so the screen's own corner is added.
    MoveWindow(window, SInt16(screen.left + left), SInt16(screen.top + top), false);
    ApplicationGlobals& app = AppGlobals();
    if (app.skipNextDialogShow) {
      app.skipNextDialogShow = 0;
      // Selecting would show it; it only comes to the front of its layer.
      BringToFront(window);
    } else {
      ShowAppWindow(window);
      SelectWindowForProcess(window);
    }
  }
  LastFileError() = savedError;
  return dialog;
}

void DrawDefaultButtonOutline(DialogRef dialog, DialogItemIndex item) {
  (void)item;
  CGrafPtr port = GetDialogPort(dialog);
  if (!port) return;
  DialogItemType type = 0;
  Handle h = nullptr;
  Rect box;
  GetDialogItem(dialog, 1, &type, &h, &box);
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  SetPort(port);
  PenState savedPen;
  GetPenState(&savedPen);
  RgnHandle savedClip = NewRgn();
  if (savedClip) GetClip(savedClip);
  Rect portRect;
  ClipRect(GetPortBounds(port, &portRect));
  // The pen draws inside the rectangle, so going out 4 pixels with a 3-pixel pen leaves a 1-pixel
  // gap around the button.
  InsetRect(&box, -4, -4);
  PenSize(3, 3);
  Pattern black;
  PenPat(GetQDGlobalsBlack(&black));
  FrameRoundRect(&box, 16, 16);
  if (savedClip) {
    SetClip(savedClip);
    DisposeRgn(savedClip);
  }
  SetPenState(&savedPen);
  SetPort(savedPort);
}

// The cache does not record which procedure it holds, so use one variable per procedure. With a
// null cache every call makes a new descriptor, which the caller must dispose of.
UserItemUPP GetCachedUserItemUPP(UserItemProcPtr proc, UserItemUPP* cache) {
  if (!cache) return NewUserItemUPP(proc);
  if (!*cache) *cache = NewUserItemUPP(proc);
  return *cache;
}

void DrawGraySeparator(DialogRef dialog, DialogItemIndex item) {
  CGrafPtr port = GetDialogPort(dialog);
  if (!port) return;
  DialogItemType type = 0;
  Handle h = nullptr;
  Rect box;
  GetDialogItem(dialog, item, &type, &h, &box);
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  SetPort(port);
  PenState savedPen;
  GetPenState(&savedPen);
  // Resets the pen's mode as well as its size, since PaintRect fills with the current pen pattern
  // and mode.
  PenNormal();
  Pattern gray;
  PenPat(GetQDGlobalsGray(&gray));
  PaintRect(&box);
  SetPenState(&savedPen);
  SetPort(savedPort);
}

namespace {
DialogDrawingProcs gDialogDrawingProcs;
}  // namespace

const DialogDrawingProcs& CurrentDialogDrawingProcs() { return gDialogDrawingProcs; }

void InstallDialogDrawingProcs() {
  // Each is tested on its own, so descriptors already placed in dialog items stay valid when this
  // is called again.
  if (!gDialogDrawingProcs.defaultButtonOutline)
    gDialogDrawingProcs.defaultButtonOutline = NewUserItemUPP(DrawDefaultButtonOutline);
  if (!gDialogDrawingProcs.graySeparator)
    gDialogDrawingProcs.graySeparator = NewUserItemUPP(DrawGraySeparator);
}

void RemoveDialogDrawingProcs() {
  DisposeUserItemUPP(gDialogDrawingProcs.defaultButtonOutline);
  DisposeUserItemUPP(gDialogDrawingProcs.graySeparator);
  // Clearing the pointers lets a later install make new ones. Dialog items that still hold the old
  // descriptors must not be drawn any more.
  gDialogDrawingProcs = DialogDrawingProcs{};
}

}  // namespace shell
