#pragma once

#include <QList>
#include <QString>

// The texts of dialogs and menus, in both languages, from each module's tables
// res/<module>/ui/dialogs.tsv and menus.tsv (compiled in as :/<module>/ui).
// Without a module name the running program's module is meant (ResStringModule).
namespace UiTexts {

// Control ids with one meaning in every dialog of a table: 0 the caption; and
// in the dialogs that have them, 1 the button that accepts (OK, Save, Login)
// and 2 the one that dismisses (Cancel, Close, Exit).
inline constexpr int kCaption = 0;
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;

QString DialogText(const QString& module, int dialog, int control, int language);

// Text of a dialog's control (control 0: the caption) in the language
// (0 Chinese, else English; the session's language when left out). Empty when unknown.
QString DialogText(int dialog, int control, int language);
QString DialogText(int dialog, int control);

// One entry of a menu resource: a command (id > 0), a separator (id 0) or an
// item that opens a sub-menu (id -1) with its entries.
struct MenuItem
{
    int id = 0;
    QString text;
    QList<MenuItem> items;
};

// The top-level entries of a menu resource in the language: the menu bar's
// pop-ups, or the sub-menus of a pop-up resource. Entries without text in the
// language are left out.
QList<MenuItem> MenuItems(const QString& module, int menu, int language);
QList<MenuItem> MenuItems(int menu, int language);
QList<MenuItem> MenuItems(int menu);

} // namespace UiTexts
