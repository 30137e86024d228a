/*
 * Records drawing into a picture on a private port, or paints into a port whose recording belongs
 * to someone else. In that second case fRecording stays false, so ClosePicture returns null and
 * leaves the recording alone. ClosePicture hands the handle to its caller and clears fRecording,
 * after which the destructor only gives up the port.
 */
#include "framework/ui/views/VPictureRecorder.h"

#include <algorithm>

#include "framework/system/VImageData.h"
#include "framework/system/VPicture.h"
#include "platform/ui/Windows.h"

VPictureRecorder::VPictureRecorder(CGrafPtr recordingPort) : VPainter(recordingPort, true) {}

VPictureRecorder::VPictureRecorder(SInt32 left, SInt32 top, SInt32 width, SInt32 height) {
  fOwnsPort = true;
  fRecording = true;
  width = std::max<SInt32>(width, 1);
  height = std::max<SInt32>(height, 1);
  CGrafPtr port = CreateNewPort();
  BindPort(port);
  if (!port) {
    fRecording = false;
    return;
  }
  SetCurrentPort();
  auto pin = [](SInt64 v) { return SInt16(std::clamp<SInt64>(v, -32768, 32767)); };
  // The sums are made in 64 bits and then pinned to a Rect's 16-bit range: left 32760 with width
  // 100 gives right 32767.
  const Rect frame{pin(top), pin(left), pin(SInt64(top) + height), pin(SInt64(left) + width)};
  fPicture = OpenPicture(&frame);
  if (!fPicture) fRecording = false;
}

VPictureRecorder::~VPictureRecorder() {
  if (fRecording) {
    if (PicHandle left = ClosePicture()) KillPicture(left);
  }
  CGrafPtr own = fOwnPort;
  ReleasePort(true);
  if (fOwnsPort && own) {
    // Another port is made current first, so the current port is not the one being disposed of.
    if (WindowRef front = FrontWindow())
      SetPortWindowPort(front);
    else
      SetGWorld(nullptr, nullptr);
    DisposePort(own);
  }
}

PicHandle VPictureRecorder::ClosePicture() {
  if (!fRecording) return nullptr;
  if (fOwnPort && IsPortPictureBeingDefined(fOwnPort)) {
    StPortSetter recording(fOwnPort);
    ::ClosePicture();
  }
  fRecording = false;
  PicHandle picture = fPicture;
  fPicture = nullptr;
  return picture;
}

VPicture* VPictureRecorder::CloseToPicture() {
  PicHandle picture = ClosePicture();
  if (!picture) return nullptr;
  return new VPicture(new VPictData(reinterpret_cast<Handle>(picture), true));
}
