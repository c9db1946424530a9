/*
 * Sets up the tool's texts and message boxes first, then runs the port dialog modally; only an
 * accepted dialog opens the main window on the chosen port and baud.
 */
#include "tools/pellow/FrmMain.h"
#include "tools/pellow/SerialConfig.h"
#include "core/common/Session.h"

#include "core/common/ResStrings.h"
#include "ui/GuiMessageBox.h"

#include <QApplication>

#include <clocale>
#include <memory>

using namespace Qt::StringLiterals;

// Pellow: configures a GPRS data unit on a serial port.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(u"pellow"_s);
    std::setlocale(LC_NUMERIC, "C");
    SetResStringModule(u"pellow"_s);
    Session::Set(Session::WithLanguage(0));
    GuiMessageBox boxes;

    SerialConfig config;
    if (config.exec() != QDialog::Accepted)
        return 0;
    FrmMain window(config.PortName(), config.Baud());
    window.show();
    return QApplication::exec();
}
