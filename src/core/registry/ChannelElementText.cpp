#include "core/registry/ChannelElementText.h"

#include "core/registry/EleProInfo.h"
#include "core/registry/StationLookup.h"
#include "core/registry/UserDefEle.h"

#include "core/common/Session.h"

using namespace Qt::StringLiterals;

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

QString ElementHeading(const QString& name, const QString& unit, const QString& chineseGap)
{
    if (unit.isEmpty())
        return name;
    // In English the two would read as one word ("Rainfallmm"), and a bare
    // space leaves the unit looking like part of the name.
    if (!Session::Current().English())
        return name + chineseGap + unit;
    return name + u" ("_s + unit + u')';
}
