#pragma once

#include <QDialog>

class ControlModule;
class IPropertyPage;
class QPushButton;

// The frame of the "Properties" verb: the control's one page under its tab,
// with OK, Cancel and Apply. Apply becomes available when the page reports a
// change (a modified() signal of the page widget).
class PropertySheetDlg : public QDialog
{
    Q_OBJECT

public:
    PropertySheetDlg(const ControlModule& module, IPropertyPage* page, QObject* control, QWidget* parent = nullptr);

    QPushButton* ApplyButton() const { return m_apply; }
    QWidget* Page() const { return m_pageWidget; }

private slots:
    void OnModified();

private:
    void OnApply();

    IPropertyPage* m_page;
    QWidget* m_pageWidget = nullptr;
    QPushButton* m_apply = nullptr;
};
