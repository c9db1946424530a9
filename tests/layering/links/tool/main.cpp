/*
 * Returns TextLength of an empty string, 0, as the exit code, with the declaration coming through
 * Words.h.
 */
#include "Words.h"

int main()
{
    return TextLength("");
}
