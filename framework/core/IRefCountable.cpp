/*
 * Ends a shared object's life when its last reference is dropped.
 */
#include "framework/core/IRefCountable.h"

IRefCountable::~IRefCountable() = default;

void IRefCountable::Release() {
  if (--fRefCount > 0) return;
  ++fRefCount;
  delete this;
}
