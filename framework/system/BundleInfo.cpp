/*
 * Answers both bundle queries through one platform lookup on the item's path, using local results
 * so that either output pointer may be null.
 */
#include "framework/system/BundleInfo.h"

#include "platform/CodeLibraries.h"

bool GetSpecBundleInfo(const FSRef& item, OSType* type, OSType* creator) {
  return GetBundlePackageInfo(item, type, creator);
}

bool GetBundlePackageInfo(const FSRef& item, OSType* type, OSType* creator) {
  OSType t = 0, c = 0;
  const bool bundle = platform::GetBundlePackageInfo(item.posixPath, &t, &c);
  if (type) *type = t;
  if (creator) *creator = c;
  return bundle;
}
