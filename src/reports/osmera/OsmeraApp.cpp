/*
 * Makes Osmera's application object under the name "osmera" and gives it a monthly-table view of
 * the program folder.
 */
#include "reports/osmera/OsmeraApp.h"

#include "reports/osmera/OsmeraView.h"

using namespace Qt::StringLiterals;

COsmeraApp::COsmeraApp(const ProgramFolder& folder) : ReportApp(u"osmera"_s, folder) {}

reports::ReportScrollView* COsmeraApp::CreateView()
{
    return new COsmeraView(Folder());
}
