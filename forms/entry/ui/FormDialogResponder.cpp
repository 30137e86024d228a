/*
 * Answers a waiting form window without a person: the shown form is turned into a question, the
 * question is asked, and the answer is played back as keys and a mouse click. Buttons are known by
 * their 1-based place among the shown action buttons. The list is built once for the question and
 * again for the answer, so both must use the same walk and filter. The caller's counter limits how
 * often a window is answered before it is cancelled. Drawing and asking may end the context, so it
 * is checked again after each.
 */
#include "forms/entry/ui/FormDialogResponder.h"

#include <string>

#include "engine/structure/ShortcutKeysAndFonts.h"
#include "forms/entry/ui/FormControlTracking.h"
#include "forms/entry/ui/FormWindowEventHandler.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormObject.h"
#include "platform/Events.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/ui/Windows.h"
#include "shell/ui/WindowUpdates.h"

namespace forms {

namespace {

constexpr UInt8 kDefaultButtonKind = 28;
constexpr UInt8 kCancelAction = 1;
constexpr UInt8 kAcceptAction = 2;

// Byte 0 holds the length and the text starts at byte 1 without a terminator: the bytes 2, 'O',
// 'K' give "OK". `p` must not be null.
std::string Text(ConstStr255Param p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

std::string FormName(saisierec* context) { return Text(context->formName); }

// The objects a person sees: the current page's list (compact forms keep
// no page 0), skipping the hidden ones.
template <typename Fn>
void ForEachShownRecord(saisierec* context, Fn fn) {
  // The link is read from `r` after `fn` returns, so `fn` must not remove or free the record it is
  // given.
  for (Handle r = context->pageObjects; r != nullptr; r = FormObjectRecord::next::GetHandle(r)) {
    VFormObject* object = VFormObject::OfRecord(r);
    if (object == nullptr || object->IsHidden()) continue;
    fn(r, object);
  }
}

// The button's centre on the screen.
bool ButtonCentre(saisierec* context, Handle record, Point* where) {
  VFormObject* object = VFormObject::OfRecord(record);
  if (object == nullptr || context->windowRef == nullptr || !IsValidWindowPtr(context->windowRef))
    return false;
  Rect content;
  if (GetWindowBounds(context->windowRef, kWindowContentRgn, &content) != noErr) return false;
  // The object's rectangle is relative to the window's content, so the content's origin is added:
  // content at left 100 and a button from 20 to 80 give 100 + 50 = 150. `where` is left alone when
  // an earlier check fails.
  const Rect& r = object->GetWindowRect();
  where->h = SInt16(content.left + (r.left + r.right) / 2);
  where->v = SInt16(content.top + (r.top + r.bottom) / 2);
  return true;
}

void PostCancelKey() {
  ShortcutKeys keys;
  (void)ReadShortcutKeys(&keys);
  // Word 4 is sent as the key and word 5 as its modifiers. The key is queued, so the form reacts
  // when it next reads input, not during this call.
  platform::sim::PostInput(keyDown, UInt32(UInt16(keys.words[4])), UInt16(keys.words[5]), {0, 0});
}

// A pending update is drawn first: the screen at the question shows what a
// person would read before answering.
void DrawPendingUpdate(saisierec* context) {
  WindowRef window = context->windowRef;
  if (window == nullptr || !IsValidWindowPtr(window) || !shell::WindowHasPendingUpdate(window))
    return;
  EventRecord update;
  update.what = updateEvt;
  update.message = WindowToMessage(window);
  FormWindowEventHandler(context, &update);
}

}  // namespace

std::vector<Handle> FormWindowActionButtons(saisierec* context) {
  std::vector<Handle> buttons;
  if (context == nullptr || context->form == nullptr) return buttons;
  ForEachShownRecord(context, [&](Handle r, VFormObject*) {
    if (IsActionButtonKind(r)) buttons.push_back(r);
  });
  return buttons;
}

// Item 0 means none. The default is the first button of kind 28, else the first with the accept
// action; the cancel item is the first with the cancel action. A cancel button followed by an
// accept button of kind 2 gives cancelItem 1 and defaultItem 2; a third button of kind 28 would
// make the default 3.
platform::Question FormWindowQuestion(saisierec* context, bool destroysData) {
  platform::Question question;
  question.kind = platform::QuestionKind::kModalDialog;
  question.destroysData = destroysData;
  question.textsFromStructure = true;
  question.defaultItem = 0;
  question.cancelItem = 0;
  if (context == nullptr || context->form == nullptr) return question;
  question.source = FormName(context);
  const std::vector<Handle> buttons = FormWindowActionButtons(context);
  SInt32 firstAccept = 0;
  for (size_t i = 0; i < buttons.size(); ++i) {
    const SInt32 item = SInt32(i + 1);
    // A button's title is its format.
    Str255 title = {0};
    VariableObjectRecord::format::Get(buttons[i], title);
    question.texts.push_back(Text(title));
    const UInt8 kind = VariableObjectRecord::displayKind::Get(buttons[i]);
    const UInt8 action = VariableObjectRecord::standardAction::Get(buttons[i]);
    if (kind == kDefaultButtonKind && question.defaultItem == 0) question.defaultItem = item;
    if (action == kAcceptAction && firstAccept == 0) firstAccept = item;
    if (action == kCancelAction && question.cancelItem == 0) question.cancelItem = item;
  }
  if (question.defaultItem == 0) question.defaultItem = firstAccept;
  // Static texts follow the button titles, so that texts[n - 1] stays the title of item n. A
  // text's length is its handle's size.
  ForEachShownRecord(context, [&](Handle r, VFormObject*) {
    if (FormObjectRecord::kind::Get(r) != kTextObject) return;
    Handle text = TextObjectRecord::text::GetHandle(r);
    if (text == nullptr || *text == nullptr) return;
    question.texts.emplace_back(*text, size_t(GetHandleSize(text)));
  });
  return question;
}

void PostFormWindowAnswer(saisierec* context, const platform::Question& question,
                          const platform::Answer& answer) {
  const std::vector<Handle> buttons = FormWindowActionButtons(context);
  Point where{0, 0};
  // A cancelled question, not the cancel button's item: that button is
  // clicked as any other, its click method with it.
  const bool cancel = answer.result != noErr;
  // The range test must come first, since it guards the index: item 0 or one past the last button
  // would read outside the list. A button whose centre can't be found counts as unnamed too, and
  // the window is then cancelled.
  const bool named = answer.item >= 1 && size_t(answer.item) <= buttons.size() &&
                     ButtonCentre(context, buttons[size_t(answer.item - 1)], &where);
  if (cancel || !named) {
    if (!cancel)
      platform::Logf(platform::LogLevel::kWarning,
                     "form \"%s\": the answer names no button (item %d); cancelled",
                     platform::LogTextFromStructure(question.source).c_str(), int(answer.item));
    PostCancelKey();
    return;
  }
  // The text is queued ahead of the click, so the focused object receives it before the button
  // acts. Reading the bytes as unsigned keeps those above 127 from turning into negative key
  // values.
  if (!answer.text.empty()) {
    VFormObject* focused =
        context->focusObject != nullptr ? VFormObject::OfRecord(context->focusObject) : nullptr;
    if (focused != nullptr && focused->IsEnterable()) {
      for (unsigned char c : answer.text) platform::sim::PostInput(keyDown, c, 0, where);
    } else {
      platform::Logf(platform::LogLevel::kWarning,
                     "form \"%s\": no enterable object has the focus; the answer's text is "
                     "not typed",
                     platform::LogTextFromStructure(question.source).c_str());
    }
  }
  // The press and release the tracking follows, without asking again.
  platform::sim::PostInput(mouseDown, 0, 0, where);
  platform::sim::QueueMousePath({{where, true, 1}, {where, false, 1}});
}

// True means that a question was asked, even if the context ended meanwhile and the answer was
// dropped. The counter is raised here but not reset; that is left to the caller.
bool AnswerWaitingFormWindow(saisierec* context, SInt32* answersInARow, bool destroysData,
                             const platform::Question* asked) {
  if (!IsInputContextAlive(context)) return false;
  const std::string name = platform::LogTextFromStructure(FormName(context));
  if (*answersInARow >= kFormWindowAnswerLimit) {
    platform::Logf(platform::LogLevel::kWarning,
                   "form \"%s\": still open after %d answers; cancelled", name.c_str(),
                   int(*answersInARow));
    ShortcutKeys keys;
    (void)ReadShortcutKeys(&keys);
    EventRecord key;
    key.what = keyDown;
    key.message = UInt32(UInt16(keys.words[4]));
    key.modifiers = UInt16(keys.words[5]);
    key.when = TickCount();
    // The key goes straight to the handler instead of the queue, so its effect can be tested on
    // the next line. If the form is still alive and no close was requested, the flags are set
    // directly, which ends it as cancelled.
    FormWindowEventHandler(context, &key);
    if (IsInputContextAlive(context) && !context->closeRequested) {
      context->closeRequested = 1;
      context->cancelled = 1;
    }
    return false;
  }
  DrawPendingUpdate(context);
  if (!IsInputContextAlive(context)) return false;
  // A question supplied by the caller is used as it stands, and `destroysData` then has no effect.
  // Its items must still follow the order of the form's shown action buttons, because the answer
  // is matched against those.
  const platform::Question question =
      asked != nullptr ? *asked : FormWindowQuestion(context, destroysData);
  const platform::Answer answer = platform::Ask(question);
  ++*answersInARow;
  if (IsInputContextAlive(context)) PostFormWindowAnswer(context, question, answer);
  return true;
}

}  // namespace forms
