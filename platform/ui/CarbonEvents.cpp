// The event model's events, parameters and window targets, and the way each
// key the platform receives is offered to the front window before it
// becomes a classic event.
#include "platform/ui/CarbonEvents.h"

#include <algorithm>
#include <cstring>

#include "platform/CFString.h"
#include "platform/Clock.h"
#include "platform/TextEncoding.h"
#include "platform/draw/TextObjects.h"
#include "platform/ui/CarbonEventsInternal.h"
#include "platform/ui/Windows.h"

namespace {

// The dead key of the key-down that came before, held until the next
// key-down composes with it; 0 when none.
UInt8 gPendingDeadKey = 0;

// Maps a Mac Roman key character to the Unicode combining mark it adds. The 0 for other characters
// also serves IsDeadKey as its test, so a new dead key needs just a case here.
UniChar CombiningMarkOf(UInt8 deadKey) {
  switch (deadKey) {
    case 0xAB: return 0x0301;
    case 0xAC: return 0x0308;
    case '^': return 0x0302;
    case '`': return 0x0300;
    case '~': return 0x0303;
    default: return 0;
  }
}

bool IsDeadKey(const EventRecord& key) {
  return key.what == keyDown && (key.modifiers & optionKey) != 0 &&
         CombiningMarkOf(UInt8(key.message & charCodeMask)) != 0;
}

// The character the dead key and the next one make together (NFC), or the
// next one alone when they make none.
UniChar Compose(UInt8 deadKey, UniChar c) {
  // The base character goes first because a combining mark applies to what precedes it. 'e' (0x65)
  // with 0x0301 normalizes to the single unit 0x00E9; 'q' with 0x0301 has no composed form, stays
  // two units long, and c is returned with the mark dropped.
  const UniChar pair[2] = {c, CombiningMarkOf(deadKey)};
  CFMutableStringRef s = CFStringCreateMutable(nullptr, 0);
  CFStringAppendCharacters(s, pair, 2);
  CFStringNormalize(s, kCFStringNormalizationFormC);
  const UniChar composed = CFStringGetLength(s) == 1 ? CFStringGetCharacterAtIndex(s, 0) : c;
  CFRelease(s);
  return composed;
}

// The caller owns the event and releases it; null when CreateEvent made none.
EventRef MakeEvent(UInt32 eventClass, UInt32 eventKind) {
  EventRef e = nullptr;
  (void)CreateEvent(nullptr, eventClass, eventKind, 0, 0, &e);
  return e;
}

// The raw key event of a classic key record; its character is c.
EventRef MakeKeyboardEvent(const EventRecord& key, UniChar c) {
  const UInt32 kind = key.what == keyDown   ? kEventRawKeyDown
                      : key.what == autoKey ? kEventRawKeyRepeat
                                            : kEventRawKeyUp;
  EventRef e = MakeEvent(kEventClassKeyboard, kind);
  platform::SetEventRecord(e, key);  // when and where the key was
  // The low byte of message is the character and the next byte the key code: 0x0C71 gives 'q'
  // (0x71) and code 12.
  const UInt8 macChar = UInt8(key.message & charCodeMask);
  const UInt32 code = (key.message & keyCodeMask) >> 8;
  const UInt32 modifiers = key.modifiers;
  (void)SetEventParameter(e, kEventParamKeyMacCharCodes, typeChar, 1, &macChar);
  (void)SetEventParameter(e, kEventParamKeyCode, typeUInt32, 4, &code);
  (void)SetEventParameter(e, kEventParamKeyModifiers, typeUInt32, 4, &modifiers);
  (void)SetEventParameter(e, kEventParamKeyUnicodes, typeUnicodeText, 2, &c);
  return e;
}

// Sends to the window's handlers, newest first; with `engine`, the focused
// text object takes what they all passed.
OSStatus SendToWindow(EventRef event, WindowRef window, bool engine) {
  if (const std::vector<EventHandlerRef>* handlers =
          platform::ui_internal::WindowHandlers(window)) {
    // A handler may remove itself or others while it runs: walk a copy and
    // skip what is gone.
    const std::vector<EventHandlerRef> order(handlers->rbegin(), handlers->rend());
    for (EventHandlerRef h : order) {
      // The list is looked up again for each handler, since one that closes the window takes the
      // list with it. h is compared by address and not read until it is found there. A handler
      // added during the walk is not in the copy and misses this event.
      const std::vector<EventHandlerRef>* now = platform::ui_internal::WindowHandlers(window);
      if (!now || std::find(now->begin(), now->end(), h) == now->end()) continue;
      bool takes = false;
      const OSStatus result = platform::ui_internal::CallHandlerFor(h, event, &takes);
      // An error code other than eventNotHandledErr also counts as taken and ends the offer.
      if (takes && result != eventNotHandledErr) return result;
    }
  }
  if (!engine) return eventNotHandledErr;
  // Looked up after the handlers have run, so a focus they moved is the one that counts.
  TXNObject object = platform::TXNGetFocusedObject(window);
  if (!object) return eventNotHandledErr;
  const UInt32 cls = GetEventClass(event), kind = GetEventKind(event);
  UInt32 modifiers = 0;
  UniChar text[256];
  UInt32 size = 0;
  if (cls == kEventClassTextInput && kind == kEventTextInputUpdateActiveInputArea) {
    SInt32 fixed = -1;
    if (GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr,
                          sizeof text, &size, text) != noErr)
      return eventNotHandledErr;
    (void)GetEventParameter(event, kEventParamTextInputSendFixLen, typeLongInteger, nullptr, 4,
                            nullptr, &fixed);
    // size counts bytes: 4 bytes are 2 characters, and the cap keeps the count within text's 256.
    platform::TXNUpdateActiveInputArea(object, text, std::min<UInt32>(size, sizeof text) / 2,
                                       fixed);
    return noErr;
  }
  // The event whose modifiers, and failing other text its characters, are typed: a raw key event
  // itself, or the keyboard event held in a Unicode event.
  EventRef keys = event;
  if (cls == kEventClassTextInput && kind == kEventTextInputUnicodeForKeyEvent) {
    EventRef inner = nullptr;
    if (GetEventParameter(event, kEventParamTextInputSendKeyboardEvent, typeEventRef, nullptr,
                          sizeof inner, nullptr, &inner) == noErr)
      keys = inner;
    if (GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr,
                          sizeof text, &size, text) != noErr)
      size = 0;
  } else if (cls != kEventClassKeyboard || kind == kEventRawKeyUp) {
    return eventNotHandledErr;
  }
  if (keys) {
    (void)GetEventParameter(keys, kEventParamKeyModifiers, typeUInt32, nullptr, 4, nullptr,
                            &modifiers);
    // The Unicode event's own text wins; the key's characters are read just when it brought none.
    if (size == 0 && GetEventParameter(keys, kEventParamKeyUnicodes, typeUnicodeText, nullptr,
                                       sizeof text, &size, text) != noErr)
      size = 0;
  }
  size = std::min<UInt32>(size, sizeof text);
  if (size < 2) return eventNotHandledErr;
  platform::TXNTypeCharacters(object, text, size / 2, UInt16(modifiers));
  return noErr;
}

}  // namespace

OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target) {
  if (!event || !target) return paramErr;
  return SendToWindow(event, reinterpret_cast<WindowRef>(target), true);
}

bool OfferKeyToFrontWindow(const EventRecord& key) {
  WindowRef window = FrontWindow();
  if (!window || !GetWindowEventTarget(window)) return false;
  const UInt8 macChar = UInt8(key.message & charCodeMask);
  UniChar c = MacRomanToUnicode(macChar);
  // Just a key-down uses up the dead key. The key-up of the dead key itself comes in between and
  // must leave it pending.
  const bool composing = key.what == keyDown && gPendingDeadKey != 0;
  if (composing) {
    c = Compose(gPendingDeadKey, c);
    // Cleared before a handler runs, so that a key offered from inside one does not compose a
    // second time.
    gPendingDeadKey = 0;
  }
  EventRef raw = MakeKeyboardEvent(key, c);
  if (composing) {
    // Keeps 'kchr' in step with the composed character: acute and 'e' give 0x00E9, which is 0x8E
    // in Mac Roman. Without a Mac Roman form the plain key's character stays.
    UInt8 composedMac = macChar;
    if (UnicodeToMacRoman(c, &composedMac))
      (void)SetEventParameter(raw, kEventParamKeyMacCharCodes, typeChar, 1, &composedMac);
  } else if (SendToWindow(raw, window, false) != eventNotHandledErr) {
    ReleaseEvent(raw);
    return true;
  }
  // A dead key pressed while another is pending is typed rather than held: Option-^ twice has no
  // composed form and yields '^'. A handler that took the raw event has already ended the offer
  // above, so that dead key does not become pending.
  if (IsDeadKey(key) && !composing) {
    gPendingDeadKey = macChar;
    ReleaseEvent(raw);
    return true;
  }
  bool taken = false;
  // A key-up has no text; unless a handler took its raw event it goes on as a classic event.
  if (key.what != keyUp) {
    EventRef text = MakeEvent(kEventClassTextInput, kEventTextInputUnicodeForKeyEvent);
    (void)SetEventParameter(text, kEventParamTextInputSendKeyboardEvent, typeEventRef, sizeof raw,
                            &raw);
    (void)SetEventParameter(text, kEventParamTextInputSendText, typeUnicodeText, 2, &c);
    taken = SendToWindow(text, window, true) != eventNotHandledErr;
    ReleaseEvent(text);
  }
  ReleaseEvent(raw);
  return taken;
}

bool OfferWheelToWindowUnderMouse(const EventRecord& wheel, UInt16 axis) {
  WindowRef window = nullptr;
  FindWindow(wheel.where, &window);
  if (!window || !GetWindowEventTarget(window)) return false;
  EventRef e = MakeEvent(kEventClassMouse, kEventMouseWheelMoved);
  platform::SetEventRecord(e, wheel);
  // The turn is the low word of message read as signed: 0xFFFF is -1, not 65535.
  const SInt32 delta = SInt16(UInt16(wheel.message & 0xFFFF));
  const float where[2] = {float(wheel.where.h), float(wheel.where.v)};
  (void)SetEventParameter(e, kEventParamMouseWheelDelta, typeLongInteger, 4, &delta);
  (void)SetEventParameter(e, kEventParamMouseLocation, typeHIPoint, sizeof where, where);
  (void)SetEventParameter(e, kEventParamMouseWheelAxis, typeMouseWheelAxis, 2, &axis);
  const bool taken = SendToWindow(e, window, false) != eventNotHandledErr;
  ReleaseEvent(e);
  return taken;
}

namespace platform::sim {

// Returns eventNotHandledErr when the handlers pass and no text object has the focus. count is in
// characters and is doubled to bytes for the parameter.
OSStatus PostInputMethodUpdate(const UniChar* text, UInt32 count, SInt32 fixedLength) {
  WindowRef window = FrontWindow();
  if (!window) return paramErr;
  EventRef e = MakeEvent(kEventClassTextInput, kEventTextInputUpdateActiveInputArea);
  // The input method's own key, for what converts the update to a classic
  // event.
  EventRecord key{};
  key.what = keyDown;
  key.when = TickCount();
  platform::SetEventRecord(e, key);
  (void)SetEventParameter(e, kEventParamTextInputSendText, typeUnicodeText, count * 2, text);
  (void)SetEventParameter(e, kEventParamTextInputSendFixLen, typeLongInteger, 4, &fixedLength);
  const OSStatus result = SendToWindow(e, window, true);
  ReleaseEvent(e);
  return result;
}

void ResetKeyComposition() { gPendingDeadKey = 0; }

}  // namespace platform::sim
