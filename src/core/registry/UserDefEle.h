#pragma once

#include "core/registry/EleProInfo.h"

// A station's own element derived from a base element. The base part is a copy
// of the parent, with code = the parent's code.
struct CUserDefEle : CEleProInfo
{
    // A station's own elements are numbered from here on, in the order made.
    static constexpr int kFirstCode = 501;

    int FacIndex = 0;
    int UserEle = 500;
    QString UserDefName;
    double AdjustValue = 0.0;
};
