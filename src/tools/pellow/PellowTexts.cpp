/*
 * Loads the tool's numbered strings from its module in kLanguage.
 */
#include "tools/pellow/PellowTexts.h"

#include "core/common/ResStrings.h"

namespace PellowTexts {

QString Text(unsigned id)
{
    return LoadModuleString(QStringLiteral("pellow"), id, kLanguage);
}

} // namespace PellowTexts
