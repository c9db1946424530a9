// The frame's menu bar, its marks and the tray icon with its menu and balloons.

#include "host/shell/MainFrame.h"

#include "host/shell/FrameCommandRules.h"
#include "host/shell/ShellPictures.h"

#include "ui/MenuBuilder.h"
#include "ui/MyDrawMenu.h"
#include "ui/UiTexts.h"
#include "core/common/ResStrings.h"
#include "core/map/MapIds.h"
#include "core/registry/FrameStatus.h"
#include "core/shell/HostIds.h"
#include "core/shell/MainFrameState.h"
#include "core/shell/ShellFrameState.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>

using namespace HostIds;
using FrameCommandRules::CommandEnabled;

// Builds the menu bar from the main menu resource into m_actions (id to action). Each action is
// enabled by CommandEnabled and sent to OnCommand. The database and auto-run items are made
// checkable, and the owner-drawn look is applied last.
void CMainFrame::CreateMenus()
{
    MenuBuilder::FillMenuBar(menuBar(), UiTexts::MenuItems(kMenuMain), m_actions);
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        it.value()->setEnabled(CommandEnabled(it.key()));
        connect(it.value(), &QAction::triggered, this, [this, id = it.key()] { OnCommand(id); });
    }
    for (const int id : {kCmdAccess, kCmdSqlServer, kCmdAutoRun}) {
        if (QAction* action = m_actions.value(id))
            action->setCheckable(true);
    }
    // The tray's commands are only copied when there is no system tray.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        AddTrayCommandsToWindowMenu();
    m_menu = new CMyDrawMenu;
    m_menu->ChangeMenuItem(menuBar(), this);
}

void CMainFrame::AddTrayCommandsToWindowMenu()
{
    // A desktop without a notification area would leave the tray's commands
    // (the monitoring panel among them) out of reach: the Window menu has them.
    QMenu* window = nullptr;
    // The Window menu is found as the parent of the map action. If that action or the tray entry
    // of the popup resource is missing, nothing is added.
    if (QAction* map = m_actions.value(kCmdOpenMap))
        window = qobject_cast<QMenu*>(map->parent());
    const QList<UiTexts::MenuItem> popups = UiTexts::MenuItems(kMenuPopups);
    if (!window || popups.size() < 2)
        return;
    window->addSeparator();
    // Entry 1 of the popup resource is the tray menu, the same one CreateTrayMenu builds from.
    for (const UiTexts::MenuItem& item : popups[1].items) {
        if (item.id != kCmdShowMain && item.id != kCmdBalloons && item.id != kCmdMonitorPanel)
            continue;
        QAction* action = window->addAction(item.text);
        action->setData(item.id);
        // Going into m_actions lets ShowCommandMarks and ApplyMenuMarks find these actions like
        // the menu bar's own.
        m_actions.insert(item.id, action);
        action->setEnabled(CommandEnabled(item.id));
        connect(action, &QAction::triggered, this, [this, id = item.id] { OnCommand(id); });
        if (item.id == kCmdBalloons) {
            action->setCheckable(true);
            action->setChecked(m_state->Status().ShowPrompt());
        }
    }
}

void CMainFrame::ApplyMenuMarks(const FrameMenuMarks& marks)
{
    m_checkedDbCommand = marks.checkedDbCommand;
    m_autoRunChecked = marks.autoRunChecked;
    ShowCommandMarks();
    // Removals happen after the marks are redrawn, so a removed command keeps no action in the
    // map.
    for (const int id : marks.removedCommands)
        MenuBuilder::RemoveCommand(m_actions, id);
    if (marks.removeManagementMenu && !menuBar()->actions().isEmpty()) {
        QAction* management = menuBar()->actions().first();
        if (QMenu* menu = management->menu()) {
            // findChildren searches nested submenus too. Ids are dropped from m_actions before the
            // menu is deleted, so no entry in the map is left pointing at a deleted action.
            for (QAction* action : menu->findChildren<QAction*>())
                m_actions.remove(action->data().toInt());
        }
        menuBar()->removeAction(management);
        delete management->menu();
    }
}

void CMainFrame::ShowCommandMarks()
{
    // A checkable item turns its mark over when chosen; the marks show the
    // frame's state, which only the handlers change.
    for (const int id : {kCmdAccess, kCmdSqlServer}) {
        if (QAction* db = m_actions.value(id))
            db->setChecked(id == m_checkedDbCommand);
    }
    if (QAction* autoRun = m_actions.value(kCmdAutoRun))
        autoRun->setChecked(m_autoRunChecked);
}

void CMainFrame::AddTrayIcon()
{
    m_tray = new QSystemTrayIcon(ShellPictures::AppIcon(), this);
    // The tooltip is cut to its first 127 characters.
    m_tray->setToolTip(LoadResString(kStrTip).left(127));
    connect(m_tray, &QSystemTrayIcon::activated, this, &CMainFrame::OnTrayNotify);
    // The frame state asks for balloons through this signal.
    connect(m_state.get(), &MainFrameState::trayBalloonRequested, this, &CMainFrame::ShowBalloon);
    m_tray->show();
}

void CMainFrame::ShowBalloon(const QString& title, const QString& text)
{
    // Balloons are dropped while there is no visible tray icon.
    if (!m_tray || !m_tray->isVisible())
        return;
    if (text.isEmpty()) {
        // An empty text takes the balloon down; the tray offers no call for
        // that, showing the icon anew drops its pending notification.
        if (!m_balloonText.isEmpty()) {
            m_tray->hide();
            m_tray->show();
        }
        m_balloonText.clear();
        return;
    }
    m_balloonText = text;
    // Shown for 1000 ms; the text is kept so a later empty request knows there is a balloon to
    // take down.
    m_tray->showMessage(title, text, QSystemTrayIcon::Information, 1000);
}

QMenu* CMainFrame::CreateTrayMenu()
{
    const QList<UiTexts::MenuItem> resource = UiTexts::MenuItems(kMenuPopups);
    auto* menu = new QMenu(this);
    // The actions live in a local map, not in m_actions, so ShowCommandMarks never touches this
    // menu; it is built anew on each right click.
    QHash<int, QAction*> actions;
    if (resource.size() > 1)
        MenuBuilder::FillMenu(menu, resource[1].items, actions);
    for (auto it = actions.cbegin(); it != actions.cend(); ++it) {
        it.value()->setEnabled(CommandEnabled(it.key()));
        connect(it.value(), &QAction::triggered, this, [this, id = it.key()] { OnCommand(id); });
    }
    if (QAction* balloons = actions.value(kCmdBalloons)) {
        balloons->setCheckable(true);
        balloons->setChecked(m_state->Status().ShowPrompt());
    }
    auto* look = new CMyDrawMenu;
    look->ChangeMenuItem(menu, nullptr, false);
    return menu;
}

void CMainFrame::OnTrayNotify(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Context) {
        QMenu* menu = CreateTrayMenu();
        // exec blocks until the menu closes, and the menu is deleted straight after.
        menu->exec(QCursor::pos());
        delete menu;
    } else if (reason == QSystemTrayIcon::DoubleClick) {
        RaiseMainWindow();
    }
}

void CMainFrame::RaiseMainWindow(bool alwaysMaximise)
{
    // Maximises only when asked to, or when the window is minimised or hidden; otherwise it keeps
    // its size.
    if (alwaysMaximise || isMinimized() || !isVisible())
        showMaximized();
    raise();
    activateWindow();
}

void CMainFrame::OnToggleBalloons()
{
    m_state->Status().SetShowPrompt(!m_state->Status().ShowPrompt());
    // The balloon announcing the change is shown whichever way the setting went.
    ShowBalloon(LoadResString(kStrPrompt), LoadResString(kStrPromptChanged));
}
