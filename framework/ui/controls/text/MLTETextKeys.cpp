// Keyboard input of text objects. The window's keyboard handler takes the
// platform's key and text input events away from the engine and posts them
// as event nodes to the program's process queue, so that they travel the
// framework's key path (process, component or window, shortcuts, focus
// manager, text frame). When such a key reaches the focused text frame,
// MLTEHandleKey marks the very same platform event, puts the character the
// framework computed on it and sends it to the window again; the handler
// sees the mark and lets it through to the engine, which inserts it.
#include <cstdint>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "framework/system/VIntlMgr.h"
#include "framework/system/VKeyboardManager.h"
#include "framework/system/VQ7Event.h"
#include "framework/ui/controls/text/MLTEText.h"
#include "framework/ui/controls/text/MLTETextInternal.h"
#include "framework/ui/views/VKeySwitch.h"
#include "platform/ui/CarbonEvents.h"

namespace {

// Parameter names under which a mark travels on the event itself. MLTEHandleKey writes the
// key-down or auto-key one, and the handlers let an event through when its mark is there and not
// 0.
constexpr EventParamName kMarkKeyDown = 0x51374B44;  // 'Q7KD'
constexpr EventParamName kMarkAutoKey = 0x51374B41;  // 'Q7KA'
constexpr EventParamName kMarkKeyUp = 0x51374B50;    // 'Q7KP'
constexpr UInt16 kInputAreaEvent = 44;

// Set by HandleRawKey when it leaves a dead key to the engine, and cleared once
// HandleUnicodeForKey has posted the resulting text. MLTEDeadKeyPending hands out a reference, so
// code elsewhere can change it too.
bool gDeadKeyPending = false;

// 1 when the parameter is there and not 0, 0 when it is 0, -1 when absent.
int Mark(EventRef e, EventParamName name) {
  UInt8 v = 0;
  if (GetEventParameter(e, name, typeChar, nullptr, 1, nullptr, &v) != noErr) return -1;
  return v != 0 ? 1 : 0;
}

// The reference from creating the node is given up here on both paths; without an engine the node
// is released unqueued.
void Post(EventRef e, const EventRecord* record, SInt16 process) {
  VEngine* engine = Framework().engine;
  auto* node = new VQ7Event(e, record);
  if (engine) engine->QueueEvent(node, process);
  ReleaseEventNode(node);
}

SInt16 FrontOr(SInt16 owner) {
  VEngine* engine = Framework().engine;
  const SInt32 front = engine ? engine->GetFrontProcessNumber() : 0;
  return front > 0 ? SInt16(front) : owner;
}

// 0 is also what HandleRawKey passes when the event cannot be converted to a record, so such an
// event is treated as a dead key.
bool IsDeadKeyCharacter(UInt8 c) {
  return c == 0 || c == '^' || c == '`' || c == '~' || c == 0xAB || c == 0xAC;
}

UniChar ConvertWithDefault(UInt8 c) {
  VIntlMgr* mgr = GetDefaultIntlMgr();
  return mgr ? mgr->ConvertChar(c) : UniChar(c);
}

OSStatus HandleInputArea(EventRef event, SInt16 owner) {
  SInt32 fixed = 0;
  if (GetEventParameter(event, kEventParamTextInputSendFixLen, typeLongInteger, nullptr, 4, nullptr,
                        &fixed) != noErr)
    return eventNotHandledErr;
  // A fixed length above 0 or of -1 counts as confirmed input and is posted to the owner; any
  // other value means input is still going on. The pending flag is cleared even if no record could
  // be made.
  if (fixed > 0 || fixed == -1) {
    EventRecord r{};
    if (ConvertEventRefToEventRecord(event, &r)) {
      r.what = kInputAreaEvent;
      Post(event, &r, owner);
    }
    MLTEInlineInputPending() = false;
  } else {
    MLTEInlineInputPending() = true;
  }
  return eventNotHandledErr;  // the engine shows the inline input too
}

OSStatus HandleUnicodeForKey(EventRef event, SInt16 owner) {
  int mark = Mark(event, kMarkKeyDown);
  // The auto-key mark is looked up only when the key-down one is absent (-1). A positive mark
  // means MLTEHandleKey sent this event, so the engine gets it.
  if (mark < 0) mark = Mark(event, kMarkAutoKey);
  if (mark > 0) return eventNotHandledErr;
  EventRecord r{};
  // A text input event that does not convert itself may carry the keyboard event behind it, which
  // then supplies the record.
  if (!ConvertEventRefToEventRecord(event, &r)) {
    EventRef inner = nullptr;
    if (GetEventParameter(event, kEventParamTextInputSendKeyboardEvent, typeEventRef, nullptr,
                          sizeof inner, nullptr, &inner) != noErr ||
        !ConvertEventRefToEventRecord(inner, &r))
      return eventNotHandledErr;
  }
  // Outside the modern system only text that follows a dead key is posted from here; the rest is
  // left to the engine.
  if (!MLTEModernSystem() && !gDeadKeyPending) return eventNotHandledErr;
  Post(event, &r, FrontOr(owner));
  gDeadKeyPending = false;
  return noErr;
}

OSStatus HandleRawKey(EventRef event, SInt16 owner) {
  EventRecord r{};
  const UInt8 c = ConvertEventRefToEventRecord(event, &r) ? UInt8(r.message & charCodeMask) : 0;
  const bool twoByte = MLTETwoByteScript();
  if (IsDeadKeyCharacter(c) && !twoByte) {
    gDeadKeyPending = true;
    return eventNotHandledErr;
  }
  // In a two-byte script characters 3 and 13, and space with the command key, stay with the engine
  // and are never posted.
  if (twoByte) {
    UInt8 macChar = 0;
    if (GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr,
                          &macChar) == noErr &&
        (macChar == 3 || macChar == 13 || (macChar == ' ' && (r.modifiers & cmdKey) != 0)))
      return eventNotHandledErr;
  }
  const UInt32 kind = GetEventKind(event);
  const EventParamName mark = kind == kEventRawKeyDown     ? kMarkKeyDown
                              : kind == kEventRawKeyRepeat ? kMarkAutoKey
                              : kind == kEventRawKeyUp     ? kMarkKeyUp
                                                           : 0;
  if (mark == 0 || Mark(event, mark) > 0) return eventNotHandledErr;
  // Posted without a record; MLTEHandleKey converts the event itself when the node has none.
  // Returning noErr keeps the key from the engine until it is sent again.
  Post(event, nullptr, FrontOr(owner));
  return noErr;
}

}  // namespace

bool& MLTEDeadKeyPending() { return gDeadKeyPending; }

OSStatus MLTEWindowKeyboardHandler(EventHandlerCallRef, EventRef event, void* userData) {
  // The user data is the process number itself stored in the pointer, not an address to follow.
  const SInt16 owner = SInt16(reinterpret_cast<intptr_t>(userData));
  const UInt32 cls = GetEventClass(event), kind = GetEventKind(event);
  if (cls == kEventClassTextInput && kind == kEventTextInputUpdateActiveInputArea)
    return HandleInputArea(event, owner);
  if (cls == kEventClassTextInput && kind == kEventTextInputUnicodeForKeyEvent)
    return HandleUnicodeForKey(event, owner);
  if (cls == kEventClassKeyboard) return HandleRawKey(event, owner);
  return eventNotHandledErr;
}

void MLTEHandleKey(MLTEText* t, const VKeySwitch& k) {
  VEngine* engine = Framework().engine;
  VQ7Event* node = engine ? engine->GetCurrentEventNode() : nullptr;
  if (!node) return;
  // Held while its event is changed and sent again; each return below this point has to release
  // it.
  RetainEventNode(node);
  EventRef e = node->GetEventRef();
  const UInt8 macChar = UInt8((k.hasEvent ? k.event : k.pendingEvent).message & charCodeMask);
  // With no platform event to send again, the character goes straight into the text over the
  // selection, as one UniChar of 2 bytes.
  if (!e) {
    const UniChar c = k.character ? k.character : ConvertWithDefault(macChar);
    TXNSetData(t->object, kTXNUnicodeTextData, &c, 2, kTXNUseCurrentSelection,
               kTXNUseCurrentSelection);
    ReleaseEventNode(node);
    return;
  }
  const bool text = GetEventClass(e) == kEventClassTextInput;
  const bool keyboardEvent = GetEventClass(e) == kEventClassKeyboard;
  // Text input events are always sent again, raw key events only outside the modern system or in a
  // two-byte script.
  const bool resend = text || (keyboardEvent && (!MLTEModernSystem() || MLTETwoByteScript()));
  EventRecord r{};
  const bool hasRecord = node->HasRecord() || ConvertEventRefToEventRecord(e, &r);
  if (node->HasRecord()) r = node->GetRecord();
  if (!resend || !hasRecord || (r.what != keyDown && r.what != autoKey)) {
    ReleaseEventNode(node);
    return;
  }
  UniChar c = 0;
  if (k.useLayout) {
    // When the layout translation fails, the 8-bit character is converted by the default manager,
    // or merely widened if there is none.
    if (!TranslateKeyEventToUnicode(Framework().intlRoot, r, &c)) c = ConvertWithDefault(macChar);
  } else {
    c = k.character ? k.character : ConvertWithDefault(UInt8(r.message & charCodeMask));
  }
  const UInt32 modifiers = r.modifiers & 0xFF80;
  // The mark has to be on the event before it is sent. Without it the window handler would post
  // the event once more, and the key would circle through the queue instead of reaching the
  // engine.
  const UInt8 one = 1;
  (void)SetEventParameter(e, r.what == keyDown ? kMarkKeyDown : kMarkAutoKey, typeChar, 1, &one);
  if (!text) {
    (void)SetEventParameter(e, kEventParamKeyUnicodes, typeUnicodeText, 2, &c);
    (void)SetEventParameter(e, kEventParamKeyModifiers, typeUInt32, 4, &modifiers);
  } else {
    // The keyboard event inside gets the same character and modifiers, so that both levels agree
    // whichever one is read.
    EventRef inner = nullptr;
    if (GetEventParameter(e, kEventParamTextInputSendKeyboardEvent, typeEventRef, nullptr,
                          sizeof inner, nullptr, &inner) == noErr) {
      UInt8 mac = k.GetMacChar();
      (void)SetEventParameter(inner, kEventParamKeyModifiers, typeUInt32, 4, &modifiers);
      (void)SetEventParameter(inner, kEventParamKeyUnicodes, typeUnicodeText, 2, &c);
      (void)SetEventParameter(inner, kEventParamKeyMacCharCodes, typeChar, 1, &mac);
    }
    (void)SetEventParameter(e, kEventParamTextInputSendText, typeUnicodeText, 2, &c);
  }
  EventTargetRef target = GetWindowEventTarget(t->window);
  // Deletions touching the start of the text are made directly: with the caret at 1, character 8
  // removes the range 0 to 1, and a selection from 0 to 5 is removed as a whole. With the caret at
  // 3 the event goes to the engine.
  if (c == 8 || c == 127) {
    TXNOffset s = 0, end = 0;
    TXNGetSelection(t->object, &s, &end);
    if (s == 0 && end != 0)
      TXNSetData(t->object, kTXNUnicodeTextData, nullptr, 0, 0, end);
    else if ((c == 8 && s == 1 && end == 1) || (c == 127 && s == 0 && end == 0))
      TXNSetData(t->object, kTXNUnicodeTextData, nullptr, 0, 0, 1);
    else
      (void)SendEventToEventTarget(e, target);
  } else if (c >= 28 && c <= 31) {
    // Characters 28 to 31 are dropped when the text is empty.
    if (TXNDataSize(t->object) != 0) (void)SendEventToEventTarget(e, target);
  } else {
    (void)SendEventToEventTarget(e, target);
  }
  ReleaseEventNode(node);
}
