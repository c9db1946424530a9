/*
 * Loads the tool's strings and dialog control texts from the "brenmoor" module, always in
 * kLanguage rather than the host's language.
 */
#include "tools/brenmoor/BrenmoorTexts.h"

#include "core/common/ResStrings.h"
#include "ui/UiTexts.h"

namespace BrenmoorTexts {

QString Text(unsigned id)
{
    return LoadModuleString(QStringLiteral("brenmoor"), id, kLanguage);
}

QString Dialog(int dialog, int control)
{
    return UiTexts::DialogText(QStringLiteral("brenmoor"), dialog, control, kLanguage);
}

} // namespace BrenmoorTexts
