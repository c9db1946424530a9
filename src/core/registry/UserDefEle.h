#pragma once

#include "core/registry/EleProInfo.h"

// A station's own element derived from a base element. The base part is a copy
// of the parent, with code = the parent's code.
struct CUserDefEle : CEleProInfo
{
    int FacIndex = 0;
    int UserEle = 500;
    QString UserDefName;
    double AdjustValue = 0.0;
};
