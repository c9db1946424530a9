#pragma once
#include "core/common/Text.h"
