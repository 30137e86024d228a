/*
 * Supplies the base defaults: neither variable nor shared data, and the cached row count.
 */
#include "forms/listbox/VGridData.h"

VGridData::~VGridData() = default;

bool VGridData::IsVariableData() const { return false; }

bool VGridData::IsSharedData() const { return false; }

SInt32 VGridData::GetRowCount() const { return fCachedCount; }

VGridVarObject::~VGridVarObject() = default;
