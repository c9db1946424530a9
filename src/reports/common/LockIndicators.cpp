/*
 * Reads a lock key's state from the LED folders: every entry whose name ends in the key's suffix
 * is tried, and the key counts as on as soon as one of them has a brightness above zero.
 */
#include "reports/common/LockIndicators.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace reports {

bool LockKeyOn(LockKey key, const QString& ledFolder)
{
    const QString suffix = key == LockKey::Caps ? u"::capslock"_s
                         : key == LockKey::Num  ? u"::numlock"_s
                                                : u"::scrolllock"_s;
    const QDir dir(ledFolder);
    const QStringList leds = dir.entryList({u"*"_s + suffix}, QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& led : leds) {
        QFile brightness(dir.filePath(led + u"/brightness"_s));
        // A brightness file that cannot be opened, or does not read as a number, counts as off.
        if (brightness.open(QIODevice::ReadOnly) && brightness.readAll().trimmed().toInt() > 0)
            return true;
    }
    return false;
}

} // namespace reports
