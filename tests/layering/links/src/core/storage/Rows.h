/*
 * Declares RowWidth and includes the TextLength declaration that RowWidth builds on.
 */
#pragma once
#include "core/common/Text.h"
int RowWidth(const char* row);
