#pragma once

#include "core/shell/HostIds.h"

#include <QDialog>

// The about box: the program's icon, its name and version, and OK.
class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = HostIds::kDlgAbout;

    explicit CAboutDlg(QWidget* parent = nullptr);
};
