/*
 * Makes Talvik's application object under the name "talvik" and gives it a cover view of the
 * program folder.
 */
#include "reports/talvik/TalvikApp.h"

#include "reports/talvik/TalvikView.h"

using namespace Qt::StringLiterals;

CTalvikApp::CTalvikApp(const ProgramFolder& folder) : ReportApp(u"talvik"_s, folder) {}

reports::ReportScrollView* CTalvikApp::CreateView()
{
    return new CTalvikView(Folder());
}
