#include "core/registry/ChannelElementText.h"

#include "core/registry/EleProInfo.h"
#include "core/registry/StationLookup.h"
#include "core/registry/UserDefEle.h"

bool FindChannelElement(const StationLookup& lookup, int code, int FacIndex, QString& name, QString& unit)
{
    if (code >= 101 && code <= 499) {
        CEleProInfo e;
        if (!lookup.FindBaseElement(code, e))
            return false;
        name = e.name;
        unit = e.unit;
        return true;
    }
    CUserDefEle e;
    if (code < 501 || !lookup.FindUserElement(code, FacIndex, e))
        return false;
    name = e.UserDefName;
    unit = e.unit;
    return true;
}
