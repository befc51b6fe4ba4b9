// The pictures built into the program, read without libpng.
#include <png.h>
