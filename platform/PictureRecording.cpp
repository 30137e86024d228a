/*
 * Forwards two kinds of picture-recording request to functions installed in one shared hook table,
 * turning a missing hook into unimpErr and a failure into a null result handle.
 */
#include "platform/PictureRecording.h"

namespace {
PictureRecorderHooks gPictureRecorder;
}  // namespace

PictureRecorderHooks& PictureRecorder() { return gPictureRecorder; }

OSErr RecordPicturesInFrames(const Rect& frame, const PictureInFrame* pictures, SInt16 count,
                             Handle* recorded) {
  *recorded = nullptr;
  if (gPictureRecorder.recordInFrames == nullptr) return unimpErr;
  const OSErr err = gPictureRecorder.recordInFrames(frame, pictures, count, recorded);
  // The hook may have stored a handle before failing, so it is cleared to keep an error and a
  // usable handle apart.
  if (err != noErr) *recorded = nullptr;
  return err;
}

OSErr RecordSuperimposedPictures(const PictureInFrame& a, const PictureInFrame& b,
                                 SInt16 transferMode, Handle* recorded) {
  *recorded = nullptr;
  if (gPictureRecorder.recordSuperimposed == nullptr) return unimpErr;
  const OSErr err = gPictureRecorder.recordSuperimposed(a, b, transferMode, recorded);
  if (err != noErr) *recorded = nullptr;
  return err;
}
