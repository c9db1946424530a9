/*
 * Builds Qt menus from the menu table: FillMenuBar keeps the top-level pop-ups and FillMenu
 * recurses through them, filling one id map that RemoveCommand later uses.
 */
#include "ui/MenuBuilder.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

void MenuBuilder::FillMenu(QMenu* menu, const QList<UiTexts::MenuItem>& items, QHash<int, QAction*>& actions)
{
    for (const UiTexts::MenuItem& item : items) {
        if (item.id == 0) {
            menu->addSeparator();
        } else if (item.id < 0) {
            QMenu* sub = menu->addMenu(item.text);
            FillMenu(sub, item.items, actions);
        } else {
            QAction* action = menu->addAction(item.text);
            action->setData(item.id);
            // A repeated id replaces the map entry; the earlier action stays in its menu.
            actions.insert(item.id, action);
        }
    }
}

void MenuBuilder::FillMenuBar(QMenuBar* bar, const QList<UiTexts::MenuItem>& items, QHash<int, QAction*>& actions)
{
    for (const UiTexts::MenuItem& item : items) {
        if (item.id >= 0)
            continue;   // the bar holds pop-ups only
        QMenu* sub = bar->addMenu(item.text);
        FillMenu(sub, item.items, actions);
    }
}

bool MenuBuilder::RemoveCommand(QHash<int, QAction*>& actions, int id)
{
    QAction* action = actions.take(id);
    // An action leaves every menu that shows it when it goes.
    delete action;
    // take yields null for an unknown id, so the delete does nothing and false comes back.
    return action != nullptr;
}
