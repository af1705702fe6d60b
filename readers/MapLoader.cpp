#include "readers/MapLoader.h"
