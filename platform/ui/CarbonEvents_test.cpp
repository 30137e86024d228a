/*
 * Checks how a key travels through a window: as a raw event to the handlers, as a Unicode event to
 * the handlers and then the focused text object, and otherwise on as a classic event. The fixture
 * builds one window with one focused text object afresh for each test. Two recording handlers
 * append what they see to a shared list and give the answer the test has set, so a test can
 * compare the calls seen, the text the engine ended up with and the returned value. This state is
 * global, so it is reset around each test.
 */
#include "platform/ui/CarbonEvents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Memory.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/TextObjects.h"
#include "platform/ui/Windows.h"

// Windows' event targets, events with parameters, and each key offered to
// the front window before it becomes a classic event, over a focused text
// object of the engine.
namespace {

// One call of a recording handler, with the text as it was when the handler ran.
struct Seen {
  UInt32 eventClass;
  UInt32 eventKind;
  std::u16string text;  // 'tstx', or the keyboard event's 'kuni'
  char handler;
};

std::vector<Seen> gSeen;
// What each test handler answers, by its name.
OSStatus gAnswerA = eventNotHandledErr;
OSStatus gAnswerB = eventNotHandledErr;

// Tries the Unicode event's text first and falls back to the key event's characters, so one reader
// serves both classes. size is in bytes, hence the halving; an event with neither gives an empty
// string.
std::u16string TextOf(EventRef e) {
  UniChar buffer[64];
  UInt32 size = 0;
  if (GetEventParameter(e, kEventParamTextInputSendText, typeUnicodeText, nullptr, sizeof buffer,
                        &size, buffer) == noErr ||
      GetEventParameter(e, kEventParamKeyUnicodes, typeUnicodeText, nullptr, sizeof buffer, &size,
                        buffer) == noErr)
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), size / 2);
  return u"";
}

OSStatus HandlerA(EventHandlerCallRef, EventRef e, void*) {
  gSeen.push_back({GetEventClass(e), GetEventKind(e), TextOf(e), 'A'});
  return gAnswerA;
}
OSStatus HandlerB(EventHandlerCallRef, EventRef e, void*) {
  gSeen.push_back({GetEventClass(e), GetEventKind(e), TextOf(e), 'B'});
  return gAnswerB;
}

// The order matters: Install(h, 1) passes just the first entry, so that handler sees Unicode
// events and no raw keys.
constexpr EventTypeSpec kKeyTypes[] = {{kEventClassTextInput, kEventTextInputUnicodeForKeyEvent},
                                       {kEventClassTextInput, kEventTextInputUpdateActiveInputArea},
                                       {kEventClassKeyboard, kEventRawKeyDown},
                                       {kEventClassKeyboard, kEventRawKeyRepeat},
                                       {kEventClassKeyboard, kEventRawKeyUp}};

// Packs a classic key message: Key(keyDown, 'x', 7) gives 0x0778, code 7 above character 0x78. The
// fixed point has v 7 and h 9, which the conversion test looks for.
EventRecord Key(UInt16 what, UInt8 c, UInt8 code = 0, UInt16 modifiers = 0) {
  EventRecord e{};
  e.what = what;
  e.message = (UInt32(code) << 8) | c;
  e.modifiers = modifiers;
  e.where = Point{7, 9};
  return e;
}

class CarbonEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gSeen.clear();
    gAnswerA = gAnswerB = eventNotHandledErr;
    platform::sim::ResetEvents();
    // The text engine is initialised with this font just below, so it is registered first.
    platform::sim::RegisterTestFont();
    const TXNMacOSPreferredFontDescription font{UInt32(kTestFontFamily), 12 << 16, 0, 0};
    ASSERT_EQ(TXNInitTextension(&font, 1, 0), noErr);
    const Rect bounds{50, 100, 250, 400};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window_), noErr);
    ShowWindow(window_);
    const Rect frame{10, 20, 90, 220};
    ASSERT_EQ(TXNNewObject(nullptr, window_, &frame, 0, kTXNTextEditStyleFrameType,
                           kTXNTextensionFile, kTXNUnicodeEncoding, &object_, nullptr, nullptr),
              noErr);
    // Without the focus the engine takes no key, and the tests that expect typed text would fail.
    TXNFocus(object_, true);
  }
  void TearDown() override {
    TXNDeleteObject(object_);
    // A dead key left pending would compose with the first key of the next test.
    platform::sim::ResetKeyComposition();
    platform::sim::ResetTextObjects();
    platform::sim::ResetWindows();
    platform::sim::ResetEvents();
    platform::sim::ResetFonts();
  }
  void Install(EventHandlerUPP h, UInt32 count = 5) {
    ASSERT_EQ(
        InstallEventHandler(GetWindowEventTarget(window_), h, count, kKeyTypes, nullptr, nullptr),
        noErr);
  }
  std::u16string Text() {
    Handle h = nullptr;
    // A failed read gives "?" so that it can't pass for an empty text.
    if (TXNGetDataEncoded(object_, 0, kTXNEndOffset, &h, kTXNUnicodeTextData) != noErr) return u"?";
    std::u16string s(reinterpret_cast<const char16_t*>(*h), size_t(GetHandleSize(h)) / 2);
    DisposeHandle(h);
    return s;
  }
  WindowRef window_ = nullptr;
  TXNObject object_ = nullptr;
};

TEST_F(CarbonEventsTest, ParametersAreTypedAndAnInnerEventLivesAsLongAsItsHolder) {
  EventRef outer = nullptr, inner = nullptr;
  ASSERT_EQ(CreateEvent(nullptr, kEventClassTextInput, 2, 0, 0, &outer), noErr);
  ASSERT_EQ(CreateEvent(nullptr, kEventClassKeyboard, 1, 0, 0, &inner), noErr);
  const SInt32 fix = -1;
  ASSERT_EQ(SetEventParameter(outer, kEventParamTextInputSendFixLen, typeLongInteger, 4, &fix),
            noErr);
  ASSERT_EQ(SetEventParameter(outer, kEventParamTextInputSendKeyboardEvent, typeEventRef,
                              sizeof inner, &inner),
            noErr);
  ReleaseEvent(inner);  // the outer event keeps it

  SInt32 got = 0;
  UInt32 size = 0;
  EventParamType type = 0;
  EXPECT_EQ(GetEventParameter(outer, kEventParamTextInputSendFixLen, typeLongInteger, &type, 4,
                              &size, &got),
            noErr);
  EXPECT_EQ(got, -1);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(type, typeLongInteger);
  // The same parameter asked for as another type counts as not found, although both types are 4
  // bytes long.
  EXPECT_EQ(GetEventParameter(outer, kEventParamTextInputSendFixLen, typeUInt32, nullptr, 4,
                              nullptr, &got),
            eventParameterNotFoundErr);
  EXPECT_EQ(
      GetEventParameter(outer, kEventParamKeyModifiers, typeUInt32, nullptr, 4, nullptr, &got),
      eventParameterNotFoundErr);
  EventRef back = nullptr;
  ASSERT_EQ(GetEventParameter(outer, kEventParamTextInputSendKeyboardEvent, typeEventRef, nullptr,
                              sizeof back, nullptr, &back),
            noErr);
  // The parameter gives back the same reference, not a copy of the event.
  EXPECT_EQ(back, inner);
  EXPECT_EQ(GetEventClass(back), kEventClassKeyboard);  // still alive (sanitizer)
  EventRecord r{};
  EXPECT_FALSE(ConvertEventRefToEventRecord(outer, &r));  // a text event has no record
  EXPECT_FALSE(ConvertEventRefToEventRecord(back, &r));   // no character parameter
  ReleaseEvent(outer);
}

TEST_F(CarbonEventsTest, HandlersRunNewestFirstAndPassingGoesOnToTheFocusedObject) {
  Install(HandlerA, 1);  // the Unicode event only
  // B is the newer, so it is asked first and the expected calls start with B.
  Install(HandlerB, 1);
  struct Case {
    OSStatus a, b;
    std::string calls;  // the handlers that saw the Unicode event, in order
    std::u16string text;
    bool taken;
  } cases[] = {
      {eventNotHandledErr, eventNotHandledErr, "BA", u"x", true},  // the engine typed it
      {eventNotHandledErr, noErr, "B", u"", true},
      {noErr, eventNotHandledErr, "BA", u"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.calls);
    gSeen.clear();
    // Each case starts from empty text, so what it finds is its own typing.
    TXNSetData(object_, kTXNUnicodeTextData, nullptr, 0, 0, kTXNEndOffset);
    gAnswerA = c.a;
    gAnswerB = c.b;
    // No raw-key handler is installed, so the raw event passes and the answers decide about the
    // Unicode event alone.
    EXPECT_EQ(OfferKeyToFrontWindow(Key(keyDown, 'x', 7)), c.taken);
    std::string calls;
    for (const Seen& s : gSeen)
      if (s.eventClass == kEventClassTextInput) calls += s.handler;
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(Text(), c.text);
  }
  // A window whose object has no focus lets the key become a classic event.
  gAnswerA = gAnswerB = eventNotHandledErr;
  // Both handlers pass again here, so the missing focus is what makes the difference.
  TXNFocus(object_, false);
  EXPECT_FALSE(OfferKeyToFrontWindow(Key(keyDown, 'y')));
  EXPECT_EQ(Text(), u"");
}

TEST_F(CarbonEventsTest, AKeyComesAsARawEventThenAsTheUnicodeEventHoldingIt) {
  Install(HandlerA);
  gAnswerA = eventNotHandledErr;
  EXPECT_TRUE(OfferKeyToFrontWindow(Key(keyDown, 'q', 12, shiftKey)));
  // Two events for one key: the handler passed the raw one, so the Unicode one followed.
  ASSERT_EQ(gSeen.size(), 2u);
  EXPECT_EQ(gSeen[0].eventClass, kEventClassKeyboard);
  EXPECT_EQ(gSeen[0].eventKind, kEventRawKeyDown);
  EXPECT_EQ(gSeen[1].eventClass, kEventClassTextInput);
  EXPECT_EQ(gSeen[1].eventKind, kEventTextInputUnicodeForKeyEvent);
  EXPECT_EQ(gSeen[1].text, u"q");
  // A key-up is a raw event only.
  gSeen.clear();
  // False although the object has the focus: the engine does not take key-ups.
  EXPECT_FALSE(OfferKeyToFrontWindow(Key(keyUp, 'q', 12)));
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].eventKind, kEventRawKeyUp);
}

// The keyboard event inside a Unicode event converts back to the classic
// key it came from.
EventRecord gConverted;
bool gConvertedOK = false;
// Reads the inner event while the handler runs, since the platform releases both events once the
// key has been offered. Answering noErr keeps the key from the engine.
OSStatus ConvertInner(EventHandlerCallRef, EventRef e, void*) {
  EventRef inner = nullptr;
  gConvertedOK = GetEventParameter(e, kEventParamTextInputSendKeyboardEvent, typeEventRef, nullptr,
                                   sizeof inner, nullptr, &inner) == noErr &&
                 ConvertEventRefToEventRecord(inner, &gConverted);
  return noErr;
}

TEST_F(CarbonEventsTest, TheInnerKeyboardEventConvertsToTheClassicKey) {
  Install(ConvertInner, 1);
  for (const UInt16 what : {keyDown, autoKey}) {
    gConvertedOK = false;
    // Two modifiers and a nonzero code, so that a field lost on the way shows up.
    const EventRecord key = Key(what, 'k', 40, cmdKey | shiftKey);
    EXPECT_TRUE(OfferKeyToFrontWindow(key));
    ASSERT_TRUE(gConvertedOK);
    EXPECT_EQ(gConverted.what, what);
    EXPECT_EQ(gConverted.message, key.message);
    EXPECT_EQ(gConverted.modifiers, key.modifiers);
    EXPECT_EQ(gConverted.where.h, 9);
  }
}

TEST_F(CarbonEventsTest, ADeadKeyComposesWithTheNextKey) {
  Install(HandlerA);
  struct Case {
    UInt8 dead;
    UInt8 next;
    std::u16string typed;
  } cases[] = {
      {0xAB, 'e', u"\u00E9"}, {0xAC, 'u', u"\u00FC"}, {'^', 'o', u"\u00F4"}, {'`', 'a', u"\u00E0"},
      {'~', 'n', u"\u00F1"},  {0xAB, 'q', u"q"},  // nothing to compose: the key alone
  };
  // Each case uses up its own dead key with the second press, so the cases do not affect one
  // another.
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.dead));
    gSeen.clear();
    TXNSetData(object_, kTXNUnicodeTextData, nullptr, 0, 0, kTXNEndOffset);
    EXPECT_TRUE(OfferKeyToFrontWindow(Key(keyDown, c.dead, 14, optionKey)));
    ASSERT_EQ(gSeen.size(), 1u);  // the raw dead key alone
    EXPECT_EQ(gSeen[0].eventClass, kEventClassKeyboard);
    EXPECT_EQ(Text(), u"");
    EXPECT_TRUE(OfferKeyToFrontWindow(Key(keyDown, c.next, 14)));
    ASSERT_EQ(gSeen.size(), 2u);  // the composed Unicode event, no raw key
    EXPECT_EQ(gSeen[1].eventClass, kEventClassTextInput);
    EXPECT_EQ(gSeen[1].text, c.typed);
    EXPECT_EQ(Text(), c.typed);
  }
  // Without Option the same characters are plain keys.
  TXNSetData(object_, kTXNUnicodeTextData, nullptr, 0, 0, kTXNEndOffset);
  // '^' is a dead key just with optionKey set; here it is typed at once.
  EXPECT_TRUE(OfferKeyToFrontWindow(Key(keyDown, '^')));
  EXPECT_EQ(Text(), u"^");
}

TEST_F(CarbonEventsTest, InputMethodUpdatesReachHandlersAndTheEngineShowsTheConfirmedText) {
  Install(HandlerA);
  const UniChar kana[2] = {0x304B, 0x306A};
  // The same two characters are sent twice. Length 0 leaves them unconfirmed and -1 confirms them,
  // so the text appears after the second update.
  EXPECT_EQ(platform::sim::PostInputMethodUpdate(kana, 2, 0), noErr);
  EXPECT_EQ(Text(), u"");  // unconfirmed: kept aside by the engine
  EXPECT_EQ(platform::sim::PostInputMethodUpdate(kana, 2, -1), noErr);
  EXPECT_EQ(Text(), u"\u304B\u306A");
  ASSERT_EQ(gSeen.size(), 2u);
  EXPECT_EQ(gSeen[0].eventKind, kEventTextInputUpdateActiveInputArea);
  EXPECT_EQ(gSeen[1].text, u"\u304B\u306A");
}

TEST_F(CarbonEventsTest, KeysReachTheFrontWindowThroughThePlatformsDispatchOnceAHandlerIsOn) {
  // With the hook in place the focused object would take this z even without a handler, so false
  // shows that nothing is hooked before the first install.
  EXPECT_FALSE(platform::SendEventToDispatcher(Key(keyDown, 'z')));
  Install(HandlerA);
  EXPECT_TRUE(platform::SendEventToDispatcher(Key(keyDown, 'z')));
  EXPECT_EQ(Text(), u"z");
  EventRecord mouse{};
  mouse.what = mouseDown;
  EXPECT_FALSE(platform::SendEventToDispatcher(mouse));
}

}  // namespace
