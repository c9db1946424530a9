/*
 * Counts characters before the terminating null, so an empty string gives 0; text must not be
 * null.
 */
#include "core/common/Text.h"

int TextLength(const char* text)
{
    int n = 0;
    while (text[n] != '\0')
        ++n;
    return n;
}
