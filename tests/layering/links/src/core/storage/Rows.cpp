/*
 * RowWidth counts the row with TextLength and adds one, so "ab" gives 3.
 */
#include "core/storage/Rows.h"

int RowWidth(const char* row)
{
    return TextLength(row) + 1;
}
