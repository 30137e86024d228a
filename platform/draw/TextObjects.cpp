// Stubs while the engine is built (replaced by the engine itself).
#include "platform/draw/TextObjects.h"

OSStatus ATSUCreateStyle(ATSUStyle*) { return unimpErr; }
OSStatus ATSUDisposeStyle(ATSUStyle) { return unimpErr; }
OSStatus ATSUClearStyle(ATSUStyle) { return unimpErr; }
OSStatus ATSUSetAttributes(ATSUStyle, ItemCount, const ATSUAttributeTag*, const ByteCount*, const ATSUAttributeValuePtr*) { return unimpErr; }
OSStatus ATSUGetAttribute(ATSUStyle, ATSUAttributeTag, ByteCount, ATSUAttributeValuePtr, ByteCount*) { return unimpErr; }
FMFontFamily FMGetFontFamilyFromName(ConstStr255Param) { return -1; }
OSStatus FMGetFontFromFontFamilyInstance(FMFontFamily, FMFontStyle, FMFont*, FMFontStyle*) { return unimpErr; }
OSStatus TXNDrawUnicodeTextBox(const UniChar*, UniCharCount, Rect*, ATSUStyle, const TXNTextBoxOptionsData*) { return unimpErr; }
OSStatus TXNInitTextension(const TXNMacOSPreferredFontDescription*, ItemCount, TXNInitOptions) { return unimpErr; }
void TXNTerminateTextension() {  }
OSStatus TXNNewObject(const void*, WindowRef, const Rect*, TXNFrameOptions, TXNFrameType, TXNFileType, TXNPermanentTextEncodingType, TXNObject*, TXNFrameID*, TXNObjectRefcon) { return unimpErr; }
void TXNDeleteObject(TXNObject) {  }
OSStatus TXNActivate(TXNObject, TXNFrameID, TXNScrollBarState) { return unimpErr; }
void TXNFocus(TXNObject, Boolean) {  }
OSStatus TXNSetTXNObjectControls(TXNObject, Boolean, ItemCount, const TXNControlTag*, const TXNControlData*) { return unimpErr; }
OSStatus TXNGetTXNObjectControls(TXNObject, ItemCount, const TXNControlTag*, TXNControlData*) { return unimpErr; }
OSStatus TXNEchoMode(TXNObject, UniChar, TextEncoding, Boolean) { return unimpErr; }
OSStatus TXNSetData(TXNObject, TXNDataType, const void*, ByteCount, TXNOffset, TXNOffset) { return unimpErr; }
OSStatus TXNGetDataEncoded(TXNObject, TXNOffset, TXNOffset, Handle*, TXNDataType) { return unimpErr; }
ByteCount TXNDataSize(TXNObject) { return 0; }
void TXNGetSelection(TXNObject, TXNOffset*, TXNOffset*) {  }
OSStatus TXNSetSelection(TXNObject, TXNOffset, TXNOffset) { return unimpErr; }
void TXNSelectAll(TXNObject) {  }
void TXNShowSelection(TXNObject, Boolean) {  }
OSStatus TXNCut(TXNObject) { return unimpErr; }
OSStatus TXNCopy(TXNObject) { return unimpErr; }
OSStatus TXNPaste(TXNObject) { return unimpErr; }
OSStatus TXNClear(TXNObject) { return unimpErr; }
Boolean TXNIsScrapPastable() { return false; }
void TXNUndo(TXNObject) {  }
void TXNRedo(TXNObject) {  }
Boolean TXNCanUndo(TXNObject, TXNActionKey*) { return false; }
Boolean TXNCanRedo(TXNObject, TXNActionKey*) { return false; }
void TXNClick(TXNObject, const EventRecord*) {  }
void TXNAdjustCursor(TXNObject, RgnHandle) {  }
void TXNKeyDown(TXNObject, const EventRecord*) {  }
void TXNDraw(TXNObject, GWorldPtr) {  }
OSStatus TXNScroll(TXNObject, TXNScrollUnit, TXNScrollUnit, SInt32*, SInt32*) { return unimpErr; }
OSStatus TXNGetRectBounds(TXNObject, Rect*, TXNLongRect*, TXNLongRect*) { return unimpErr; }
OSStatus TXNSetRectBounds(TXNObject, const Rect*, const TXNLongRect*, Boolean) { return unimpErr; }
void TXNGetViewRect(TXNObject, Rect*) {  }
OSStatus TXNGetLineCount(TXNObject, ItemCount*) { return unimpErr; }
OSStatus TXNGetLineMetrics(TXNObject, UInt32, Fixed*, Fixed*) { return unimpErr; }
OSStatus TXNRecalcTextLayout(TXNObject) { return unimpErr; }
OSStatus TXNOffsetToPoint(TXNObject, TXNOffset, Point*) { return unimpErr; }
OSStatus TXNPointToOffset(TXNObject, Point, TXNOffset*) { return unimpErr; }
OSStatus TXNSetTypeAttributes(TXNObject, ItemCount, const TXNTypeAttributes*, TXNOffset, TXNOffset) { return unimpErr; }
OSStatus TXNGetContinuousTypeAttributes(TXNObject, TXNContinuousFlags*, ItemCount, TXNTypeAttributes*) { return unimpErr; }
OSStatus TXNSetBackground(TXNObject, const TXNBackground*) { return unimpErr; }
namespace platform {
OSStatus TXNGetContinuousTypeAttributesInRange(TXNObject, TXNOffset, TXNOffset, TXNContinuousFlags*, ItemCount, TXNTypeAttributes*) { return unimpErr; }
void TXNTypeCharacters(TXNObject, const UniChar*, UniCharCount, UInt16) {  }
void TXNUpdateActiveInputArea(TXNObject, const UniChar*, UniCharCount, SInt32) {  }
WindowRef TXNGetWindow(TXNObject) { return nullptr; }
TXNObjectRefcon TXNGetRefCon(TXNObject) { return nullptr; }
TXNObject TXNGetFocusedObject(WindowRef) { return nullptr; }
TextObjectWindowHooks& TextObjectWindows() { static TextObjectWindowHooks hooks;
  return hooks; }
}  // namespace platform
namespace platform::sim {
void ResetTextObjects() {  }
UInt64 TextObjectChangeCalls() { return 0; }
UInt64 TextObjectDraws() { return 0; }
}  // namespace platform::sim
