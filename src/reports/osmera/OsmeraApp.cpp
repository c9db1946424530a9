#include "reports/osmera/OsmeraApp.h"

#include "reports/osmera/OsmeraView.h"

using namespace Qt::StringLiterals;

COsmeraApp::COsmeraApp() : ReportApp(u"osmera"_s) {}

reports::ReportScrollView* COsmeraApp::CreateView()
{
    return new COsmeraView;
}
