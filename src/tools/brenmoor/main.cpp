#include "tools/brenmoor/BrenmoorDlg.h"
#include "tools/brenmoor/VolumeFormatter.h"
#include "core/common/Session.h"

#include "core/common/ResStrings.h"
#include "ui/GuiMessageBox.h"

#include <QApplication>

#include <clocale>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Brenmoor: prepares a data logger's removable disk.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(u"brenmoor"_s);
    std::setlocale(LC_NUMERIC, "C");
    SetResStringModule(u"brenmoor"_s);
    Session::Set(Session::WithLanguage(0));
    GuiMessageBox boxes;

    // The disk service formats without root; a root session on a machine
    // without it formats directly.
    std::unique_ptr<VolumeFormatter> formatter;
    if (!UDisksFormatter::Available() && ::geteuid() == 0)
        formatter = std::make_unique<MkfsFormatter>();
    else
        formatter = std::make_unique<UDisksFormatter>();

    CBrenmoorDlg dialog(&BlockDevices::List, *formatter);
    dialog.show();
    return QApplication::exec();
}
