#include "reports/talvik/TalvikApp.h"

#include "reports/talvik/TalvikView.h"

using namespace Qt::StringLiterals;

CTalvikApp::CTalvikApp() : ReportApp(u"talvik"_s) {}

reports::ReportScrollView* CTalvikApp::CreateView()
{
    return new CTalvikView;
}
