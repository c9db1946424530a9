#pragma once

#include <QString>
#include <QVariant>

#include <initializer_list>

// Fills a printf-style text of the string tables with its arguments in order:
// %d (with an optional 0 flag and width, e.g. %02d), %s, %g and %%. A text that
// names fewer fields than arguments ignores the rest; a field without argument
// stays empty. For the numbered texts, which the compiler cannot check as
// format strings.
QString FormatText(const QString& format, std::initializer_list<QVariant> args);
