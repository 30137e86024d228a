/*
 * Keeps a cell's list of frames, which can be let go in two ways: DetachFrames and the destructor
 * only forget them, while Release destroys them.
 */
#include "framework/ui/controls/cells/VCell.h"

#include "framework/ui/views/VFrame.h"

VCell::~VCell() { fFrames.RemoveAll(true); }

bool VCell::IsEmpty() const { return fFrames.IsEmpty(); }

void VCell::SpareHook() {}

void VCell::PrepareRelease(VCellView*, SInt32, SInt32) {}

void VCell::ReleaseNotice(VCellView*, SInt32, SInt32) {}

VFrame* VCell::FindFrameOfView(const VView* view) const {
  for (auto* node = fFrames.GetFirstNode(); node; node = node->next) {
    auto* frame = static_cast<VFrame*>(node->element);
    if (frame->GetParent() == view) return frame;
  }
  return nullptr;
}

void VCell::AddFrame(VFrame* frame) { fFrames.Add(frame); }

bool VCell::RemoveFrame(VFrame* frame) {
  if (fFrames.Find(frame) == 0) return false;
  fFrames.Remove(frame, true);
  return true;
}

void VCell::DetachFrames() { fFrames.RemoveAll(true); }

void VCell::Release(VCellView* view, SInt32 column, SInt32 row) {
  PrepareRelease(view, column, row);
  ReleaseNotice(view, column, row);
  while (!fFrames.IsEmpty()) {
    auto* frame = static_cast<VFrame*>(fFrames.GetFirst());
    // The frame leaves the list before it is destroyed, so a RemoveFrame for it during
    // BeginDestroy finds nothing here and answers false. Passing true keeps the object alive for
    // the two calls below.
    fFrames.RemoveAt(1, true);
    frame->BeginDestroy();
    delete frame;
  }
}
