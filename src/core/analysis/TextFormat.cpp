/*
 * Fills a printf-like text by scanning it once and taking the arguments in order, one per
 * recognised field; anything it does not recognise is copied unchanged.
 */
#include "core/analysis/TextFormat.h"

#include "core/common/NumberText.h"

QString FormatText(const QString& format, std::initializer_list<QVariant> args)
{
    QString out;
    out.reserve(format.size() + 16);
    auto next = args.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        qsizetype j = i + 1;
        if (format[j] == u'%') {
            out += u'%';
            i = j;
            continue;
        }
        const bool zero = format[j] == u'0';
        int width = 0;
        while (j < format.size() && format[j].isDigit())
            width = width * 10 + format[j++].digitValue();
        // An unknown conversion copies only the '%', and the scan goes on from the next character,
        // so "%5x" comes out as "%5x" and uses no argument.
        if (j >= format.size() || (format[j] != u'd' && format[j] != u's' && format[j] != u'g')) {
            out += c;
            continue;
        }
        QString field;
        if (next != args.end()) {
            const QVariant& arg = *next++;
            if (format[j] == u'd')
                field = FormatInt(arg.toLongLong());
            else if (format[j] == u'g')
                field = FormatG(arg.toDouble());
            else
                field = arg.toString();
        }
        const bool negative = field.startsWith(u'-');
        if (field.size() < width) {
            const QString pad(width - field.size(), zero ? u'0' : u' ');
            // With the 0 flag the zeros go after a leading minus, and the width counts the sign: a
            // field "-5" in %04d becomes "-005".
            field = zero && negative ? QString(u'-' + pad + field.mid(1)) : QString(pad + field);
        }
        out += field;
        i = j;
    }
    return out;
}
