#include "ShellGlobals.h"

int g_nUserPerm = 0;
