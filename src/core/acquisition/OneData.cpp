#include "core/acquisition/OneData.h"

// Only February's length is checked; a day beyond the end of any other month
// passes, so whoever turns the sample into a calendar time must check it.
bool COneData::IsValidTime() const
{
    if (valid == 0)
        return false;
    if (year < 2000 || month < 1 || month > 12 || day < 1)
        return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    if (month == 2) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        if (day > (leap ? 29 : 28))
            return false;
    }
    return true;
}
