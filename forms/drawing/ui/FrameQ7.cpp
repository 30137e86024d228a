#include "FrameQ7.h"
