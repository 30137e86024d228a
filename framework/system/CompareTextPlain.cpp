/*
 * Calls the platform's text comparisons with a null last argument and reduces the ordering result
 * to its sign.
 */
#include "framework/system/CompareTextPlain.h"

#include "platform/TextUtils.h"

SInt16 CompareTextPlain(const void* a, const void* b, SInt16 lengthA, SInt16 lengthB) {
  const SInt16 c = CompareText(a, b, lengthA, lengthB, nullptr);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

SInt16 IdenticalTextPlain(const void* a, const void* b, SInt16 lengthA, SInt16 lengthB) {
  return IdenticalText(a, b, lengthA, lengthB, nullptr);
}
