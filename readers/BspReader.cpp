#include "readers/BspReader.h"
