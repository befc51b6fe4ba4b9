#pragma once
#include "game/board.h"
