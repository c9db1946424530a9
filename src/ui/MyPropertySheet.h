#pragma once

#include <QColor>
#include <QDialog>

class CMyPropertyPage;
class CMyTabCtrl;
class QTabWidget;

// A property sheet whose tabs are drawn by CMyTabCtrl in the sheet's colours;
// the first page is selected when it opens.
class CMyPropertySheet : public QDialog
{
    Q_OBJECT

public:
    explicit CMyPropertySheet(const QString& caption, QWidget* parent = nullptr);

    QColor m_crTabBackground{236, 233, 216};
    QColor m_crSelectedTab{200, 187, 255};
    QColor m_crSelectedText{0, 0, 0};

    void AddPage(CMyPropertyPage* page, const QString& title);
    int GetPageCount() const;
    CMyTabCtrl* GetTabControl() const { return m_tabBar; }
    QTabWidget* Tabs() const { return m_tabs; }

    int exec() override;

private:
    QTabWidget* m_tabs;
    CMyTabCtrl* m_tabBar;
};
