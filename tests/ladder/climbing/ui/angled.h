#pragma once
// A climb through the include path the build gives every room.
#include <game/board.h>
