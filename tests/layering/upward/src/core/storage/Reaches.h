#pragma once
// Storage reaching up into the station registry.
#include "core/registry/StationRecord.h"
