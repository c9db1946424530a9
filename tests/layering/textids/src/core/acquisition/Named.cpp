#include "core/acquisition/AcquisitionIds.h"
#include "core/common/ResStrings.h"

// Named ids, an index into a table of ids and the table's warm-up read pass.
QString Named(const unsigned* ids, int language)
{
    LoadModuleString(u"corvane"_s, 0, 0);
    return LoadResString(AcquisitionIds::kStrConfigWritten, 1) + LoadResString(ids[2], language)
        + LoadResString(AcquisitionIds::kStrClientConnecting) + DialogText(365, 1010);
}
