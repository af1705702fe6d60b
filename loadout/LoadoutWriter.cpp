#include "loadout/LoadoutWriter.h"
