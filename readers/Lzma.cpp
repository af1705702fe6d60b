#include "readers/Lzma.h"
