/*
 * Accepts text only as four dot-separated parts, each one to three ASCII digits with a value of at
 * most 255.
 */
#include "core/registry/SheetLimits.h"

#include <QStringList>

bool SheetLimits::IsDottedIpv4(const QString& text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar c : part) {
            // Testing every character first keeps signs and spaces away from toInt; a leading zero
            // such as "01" still passes.
            if (c < u'0' || c > u'9')
                return false;
        }
        if (part.toInt() > 255)
            return false;
    }
    return true;
}
