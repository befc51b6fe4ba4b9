#pragma once
// Not the C++ standard library.
#include <sys/socket.h>

#include <string>
