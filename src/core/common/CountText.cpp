/*
 * Makes the one-or-more choices in texts with counts: ChooseCountForms copies the text, keeping
 * each placeholder whole and noting its number's index, and replaces each "{one|more}" by its
 * first form when that number is 1, else its second; CountText then fills in the count.
 */
#include "core/common/CountText.h"

using namespace Qt::StringLiterals;

namespace {

// The index into the numbers of a placeholder at `at` ("%d", "%02d" in
// order, "%1" by its number) and its length; -1 when none stands there.
int PlaceholderAt(const QString& text, qsizetype at, int& printfSeen, qsizetype& length)
{
    if (text[at] != u'%')
        return -1;
    qsizetype end = at + 1;
    while (end < text.size() && text[end].isDigit())
        ++end;
    if (end < text.size() && text[end] == u'd') {
        length = end + 1 - at;
        return printfSeen++;
    }
    // A bare "%" or "%0" without a following 'd' is plain text; "%2" gives index 1.
    if (end == at + 1 || text[at + 1] == u'0')
        return -1;
    length = end - at;
    return QStringView(text).mid(at + 1, length - 1).toInt() - 1;
}

} // namespace

QString ChooseCountForms(const QString& text, const QList<qint64>& numbers)
{
    QString out;
    out.reserve(text.size());
    int printfSeen = 0;
    int last = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype length = 0;
        if (const int index = PlaceholderAt(text, i, printfSeen, length); index >= 0) {
            last = index;
            out += QStringView(text).mid(i, length);
            i += length - 1;
            continue;
        }
        const qsizetype close = text[i] == u'{' ? text.indexOf(u'}', i) : -1;
        const qsizetype bar = close > 0 ? text.indexOf(u'|', i) : -1;
        if (bar < 0 || bar > close) {
            out += text[i];
            continue;
        }
        // With numbers {3}, "%d {record|records}" keeps "records"; an index past the numbers picks
        // the second form.
        const bool one = last < numbers.size() && numbers[last] == 1;
        out += one ? QStringView(text).mid(i + 1, bar - i - 1) : QStringView(text).mid(bar + 1, close - bar - 1);
        i = close;
    }
    return out;
}

QString CountText(const QString& text, qint64 count)
{
    const QString number = QString::number(count);
    // Both placeholder styles get the same count.
    return ChooseCountForms(text, {count}).replace(u"%d"_s, number).replace(u"%1"_s, number);
}
