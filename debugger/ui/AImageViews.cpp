/*
 * Shows icons and pictures in views by resource id: setting an id stores it and invalidates the
 * view, and the resource is looked up when the view draws, so no handle is held in between.
 */
#include "debugger/ui/AImageViews.h"

#include "framework/core/IconCache.h"
#include "platform/draw/Pictures.h"

namespace debugger {

AIconView::AIconView() { kind = 'ICON'; }

void AIconView::DrawContent() { DrawIconById(&bounds, resourceId, false, false); }

void AIconView::SetIconId(SInt16 id) {
  resourceId = id;
  Invalidate();
}

APictureView::APictureView() { kind = 'PICT'; }

void APictureView::DrawContent() {
  if (PicHandle picture = GetPicture(resourceId)) DrawPicture(picture, &bounds);
}

void APictureView::SetPictureId(SInt16 id) {
  resourceId = id;
  Invalidate();
}

AUserItemView::AUserItemView() {
  kind = 'uItm';
  focusable = true;
}

}  // namespace debugger
