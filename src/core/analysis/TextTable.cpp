/*
 * Builds the text table from any ListSource by plain concatenation, then turns every line end into
 * CRLF and encodes UTF-8; WriteFile hands the bytes to AtomicFile for a whole-file replacement.
 */
#include "core/analysis/TextTable.h"

#include "core/common/AtomicFile.h"

using namespace Qt::StringLiterals;

namespace TextTable {

QByteArray Build(const Layout& layout, const QString& title, const ListSource& list, const QString& footer,
                 const QDateTime& now)
{
    QString text = title;
    text += QString(layout.titleRule, u'-') + u'\n';
    for (int c = 0; c < list.ListColumnCount(); ++c)
        text += list.ListHeading(c) + QString(c == 0 ? layout.firstHeadingPad : layout.headingPad, u' ');
    const QString rule = QString(layout.tableRule, u'-') + u'\n';
    // The heading line has no line end of its own, so the rule is preceded by one.
    text += u'\n' + rule;
    for (qsizetype r = 0; r < list.ListRowCount(); ++r) {
        for (int c = 0; c < list.ListColumnCount(); ++c)
            text += list.ListCell(r, c) + u"  "_s;
        text += u'\n';
    }
    text += rule;
    text += footer + now.toString(u"yyyy-MM-dd HH:mm:ss"_s);
    // Done last, so line ends inside the title and footer texts are converted as well.
    text.replace(u"\n"_s, u"\r\n"_s);
    return text.toUtf8();
}

bool WriteFile(const QString& path, const QByteArray& bytes, QString* error)
{
    return AtomicFile::Replace(path, bytes, error, AtomicFile::NewFile::Shared);
}

} // namespace TextTable
