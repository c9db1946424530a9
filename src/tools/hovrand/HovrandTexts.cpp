/*
 * Looks up one of the terminal's strings by id in its fixed language.
 */
#include "tools/hovrand/HovrandTexts.h"

#include "core/common/ResStrings.h"

namespace HovrandTexts {

QString Text(unsigned id)
{
    return LoadModuleString(QStringLiteral("hovrand"), id, kLanguage);
}

} // namespace HovrandTexts
