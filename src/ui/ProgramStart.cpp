#include "ui/ProgramStart.h"

#include <QApplication>
#include <QFont>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace ProgramStart {

void PreferXcb()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

void ApplyLanguage(int language)
{
    QLocale::setDefault(language == 0 ? QLocale(QLocale::Chinese, QLocale::China)
                                      : QLocale(QLocale::English, QLocale::UnitedStates));
    QFont font = QApplication::font();
    font.setFamilies({u"Noto Sans CJK SC"_s, u"Noto Sans"_s, u"DejaVu Sans"_s});
    font.setPixelSize(12);
    QApplication::setFont(font);
}

} // namespace ProgramStart
