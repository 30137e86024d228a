// The reference-counted object base of the Core Foundation stand-in: every
// CF object of this layer (strings so far) derives from __CFType, so CFRetain
// and CFRelease work on all of them.
#pragma once

#include "platform/MacTypes.h"

using CFIndex = long;
using CFTypeRef = const void*;
using CFAllocatorRef = const void*;
constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

struct CFRange {
  CFIndex location;
  CFIndex length;
};
inline CFRange CFRangeMake(CFIndex location, CFIndex length) { return CFRange{location, length}; }

enum : CFIndex { kCFNotFound = -1 };

// Base of every object behind a CFTypeRef. Made with a count of 1.
struct __CFType {
  mutable SInt32 retainCount = 1;
  virtual ~__CFType() = default;
};

// Adds a reference; answers the object. A null object is a caller error.
CFTypeRef CFRetain(CFTypeRef cf);
// Drops a reference and destroys the object with the last one.
void CFRelease(CFTypeRef cf);
CFIndex CFGetRetainCount(CFTypeRef cf);
