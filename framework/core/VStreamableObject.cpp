/*
 * Default load and save leave the stream untouched and answer 0.
 */
#include "framework/core/VStreamableObject.h"

VStreamableObject::~VStreamableObject() = default;

SInt32 VStreamableObject::LoadFromStreamVIT(VStreamVIT*, OSType) { return 0; }

SInt32 VStreamableObject::SaveToStreamVIT(VStreamVIT*) { return 0; }
