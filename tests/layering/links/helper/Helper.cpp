/*
 * Defines Twice, which returns its integer argument multiplied by two.
 */
#include "Helper.h"

int Twice(int n)
{
    return 2 * n;
}
