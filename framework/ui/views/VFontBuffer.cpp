/*
 * Answers character widths from a two-level table that fills on demand. The high byte of a
 * character picks a page and the low byte an entry, so 0x20AC is entry 0xAC of page 0x20. A
 * missing entry is measured by the painter or by the platform, then stored and reused; the pages
 * stay until the destructor disposes of them.
 */
#include "framework/ui/views/VFontBuffer.h"

#include <cmath>

#include "framework/system/VIntlMgr.h"
#include "framework/ui/views/VPainter.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/draw/TextMetrics.h"

VFontBuffer::VFontBuffer(SInt32 painterSerial, SInt16 fontNumber, SInt16 fontSize, SInt16 face)
    : fLastUse(TickCount()),
      fFontNumber(fontNumber),
      fFontSize(fontSize),
      fFace(face),
      fPainterSerial(painterSerial) {}

VFontBuffer::~VFontBuffer() {
  for (UInt16*& page : fPages) {
    if (page) DisposePtr(reinterpret_cast<Ptr>(page));
    page = nullptr;
  }
}

void VFontBuffer::Touch() { fLastUse = TickCount(); }

UInt16 VFontBuffer::GetCharWidth(UniChar c, VPainter* painter, CGrafPtr) {
  UInt16*& page = fPages[c >> 8];
  if (!page) {
    page = reinterpret_cast<UInt16*>(NewPtr(512));
    if (!page) return 0;
    // NewPtr leaves the memory unset, and 0 can be a real width, so the marker has to fill the
    // page first.
    for (int i = 0; i < 256; ++i) page[i] = kUnmeasured;
  }
  UInt16& entry = page[c & 0xFF];
  if (entry != kUnmeasured) return entry;
  if (painter && painter->HasWideCharWidths()) {
    // The fraction is dropped: 7.9 is stored as 7.
    entry = UInt16(std::trunc(painter->MeasureChars(&c, 1, VPainter::kUnicodeChars, 1.0)));
    return entry;
  }
  // Measured in the buffer's own font, size and face, which is what the
  // painter's port holds while the buffer is current, whatever the zoom.
  UInt8 bytes[4];
  UInt8* dest = bytes;
  const UniChar* src = &c;
  if (VIntlMgr* mgr = GetDefaultIntlMgr()) {
    mgr->ConvertUniCharsCR(src, dest, bytes + sizeof bytes, 1);
  } else {
    *dest++ = c == 0x2028 || c == 0x2029 ? '\r' : (c < 0x80 ? UInt8(c) : '?');
  }
  entry = UInt16(
      platform::TextWidthFor(fFontNumber, fFontSize, Style(fFace), bytes, SInt32(dest - bytes)));
  return entry;
}
