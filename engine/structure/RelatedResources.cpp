/*
 * Finds a resource's companion by looking up its type, then fetching the type that starts with
 * "Fi" instead.
 */
#include "engine/structure/RelatedResources.h"

#include "engine/structure/PseudoResources.h"

Handle GetRelatedResource(Handle resource, SInt16 id) {
  SInt16 ownId = 0;
  ResType type = 0;
  GetPseudoResInfo(resource, &ownId, &type);
  if (PseudoResError() != noErr) return nullptr;
  // The last two characters stay: 'MENQ' gives 'FiNQ'.
  const ResType related = (ResType('F') << 24) | (ResType('i') << 16) | (type & 0xFFFF);
  return GetPseudoResource(related, id, false);
}
