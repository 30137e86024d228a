// The font that shows method code: from the application's 'Styl' 805 until
// a database's preferences name another ('fnum', 'fsiz', 'fnam' 128).
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

namespace shell {

// Offsets in 'Styl' 805: a 36-byte header, then 68-byte entries (a name of
// at most 63 characters after its length byte, the size at byte 66). Entry
// 2 serves systems before 0x1000, entry 3 later ones.
inline constexpr Size kCodeFontHeaderBytes = 36;
inline constexpr Size kCodeFontEntryBytes = 68;
inline constexpr Size kCodeFontSizeOffset = 66;
// The longest font name a record holds; a longer length byte is cut here.
inline constexpr UInt8 kCodeFontNameMax = 63;

// The code font and size (either out may be null).
void GetCodeFont(SInt16* font, SInt16* size);
// Writes the three preferences into the open structure (an empty name when
// `name` is null) and makes the next GetCodeFont read them.
OSErr SetCodeFontPrefs(SInt16 font, SInt16 size, ConstStr255Param name);
// Plain face, then the code font and size, on the current port.
void UseCodeFont();

// The colour and face method code shows a token style in (the styles of
// language/core/TokensToText.h). The defaults are the application's
// 'CSty' 805: one 8-byte entry per style from style 0 (red, green and blue
// words, the face byte, a byte of padding); a style the resource does not
// reach, and every style without the resource, shows black and plain. A
// style outside 0 to 13 shows as style 0.
inline constexpr ResType kSyntaxStyleType = 'CSty';
inline constexpr SInt16 kSyntaxStyleId = 805;
inline constexpr SInt16 kSyntaxStyleCount = 14;
inline constexpr Size kSyntaxStyleEntryBytes = 8;
struct SyntaxStyle {
  RGBColor color{0, 0, 0};
  Style face = normal;
};
SyntaxStyle GetSyntaxStyle(SInt16 style);
// Gives one style a colour and face of its own until the next reset.
void SetSyntaxStyle(SInt16 style, const SyntaxStyle& value);
// GetSyntaxStyle's colour and face; either out may be null.
void GetStyleColorAndFace(SInt16 style, RGBColor* color, Style* face);

// Forgets the font and the styles read; the next calls read them afresh.
void ResetCodeFont();

}  // namespace shell
