/*
 * Keeps the single PictureGifHooks instance, created empty on first use and shared afterwards.
 */
#include "framework/system/PictureGifHooks.h"

PictureGifHooks& CurrentPictureGifHooks() {
  static PictureGifHooks hooks;
  return hooks;
}
