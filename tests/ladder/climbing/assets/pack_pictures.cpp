// The build-time packer reads PNG files.
#include <png.h>
