#include "Text.h"
#include "Core.h"
#include "Codec.h"

int text() { return core() + codec(); }
