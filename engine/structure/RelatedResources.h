// A resource's companion of a related type: a form 'FOQ7' and its 'FiQ7',
// any type whose first two characters become "Fi".
#pragma once

#include "platform/MacTypes.h"

// The resource of the related type with the given id, from the chain of
// structure files; null when the handle belongs to no file or there is no
// such resource (PseudoResError says why).
Handle GetRelatedResource(Handle resource, SInt16 id);
