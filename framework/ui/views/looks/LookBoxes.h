// The box drawings that the classic, Windows-style and Cop looks share,
// each drawn the same way by every look that uses it; where the looks
// differ only in colours or in one step, the look passes its choice in.
#pragma once

#include "framework/ui/views/looks/LookDrawing.h"

namespace looks {

// The three looks drawn with lines, fills and pictures.
enum class LineLook { kClassic, kWindows, kCop };

// Type 1: a two-tone line, colour 21 then colour 20 one pixel below (width
// not 0) or right of it (width 0).
void DrawSeparator(VPainter* p, const Box& b);
// Type 15: the same two tones across the middle of the box, upright when
// the box is narrower than high.
void DrawDivider(VPainter* p, const Box& b);
// Type 18: colour 20 frame one pixel down and right, colour 21 frame on top.
void DrawEtched(VPainter* p, const Box& b);
// Type 7: a colour 29 line across the middle of a colour 33 box; the Cop
// look adds a colour 0 line under it.
void DrawMenuSeparator(VPainter* p, const Box& b, bool withLight);
// Type 2 after the look's background and sunken frame: the title in system
// font 1, centred, colour 29 unless the state is 0 (colour 25).
void DrawGroupTitle(VPainter* p, const VString* title, SInt32 state, const Box& b);
// Types 5, 6 and 8 of the line looks (the fill, the disabled shadow, the
// title in its colour and justification).
void DrawMenuElement(VPainter* p, LineLook look, SInt32 type, SInt32 state, const VString* title,
                     const Box& b);
// Types 9 and 10 (and the Windows look's 44): face, bevel and title.
void DrawButton(VPainter* p, LineLook look, SInt32 type, SInt32 state, const VString* title,
                const Box& b);
// The title of a button (also type 11): classic in system font 2; colour 25
// one pixel right and down in states 1 and -100, 29 in state 2, embossed in
// -96, else 25; centred.
void DrawButtonTitle(VPainter* p, LineLook look, SInt32 state, const VString* title, const Box& b);
// Types 12 and 13 of the Windows and Cop looks: the state's picture, then
// the title in system font 2 (embossed in state -96).
void DrawPictureCheck(VPainter* p, LookPicture& picture, SInt32 state, const VString* title,
                      const Box& b);
// Types 26 to 30 of the classic (pictures at the top-left, one pixel in) and
// Windows (pictures centred) looks; arrows[0..3] left, right, up, down.
void DrawPictureArrow(VPainter* p, LookPicture* arrows, bool centred, SInt32 type, SInt32 state,
                      const Box& b);
// Types 21, 22 (and 24, 25) of the classic and Windows looks: a raised grey
// face with a black bottom and right edge.
void DrawRaisedThumb(VPainter* p, const Box& b);
// Types 19 and 20 of the classic and Windows looks: the track shaded in
// pattern kind 3, colour 23 (22 when pushed) over a back colour.
void DrawShadedTrack(VPainter* p, SInt32 backColor, SInt32 state, const Box& b);

// Type 4 of the classic and Windows looks: a sunken double frame, the
// content filled in colour 30 when pushed, else in `contentColor`, and the
// title in it.
void DrawSunkenField(VPainter* p, SInt32 contentColor, SInt32 state, const VString* title,
                     const Box& b);
// Type 3 of the line looks: a flat face (colour 30 when pushed, else
// `faceColor`) and its title, left-justified theme text.
void DrawFlatFace(VPainter* p, SInt32 faceColor, SInt32 state, const VString* title, const Box& b);
// The title colour of a field or flat face: 28 pushed, 29 disabled, else 25.
SInt32 FieldTitleColor(SInt32 state);

}  // namespace looks
