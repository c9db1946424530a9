#include "tools/hovrand/Hovrand.h"

#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "ui/GuiMessageBox.h"

#include <QApplication>

#include <clocale>

using namespace Qt::StringLiterals;

// Hovrand: a TCP server or UDP endpoint for trying network links by hand.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(u"hovrand"_s);
    std::setlocale(LC_NUMERIC, "C");
    SetResStringModule(u"hovrand"_s);
    Session::Set(Session::WithLanguage(0));
    GuiMessageBox boxes;

    Hovrand form;
    form.show();
    form.FormLoad();
    return QApplication::exec();
}
