// The layout of a bevel description: where the look puts the content, and
// inside it the icon and the title by the title placement; then which frame
// of the icon's four-frame strip (and of a kind-4 background strip) shows.
// Frames: 0 normal, 1 pressed or on, 2 selected, 3 unavailable or inactive.
//
// Sizes and positions are worked in 32 bits; each "half" is a division by 2
// rounding toward zero, taken for each operand on its own, so a title and an
// icon of odd sizes sit where every look expects them.
#include <algorithm>

#include "forms/looks/VI_BevelInfoBlock.h"
#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Handler.h"
#include "framework/system/CachedBitmaps.h"
#include "language/core/MethodResources.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"

namespace forms {

namespace {

struct Box {
  SInt32 left = 0, top = 0, width = 0, height = 0;
};

SInt32 Half(SInt32 n) { return n / 2; }

Rect ToRect(const Box& b) {
  const auto pin = [](SInt64 n) { return SInt16(std::clamp<SInt64>(n, -32768, 32767)); };
  return Rect{pin(b.top), pin(b.left), pin(SInt64(b.top) + b.height),
              pin(SInt64(b.left) + b.width)};
}

// The title's size in the current port's font: its widest line plus 2 by
// its lines' height.
void MeasureTitle(ConstStr255Param title, SInt32* width, SInt32* height) {
  FontInfo info;
  GetFontInfo(&info);
  const SInt32 lineHeight = info.ascent + info.descent + info.leading;
  SInt32 widest = 0, lines = 1, start = 1;
  for (SInt32 i = 1; i <= title[0] + 1; ++i) {
    if (i <= title[0] && title[i] != 13) continue;
    widest = std::max<SInt32>(widest, TextWidth(title, SInt16(start), SInt16(i - start)));
    if (i <= title[0]) ++lines;
    start = i + 1;
  }
  *width = widest + 2;
  *height = lines * lineHeight;
}

// The frame of a strip for a description: 1 pressed, 2 selected; a toggle
// or radio bevel that is on shows 1 at rest and outside.
SInt16 FrameOfState(const VIObj& object) {
  switch (object.state) {
    case kVIStatePressed: return 1;
    case kVIStateSelected: return 2;
    case kVIStateNormal:
    case kVIStateOutside: return (object.type == 19 || object.type == 20) && object.value != 0;
    default: return 0;
  }
}

}  // namespace

void VI_BevelInfoBlock::Layout(VIObj& object, VI_Handler* look) {
  if (!parsed) return;
  Rect content = object.rect;
  if (VI_Handler* handler = look != nullptr ? look : object.GetHandler(nullptr))
    handler->LayoutBevelButton(&content, object, *this);
  contentRect = content;
  const Box c{content.left, content.top, content.right - content.left,
              content.bottom - content.top};

  // A strip of four frames, one above the other.
  Box icon;
  const bool hasIcon = this->icon != nullptr && showIcon;
  if (hasIcon) {
    icon.width = this->icon->Width();
    icon.height = this->icon->Height() / 4;
    iconWidth = SInt16(std::clamp<SInt32>(icon.width, 0, 32767));
    iconStripHeight = SInt16(std::clamp<SInt32>(this->icon->Height(), 0, 32767));
  }
  if (background != nullptr) {
    backgroundWidth = SInt16(std::clamp<SInt32>(background->Width(), 0, 32767));
    backgroundHeight = SInt16(std::clamp<SInt32>(background->Height(), 0, 32767));
  }
  Box text;
  if (title[0] > 0) {
    if (title[1] == ':' && !object.forceActive) language::ResolveStringRef(title);
    (void)ExpandTitleEscapes();
    MeasureTitle(title, &text.width, &text.height);
  }
  const auto centre = [&c](Box* b) {
    b->left = c.left + (Half(c.width) - Half(b->width));
    b->top = c.top + (Half(c.height) - Half(b->height));
  };
  bool centred = false;
  if (title[0] > 0 && showTitle) {
    if (!hasIcon && bevelKind != kKeepsPlacementWithoutIcon) titlePlacement = 5;
    const SInt32 gap = c.top + (Half(c.height) - Half(text.height + icon.height));
    switch (titlePlacement) {
      case 5:
        centre(&text);
        centre(&icon);
        centred = true;
        break;
      case -1:
      case 1:
        icon.left = c.left + c.width - icon.width;
        icon.top = c.top + (Half(c.height) - Half(icon.height));
        text.left = icon.left - 2 - text.width;
        text.top = c.top + (Half(c.height) - Half(text.height));
        if (text.left < 0) text = Box{};
        break;
      case 3:
        icon.left = c.left;
        icon.top = c.top + (Half(c.height) - Half(icon.height));
        text.left = icon.left + icon.width + 2;
        text.top = c.top + (Half(c.height) - Half(text.height));
        break;
      case 2:
        text.left = c.left + (Half(c.width) - Half(text.width));
        text.top = 0;
        icon.left = c.left + (Half(c.width) - Half(icon.width));
        icon.top = text.height + 2;
        if (gap > 0) text.top += gap;
        icon.top += gap;
        break;
      default:
        icon.left = c.left + (Half(c.width) - Half(icon.width));
        icon.top = 0;
        text.left = c.left + (Half(c.width) - Half(text.width));
        text.top = icon.height + 2;
        icon.top += gap;
        text.top += gap;
        break;
    }
    Rect placedTitle = ToRect(text);
    if (!SectRect(&placedTitle, &content, &placedTitle)) placedTitle = Rect{0, 0, 0, 0};
    titleRect = placedTitle;
    iconRect = ToRect(icon);
  } else if (hasIcon) {
    centre(&icon);
    iconRect = ToRect(icon);
    centred = true;
  }
  // A kind-3 bevel with a menu keeps its arrow just right of the icon.
  if (centred && bevelKind == 3 && arrowKind != kNoArrow) {
    OffsetRect(&iconRect, -4, 0);
    const SInt16 arrowWidth = SInt16(arrowRect.right - arrowRect.left);
    const SInt16 arrowHeight = SInt16(arrowRect.bottom - arrowRect.top);
    arrowRect.left = SInt16(iconRect.right + 1);
    arrowRect.right = SInt16(arrowRect.left + arrowWidth);
    arrowRect.bottom = iconRect.bottom;
    arrowRect.top = SInt16(arrowRect.bottom - arrowHeight);
  }
  SelectPictureFrames(object);
  needsLayout = 0;
}

void VI_BevelInfoBlock::UpdateLayout(VIObj& object, VI_Handler* look) {
  if (needsLayout)
    Layout(object, look);
  else
    SelectPictureFrames(object);
}

void VI_BevelInfoBlock::SelectPictureFrames(const VIObj& object) {
  const bool available = (object.flags & kVIAvailable) != 0;
  const bool active = object.forceActive || object.drawingContext.active == 1;
  if (icon != nullptr && showIcon) {
    const SInt16 frame = !available || !active ? SInt16(3) : FrameOfState(object);
    iconStripRect = Rect{iconRect.top, iconRect.left, SInt16(iconRect.top + iconStripHeight),
                         SInt16(iconRect.left + iconWidth)};
    OffsetRect(&iconStripRect, 0, SInt16(-frame * (iconStripHeight / 4)));
  }
  if (background == nullptr) return;
  if (bevelKind == kPictureStrip) {
    const SInt16 frame = !available ? SInt16(3) : FrameOfState(object);
    const SInt16 height = SInt16(object.rect.bottom - object.rect.top);
    backgroundRect = Rect{object.rect.top, object.rect.left,
                          SInt16(std::clamp<SInt32>(object.rect.top + 4 * height, -32768, 32767)),
                          object.rect.right};
    OffsetRect(&backgroundRect, 0, SInt16(-frame * height));
  } else if (bevelKind == kStretchedBackground || bevelKind == kTiledBackground) {
    backgroundRect = object.rect;
  }
}

}  // namespace forms
