#pragma once
// A shared widget reaching into the station registry.
#include "core/registry/StationRecord.h"
