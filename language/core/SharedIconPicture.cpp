#include "language/core/SharedIconPicture.h"

#include "framework/core/IconCache.h"
#include "framework/core/ResListeners.h"
#include "framework/system/ColorIconDrawing.h"
#include "framework/system/VImageData.h"
#include "platform/draw/ColorIcons.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"

namespace language {

namespace {

// The icon drawn at its own size into a picture recorded on a port of no
// pixels of its own (the recording keeps the icon's mask); null when the
// picture cannot be had.
PicHandle RecordIconPicture(CIconHandle icon) {
  const Rect bounds = (**icon).iconPMap.bounds;
  const Rect frame{0, 0, SInt16(bounds.bottom - bounds.top), SInt16(bounds.right - bounds.left)};
  GrafPtr saved = nullptr;
  GetPort(&saved);
  CGrafPtr port = CreateNewPort();
  if (!port) return nullptr;
  SetPort(reinterpret_cast<GrafPtr>(port));
  OpenCPicParams header{frame, 0x00480000, 0x00480000, -2, 0, 0};
  PicHandle picture = OpenCPicture(&header);
  if (picture) {
    Rect at = frame;
    DrawColorIcon(&at, icon);
    ClosePicture();
    // A recording that ran out of memory answers a picture of size -1.
    if ((**picture).picSize == -1) {
      KillPicture(picture);
      picture = nullptr;
    }
  }
  SetPort(saved);
  DisposePort(port);
  return picture;
}

}  // namespace

SInt32 GetSharedIconPicture(VPictData* holder, SInt16 iconId) {
  AIconArray& icons = GetIconList()->Icons();
  const SInt32 index = icons.Acquire(iconId, nullptr);
  if (index < 0) return index;
  auto icon = reinterpret_cast<CIconHandle>(icons.EntryAt(index).handle);
  PicHandle picture = icon ? RecordIconPicture(icon) : nullptr;
  icons.Release(iconId, reinterpret_cast<Handle>(icon));
  if (picture && holder)
    holder->SetHandle(reinterpret_cast<Handle>(picture), true);
  else if (picture)
    KillPicture(picture);
  return index;
}

}  // namespace language
