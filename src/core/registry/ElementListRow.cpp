/*
 * Fills the four text columns of an element list row from an element, shown under the caller's
 * name.
 */
#include "core/registry/ElementListRow.h"

#include "core/common/NumberText.h"
#include "core/registry/EleProInfo.h"

void SetElementTexts(ElementListRow& row, const CEleProInfo& element, const QString& name)
{
    row.name = name;
    // E.g. min 0, max 60 and unit m/s give "0m/s-60m/s".
    row.range = FormatG(element.min) + element.unit + u'-' + FormatG(element.max) + element.unit;
    row.accuracy = element.prec + element.unit;
    row.compensation = FormatG(element.offset);
}
