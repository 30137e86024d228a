// A process's menu bar. Every process table entry holds one reference; the
// bar shown is that of the process owning the front document window. The
// menus themselves arrive with the menu-bar code; until then a bar is an
// empty, reference-counted object.
#pragma once

#include "platform/MacTypes.h"

namespace shell {

class VQ7MenuBar {
 public:
  // One reference, held by the creator.
  VQ7MenuBar() = default;
  virtual ~VQ7MenuBar() = default;
  VQ7MenuBar(const VQ7MenuBar&) = delete;
  VQ7MenuBar& operator=(const VQ7MenuBar&) = delete;

  SInt32 Retain() { return ++refCount_; }
  // Deletes the bar when the last reference goes; returns what is left.
  SInt32 Release() {
    const SInt32 left = --refCount_;
    if (left == 0) delete this;
    return left;
  }

 private:
  SInt32 refCount_ = 1;
};

}  // namespace shell
