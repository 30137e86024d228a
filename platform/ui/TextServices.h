// The text services model lives with TextEdit in the drawing layer
// (platform/draw/TextServices.h), below the framework's text-input document;
// this name is kept for the screen models' users.
#pragma once

#include "platform/draw/TextServices.h"
