// The styled half of TextEdit (TextEdit.h).
#include "platform/draw/TextEdit.h"

TEHandle TEStyleNew(const Rect* destRect, const Rect* viewRect) { return TENew(destRect, viewRect); }
TEStyleHandle TEGetStyleHandle(TEHandle) { return nullptr; }
void TESetStyle(SInt16, const TextStyle*, bool, TEHandle) {}
bool TEContinuousStyle(SInt16*, TextStyle*, TEHandle) { return true; }
void TEGetStyle(SInt32, TextStyle*, SInt16*, SInt16*, TEHandle) {}
StScrpHandle TEGetStyleScrapHandle(TEHandle) { return nullptr; }
void TEUseStyleScrap(SInt32, SInt32, StScrpHandle, bool, TEHandle) {}
void TEStyleInsert(const void* text, SInt32 length, StScrpHandle, TEHandle hTE) {
  TEInsert(text, length, hTE);
}
void TEStylePaste(TEHandle hTE) { TEPaste(hTE); }
StScrpHandle TEGetScrapStyles() { return nullptr; }
SInt32 TEGetHeight(SInt32, SInt32, TEHandle) { return 0; }
SInt16 TEGetLineHeight(SInt32, TEHandle) { return 0; }
void TESelView(TEHandle) {}
void TEPinScroll(SInt16 dh, SInt16 dv, TEHandle hTE) { TEScroll(dh, dv, hTE); }
void TESetClickLoop(TEClickLoopUPP, TEHandle) {}
SInt32 TENumStyles(SInt32, SInt32, TEHandle) { return 1; }

namespace platform {
bool ReadStyleScrap(const void*, SInt32, std::vector<ScrpSTElement>*) { return false; }
StScrpHandle NewStyleScrap(const std::vector<ScrpSTElement>&) { return nullptr; }
void ReadScrapElement(const UInt8*, ScrpSTElement*) {}
void WriteScrapElement(const ScrpSTElement&, UInt8*) {}
}  // namespace platform
