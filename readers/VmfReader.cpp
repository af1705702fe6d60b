#include "readers/VmfReader.h"
