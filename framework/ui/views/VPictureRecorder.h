// VPictureRecorder: a painter whose drawing is recorded into a picture,
// either one it opens itself on a private port or one that another part of
// the program is recording in a port. Drawing code asks IsRecorder to know
// that it may add picture comments.
#pragma once

#include "framework/ui/views/VPainter.h"
#include "platform/draw/Pictures.h"

class VPicture;

class VPictureRecorder : public VPainter {
 public:
  // Over a port that is recording a picture already (not this painter's).
  explicit VPictureRecorder(CGrafPtr recordingPort);
  // Opens a picture of the frame (left, top, left + width, top + height) on
  // a private port; a width or height below 1 counts as 1.
  VPictureRecorder(SInt32 left, SInt32 top, SInt32 width, SInt32 height);
  // A picture still being recorded is discarded.
  ~VPictureRecorder() override;

  bool IsRecorder() const override { return true; }
  bool IsRecording() const { return fRecording; }

  // Ends the recording and hands the picture over; null when not recording.
  PicHandle ClosePicture();
  // The same as a new VPicture over a new VPictData that owns the picture;
  // null when there was no picture.
  VPicture* CloseToPicture();

 private:
  PicHandle fPicture = nullptr;
  bool fOwnsPort = false;
  bool fRecording = false;
};
