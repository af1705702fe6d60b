#include "loadout/ColourRuns.h"
