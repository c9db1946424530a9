/*
 * Reads each module's dialog and menu text tables from compiled-in tab-separated resources, once
 * per module, into a locked cache. Dialog rows become a hash keyed by dialog and control id. Menu
 * rows stay in file order and are folded into a tree by level on each MenuItems call. The
 * overloads without a module or a language fill in ResStringModule and the session's language.
 */
#include "ui/UiTexts.h"

#include "core/common/ResStrings.h"
#include "core/common/Session.h"

#include <QFile>
#include <QHash>
#include <QMutex>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct Texts
{
    QString chinese;
    QString english;
};

// Only the two-character sequence \n becomes a newline; any other backslash is left as it stands.
QString Unescape(QStringView text)
{
    QString out = text.toString();
    out.replace(u"\\n"_s, u"\n"_s);
    return out;
}

// The returned views point into content, so they are valid only while the caller keeps that string
// alive. CRLF line endings lose their '\r', and empty lines and lines starting with '#' are
// skipped.
QList<QList<QStringView>> Rows(const QString& content)
{
    QList<QList<QStringView>> rows;
    for (QStringView line : QStringView(content).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        rows.append(line.split(u'\t'));
    }
    return rows;
}

// A missing resource gives an empty string, so the module's table comes out empty instead of
// failing.
QString ReadTable(const QString& module, const QString& name)
{
    QFile file(u":/"_s + module + u"/ui/"_s + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The dialog goes in the high 32 bits and the control in the low 32 bits; dialog 3 with control 1
// gives 0x0000000300000001. Casting to quint32 first keeps a negative control from sign-extending
// into the dialog's bits.
quint64 DialogKey(int dialog, int control)
{
    return (quint64(quint32(dialog)) << 32) | quint32(control);
}

QHash<quint64, Texts> LoadDialogTable(const QString& module)
{
        QHash<quint64, Texts> out;
        const QString content = ReadTable(module, u"dialogs.tsv"_s);
        for (const auto& f : Rows(content)) {
            // A row needs the dialog, the control and the Chinese text; English is optional. A
            // later row with the same key replaces the earlier one.
            if (f.size() < 3)
                continue;
            Texts texts{Unescape(f[2]), f.size() > 3 ? Unescape(f[3]) : QString()};
            out.insert(DialogKey(f[0].toInt(), f[1].toInt()), texts);
        }
        return out;
}

struct MenuRow
{
    int menu;
    int level;
    int id;
    Texts texts;
};

QList<MenuRow> LoadMenuTable(const QString& module)
{
        QList<MenuRow> out;
        const QString content = ReadTable(module, u"menus.tsv"_s);
        for (const auto& f : Rows(content)) {
            if (f.size() < 3)
                continue;
            MenuRow row;
            row.menu = f[0].toInt();
            row.level = f[1].toInt();
            // "popup" marks a sub-menu (-1) and "-" marks a separator (0). Any other text is read
            // as a number, and a non-numeric one gives 0.
            row.id = f[2] == u"popup" ? -1 : f[2] == u"-" ? 0 : f[2].toInt();
            if (f.size() > 3)
                row.texts.chinese = Unescape(f[3]);
            if (f.size() > 4)
                row.texts.english = Unescape(f[4]);
            out.append(row);
        }
        return out;
}

struct ModuleTables
{
    QHash<quint64, Texts> dialogs;
    QList<MenuRow> menus;
};

// Windows are built on the GUI thread only, but a worker may format a dialog
// text for a report, so the cache is locked.
const ModuleTables& Tables(const QString& module)
{
    static QMutex lock;
    static std::map<QString, std::unique_ptr<const ModuleTables>> loaded;
    const QMutexLocker locker(&lock);
    // The first request for a module creates an empty slot and loads both tables under the lock,
    // so two threads never load the same module twice. Entries are never removed and each sits
    // behind its own pointer, so the returned reference stays valid.
    auto& slot = loaded[module];
    if (!slot)
        slot = std::make_unique<const ModuleTables>(ModuleTables{LoadDialogTable(module), LoadMenuTable(module)});
    return *slot;
}

// Appends the rows from index i on that stand at this level, with their
// sub-menus; stops at the first row of a lower level or another menu.
QList<UiTexts::MenuItem> Collect(const QList<MenuRow>& rows, qsizetype& i, int menu, int level, int language)
{
    QList<UiTexts::MenuItem> items;
    // With rows (menu 1, level 0, popup File), (1, 1, 10 Open), (1, 1, separator), (1, 0, popup
    // Edit), the top call yields File holding Open and the separator, then Edit. The inner call
    // stops at Edit's level 0.
    while (i < rows.size() && rows[i].menu == menu && rows[i].level >= level) {
        const MenuRow& row = rows[i++];
        if (row.level > level)
            continue;   // a deeper row without a pop-up above it
        UiTexts::MenuItem item;
        item.id = row.id;
        item.text = language == 0 ? row.texts.chinese : row.texts.english;
        if (row.id == -1)
            item.items = Collect(rows, i, menu, level + 1, language);
        // Separators are kept without text. Any other entry, a pop-up included, is dropped when it
        // has no text in the language, although its sub-rows have already been consumed.
        if (row.id == 0 || !item.text.isEmpty())
            items.append(item);
    }
    return items;
}

} // namespace

namespace UiTexts {

QString DialogText(const QString& module, int dialog, int control, int language)
{
    const auto& table = Tables(module).dialogs;
    const auto it = table.constFind(DialogKey(dialog, control));
    if (it == table.cend())
        return {};
    // English falls back to the Chinese text when its own column is empty.
    if (language != 0 && !it->english.isEmpty())
        return it->english;
    return it->chinese;
}

QString DialogText(int dialog, int control, int language)
{
    return DialogText(ResStringModule(), dialog, control, language);
}

QString DialogText(int dialog, int control)
{
    return DialogText(dialog, control, Session::Current().language);
}

QList<MenuItem> MenuItems(const QString& module, int menu, int language)
{
    const QList<MenuRow>& rows = Tables(module).menus;
    qsizetype i = 0;
    // Finds the menu's first row; the menu's rows must be contiguous for Collect to see all of
    // them. An unknown menu leaves i at the end, and the result is an empty list.
    while (i < rows.size() && rows[i].menu != menu)
        ++i;
    return Collect(rows, i, menu, 0, language);
}

QList<MenuItem> MenuItems(int menu, int language)
{
    return MenuItems(ResStringModule(), menu, language);
}

QList<MenuItem> MenuItems(int menu)
{
    return MenuItems(menu, Session::Current().language);
}

} // namespace UiTexts
