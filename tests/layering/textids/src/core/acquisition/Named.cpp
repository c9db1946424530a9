#include "core/acquisition/AcquisitionIds.h"
#include "core/common/ResStrings.h"
#include "ui/UiTexts.h"

// Named ids, an index into a table of ids and the table's warm-up read pass;
// so do a language given as a number and a list item's column.
QString Named(const unsigned* ids, int language, const QTreeWidgetItem* item)
{
    LoadModuleString(u"corvane"_s, 0, 0);
    return LoadResString(AcquisitionIds::kStrConfigWritten, 1) + LoadResString(ids[2], language)
        + LoadResString(AcquisitionIds::kStrClientConnecting)
        + UiTexts::DialogText(AcquisitionIds::kDlgImportHistory, UiTexts::kCaption, 1)
        + UiTexts::DialogText(u"corvane"_s, AcquisitionIds::kDlgImportHistory, UiTexts::kOk, 0)
        + item->text(0);
}
