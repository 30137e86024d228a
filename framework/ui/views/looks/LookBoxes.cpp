/*
 * Paints the pieces of controls, from separators and menu rows to buttons, arrows and fields, into
 * a box the caller supplies. Later paint covers earlier, so backgrounds go down before edges and
 * text. A button runs face, bevel, title, and whether a bevel was drawn decides the title's box.
 * Nothing is kept between calls, but the painter's font and back color stay as last set here; the
 * fill pattern is set to 6 again after use.
 */
#include "framework/ui/views/looks/LookBoxes.h"

namespace looks {

void DrawSeparator(VPainter* p, const Box& b) {
  // A width of zero asks for a vertical separator, whose second line then falls one pixel to the
  // right of the box's left edge.
  if (b.width != 0) {
    Line(p, 21, b.left, b.top, b.right() - 1, b.top);
    Line(p, 20, b.left, b.top + 1, b.right() - 1, b.top + 1);
  } else {
    Line(p, 21, b.left, b.top, b.left, b.bottom() - 1);
    Line(p, 20, b.left + 1, b.top, b.left + 1, b.bottom() - 1);
  }
}

void DrawDivider(VPainter* p, const Box& b) {
  // The longer side gives the direction, and a square box gets a horizontal line. The pair
  // straddles the middle: with left 10 and width 6, x is 13 and the lines run at 12 and 13.
  if (b.width < b.height) {
    const SInt32 x = b.left + b.width / 2;
    Line(p, 21, x - 1, b.top, x - 1, b.bottom() - 1);
    Line(p, 20, x, b.top, x, b.bottom() - 1);
  } else {
    const SInt32 y = b.top + b.height / 2;
    Line(p, 21, b.left, y - 1, b.right() - 1, y - 1);
    Line(p, 20, b.left, y, b.right() - 1, y);
  }
}

void DrawEtched(VPainter* p, const Box& b) {
  // The two frames are offset by one pixel and cross near the corners, where 21 shows because it
  // is drawn last.
  Frame(p, 20, {b.left + 1, b.top + 1, b.width - 1, b.height - 1});
  Frame(p, 21, {b.left, b.top, b.width - 1, b.height - 1});
}

void DrawMenuSeparator(VPainter* p, const Box& b, bool withLight) {
  Fill(p, 33, b);
  // A separator box is a few pixels high: the line runs across its middle.
  const SInt32 y = b.top + (b.height - (withLight ? 2 : 1)) / 2;
  Line(p, 29, b.left, y, b.right() - 1, y);
  if (withLight) Line(p, 0, b.left, y + 1, b.right() - 1, y + 1);
}

void DrawGroupTitle(VPainter* p, const VString* title, SInt32 state, const Box& b) {
  if (!title) return;
  SetSystemFont(p, 1);
  Title(p, title, state != 0 ? 29 : 25, 1, b);
}

void DrawMenuElement(VPainter* p, LineLook look, SInt32 type, SInt32 state, const VString* title,
                     const Box& b) {
  Fill(p, state == kPushed ? 34 : 33, b);
  if (!title) return;
  SetSystemFont(p, type == 5 ? 0 : 1);
  const SInt16 just = look == LineLook::kCop ? (type == 8 ? 1 : 0) : 1;
  // A disabled title is drawn twice. This copy, one pixel right and down, must go first so that
  // the one in 29 covers all but its edge.
  if (state == kDisabled)
    Title(p, title, 20, just, {b.left + 1, b.top + 1, b.width + 1, b.height + 1});
  SInt32 color = 31;
  if (state == kPushed)
    color = look == LineLook::kClassic ? 28 : 32;
  else if (state == kDisabled)
    color = 29;
  Title(p, title, color, just, b);
}

namespace {

// States named neither here nor in RaisedLook get no bevel, and their title has the whole box.
bool PushedLook(SInt32 s) { return s == kOn || s == 4 || s == kPushed || s == kPushedOn; }
bool RaisedLook(SInt32 s) {
  return s == kNormal || s == kMixed || s == 3 || s == 5 || s == kDisabled || s == kPushedMixed;
}

void ButtonFace(VPainter* p, LineLook look, SInt32 state, const Box& b) {
  const bool cop = look == LineLook::kCop;
  switch (state) {
    case 0:
    case 3:
    case 4:
    case 5:
    case kPushed:
    case kPushedOn:
    case kDisabled: Fill(p, cop ? 38 : 17, b); return;
    case kOn:
    case kMixed:
    case kPushedMixed:
      if (cop) {
        Fill(p, state == kMixed ? 38 : 43, b);
        return;
      }
      SetBack(p, 0);
      p->SetFillPattern(3);
      // A mixed face stops one pixel short of the box because the raised bevel, which this state
      // gets for every type, paints the outer ring.
      Fill(p, 17, state == kMixed ? b.Inset(1) : b);
      p->SetFillPattern(6);
      return;
    default: return;
  }
}

// Answers whether a bevel was drawn.
bool ButtonBevel(VPainter* p, LineLook look, SInt32 type, SInt32 state, const Box& box) {
  Box b = box;
  if (PushedLook(state)) {
    switch (look) {
      case LineLook::kClassic:
        Edges(p, 10, 20, b);
        TopLeftEdges(p, 21, b.Inset(1));
        break;
      case LineLook::kWindows:
        TopLeftEdges(p, type == 9 ? 10 : 21, b);
        BottomRightEdges(p, 20, type == 9 ? b.Inset(1) : b);
        break;
      case LineLook::kCop:
        if (type == 9) {
          Edges(p, 48, 47, b);
          b = b.Inset(1);
        }
        Edges(p, 46, 41, b);
        break;
    }
    return true;
  }
  if (!RaisedLook(state)) return false;
  // Type 10 stays flat at rest and when disabled; its bevel appears in the other raised states and
  // in the pushed ones.
  if (type == 10 && (state == kNormal || state == kDisabled)) return false;
  switch (look) {
    case LineLook::kClassic:
      Edges(p, 20, 10, b);
      BottomRightEdges(p, 21, b.Inset(1));
      break;
    case LineLook::kWindows:
      TopLeftEdges(p, 20, b);
      // Type 9 has an additional outer edge. It takes the box's own border, then b shrinks so that
      // the ordinary edge lands just inside it.
      if (type == 9) {
        BottomRightEdges(p, 10, b);
        b = b.Inset(1);
      }
      BottomRightEdges(p, 21, b);
      break;
    case LineLook::kCop:
      if (state == kDisabled) {
        if (type != 9) return false;
        Edges(p, 41, 42, b);
        break;
      }
      if (type == 9) {
        Edges(p, 45, 10, b);
        b = b.Inset(1);
      }
      Edges(p, 0, 42, b);
      break;
  }
  return true;
}

}  // namespace

void DrawButton(VPainter* p, LineLook look, SInt32 type, SInt32 state, const VString* title,
                const Box& b) {
  ButtonFace(p, look, state, b);
  const bool bevel = ButtonBevel(p, look, type, state, b);
  // The title keeps clear of a bevel: an 80 by 20 button at 0, 0 gives it 77 by 17 at 1, 1.
  // Without a bevel it gets the full box.
  DrawButtonTitle(p, look, state, title,
                  bevel ? Box{b.left + 1, b.top + 1, b.width - 3, b.height - 3} : b);
}

void DrawButtonTitle(VPainter* p, LineLook look, SInt32 state, const VString* title, const Box& b) {
  if (!title) return;
  // Only the classic look picks a font; the others use whatever font the painter already has.
  if (look == LineLook::kClassic) SetSystemFont(p, 2);
  if (state == kOn || state == kPushed)
    Title(p, title, 25, 1, {b.left + 1, b.top + 1, b.width, b.height});
  else if (state == kMixed)
    Title(p, title, 29, 1, b);
  else if (state == kDisabled)
    EmbossedTitle(p, title, 1, b);
  else
    Title(p, title, 25, 1, b);
}

void DrawPictureCheck(VPainter* p, LookPicture& picture, SInt32 state, const VString* title,
                      const Box& b) {
  // The icon is centred vertically, so one 12 high in a box of 20 starts 4 down. Without an icon
  // the text still begins 20 pixels in, which keeps titles aligned.
  if (VIcon* icon = picture.Get())
    DrawPicture(p, picture, b.left + 4, b.top + (b.height - icon->GetHeight()) / 2);
  if (!title) return;
  SetSystemFont(p, 2);
  const Box text{b.left + 20, b.top, b.width - 20, b.height};
  if (state == kDisabled)
    EmbossedTitle(p, title, 0, text);
  else
    Title(p, title, 25, 0, text);
}

void DrawPictureArrow(VPainter* p, LookPicture* arrows, bool centred, SInt32 type, SInt32 state,
                      const Box& box) {
  Box b = box;
  if (state == kPushed) {
    SetFill(p, 17);
    SetLine(p, 21);
    p->DrawRectCoords(b.left, b.top, b.width, b.height);
  } else {
    Fill(p, 17, b);
    BottomRightEdges(p, 10, b);
    Edges(p, 20, 21, b.Inset(1));
    // The outer edge in 10 takes the last row and column, so the box loses them and a centred
    // picture sits in the middle of what remains.
    b = {b.left, b.top, b.width - 1, b.height - 1};
  }
  // In other states the button is drawn without its arrow.
  if (state != kNormal && state != kPushed && state != kDisabled) return;
  const PictureMode mode = state == kDisabled ? PictureMode::kDimmed : PictureMode::kNormal;
  // Types 26, 27 and 28 pick entries 0, 1 and 2, and 29 or above picks 3. The caller must pass
  // four pictures and a type of at least 26.
  LookPicture& picture = arrows[type >= 29 ? 3 : type - 26];
  if (centred)
    DrawPictureCentred(p, picture, b, mode);
  else
    DrawPicture(p, picture, b.left + 1, b.top + 1, mode);
}

// These are the same steps as for an arrow that isn't pushed, so the two match when drawn side by
// side.
void DrawRaisedThumb(VPainter* p, const Box& b) {
  Fill(p, 17, b);
  BottomRightEdges(p, 10, b);
  Edges(p, 20, 21, b.Inset(1));
}

void DrawShadedTrack(VPainter* p, SInt32 backColor, SInt32 state, const Box& b) {
  SetBack(p, backColor);
  p->SetFillPattern(3);
  Fill(p, state == kPushed ? 22 : 23, b);
  p->SetFillPattern(6);
}

// Both field painters use this. A pushed field changes title and background together, while a
// disabled one changes only its title.
SInt32 FieldTitleColor(SInt32 state) {
  return state == kPushed ? 28 : state == kDisabled ? 29 : 25;
}

void DrawSunkenField(VPainter* p, SInt32 contentColor, SInt32 state, const VString* title,
                     const Box& b) {
  Fill(p, 27, b);
  Edges(p, 21, 20, b);
  Edges(p, 10, 19, b.Inset(1));
  // The content starts 4 pixels in and ends 5 short of the right and bottom: a 100 by 20 field
  // leaves 91 by 11, inside both rings of edges.
  const Box content{b.left + 4, b.top + 4, b.width - 9, b.height - 9};
  Fill(p, state == kPushed ? 30 : contentColor, content);
  Title(p, title, FieldTitleColor(state), 0, content, true);
}

void DrawFlatFace(VPainter* p, SInt32 faceColor, SInt32 state, const VString* title, const Box& b) {
  Fill(p, state == kPushed ? 30 : faceColor, b);
  Title(p, title, FieldTitleColor(state), 0, b, true);
}

}  // namespace looks
