#pragma once

#include "ui/UiTexts.h"

#include <QHash>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// Menus from the menu table: every command becomes an action whose data is its
// command id. The actions of one build are listed by id.
class MenuBuilder
{
public:
    // The menu bar of a menu resource (its top-level pop-ups).
    static void FillMenuBar(QMenuBar* bar, const QList<UiTexts::MenuItem>& items, QHash<int, QAction*>& actions);
    // A pop-up with the entries, its sub-menus as children of it.
    static void FillMenu(QMenu* menu, const QList<UiTexts::MenuItem>& items, QHash<int, QAction*>& actions);
    // Removes a command's action (the platform's RemoveMenu/DeleteMenu by command).
    static bool RemoveCommand(QHash<int, QAction*>& actions, int id);
};
