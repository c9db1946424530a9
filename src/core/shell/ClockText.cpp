/*
 * Formats times with the C locale, so digits and weekday names do not change with the user's
 * locale.
 */
#include "core/shell/ClockText.h"

#include <QDateTime>
#include <QLocale>

using namespace Qt::StringLiterals;

QString ClockText(const QDateTime& time)
{
    return QLocale::c().toString(time, u"yyyy-MM-dd HH:mm:ss dddd"_s);
}

QString DateTimeText(const QDateTime& time)
{
    return QLocale::c().toString(time, u"yyyy-MM-dd HH:mm:ss"_s);
}
