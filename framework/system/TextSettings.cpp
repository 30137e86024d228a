/*
 * Holds the one shared text state, constant-initialised so that start-up constructors can already
 * use it.
 */
#include "framework/system/TextSettings.h"

namespace {

constinit TextState gText;

}  // namespace

TextState& TextSettings() { return gText; }
