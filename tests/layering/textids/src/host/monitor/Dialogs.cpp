/*
 * Fills a dialog's title, labels and buttons with texts looked up by bare control numbers. Each
 * line reaches the lookup a different way: directly, through a local lambda, through a helper, or
 * through another module's widget factory.
 */
#include "core/monitor/MonitorIds.h"
#include "host/analysis/AnalysisWidgets.h"
#include "host/monitor/DlgPopAlarmNew.h"
#include "ui/UiTexts.h"

// A dialog's texts by bare numbers, one way a line.
void Dialogs(QDialog& dialog, const CDlgPopAlarmNew& popup)
{
    dialog.setWindowTitle(Text(0));
    // The lambda fixes the dialog id, so text(2000) looks up control 2000 of kDlgXmlOut.
    const auto text = [](int control) { return UiTexts::DialogText(MonitorIds::kDlgXmlOut, control); };
    new QLabel(text(2000));
    new QLabel(UiTexts::DialogText(MonitorIds::kDlgXmlOut, 1060));
    new QLabel(UiTexts::DialogText(333, UiTexts::kCaption));
    new QLabel(UiTexts::DialogText(u"corvane"_s, MonitorIds::kDlgXmlOut, 2, 1));
    AnalysisWidgets::MakeButton(MonitorIds::kDlgXmlOut, 1066);
    MakeLabel(1000, &dialog);
    QCOMPARE(popup.ControlText(1224), QString());
}
