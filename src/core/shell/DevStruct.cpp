#include "DevStruct.h"

#include "common/ResStrings.h"

CDevStruct::CDevStruct()
{
    for (int i = kDeviceType; i < kPairs; ++i)
        items[size_t(i)].Label = LoadResString(unsigned(136 + i - kDeviceType));
}
