/*
 * Returns text 16 of the given site pages, picked by a bare number.
 */
#include "tools/weathersite/SitePages.h"

QString Page(const SitePages& pages)
{
    return pages.Text(16);
}
