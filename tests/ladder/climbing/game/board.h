#pragma once
#include "ui/widget.h"
