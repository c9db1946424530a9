#pragma once

#include <QDialog>

namespace reports {

// The About box of a report program: its icon, name and version, and OK.
class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

} // namespace reports
