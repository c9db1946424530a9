/*
 * Loads the label of each of the seven status lines (pairs 2 to 8) in turn from consecutive
 * resource strings.
 */
#include "core/shell/DevStruct.h"

#include "core/shell/HostIds.h"

#include "core/common/ResStrings.h"

CDevStruct::CDevStruct()
{
    for (int i = kDeviceType; i < kPairs; ++i)
        items[size_t(i)].Label = LoadResString(HostIds::kStrFirstLineLabel + unsigned(i - kDeviceType));
}
