#include "core/shell/ShellGlobals.h"

int g_nUserPerm = 1;
