/*
 * Fills a resource format string: each %s or %d takes the next argument in turn, and %% becomes
 * '%'.
 */
#include "core/acquisition/channels/ChannelText.h"

#include "core/common/ResStrings.h"

QString ChannelText(unsigned int id, std::initializer_list<QString> args)
{
    const QString format = LoadResString(id);
    QString out;
    out.reserve(format.size() + 32);
    auto next = args.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // A '%' at the very end, or followed by any other character, is copied as it stands.
        if (c == u'%' && i + 1 < format.size()) {
            const QChar field = format[i + 1];
            if (field == u's' || field == u'd') {
                // Surplus arguments are ignored: with "%s of %d%%" and {"3", "5", "7"} the result
                // is "3 of 5%".
                if (next != args.end())
                    out += *next++;
                ++i;
                continue;
            }
            if (field == u'%') {
                out += u'%';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}
