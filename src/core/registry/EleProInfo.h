#pragma once

#include <QString>

// One base element of the catalogue (a section of the element file).
struct CEleProInfo
{
    int code = 100;
    QString name;
    QString unit;
    double min = 0.0;
    double max = 100.0;
    QString prec;
    int dots = 0;
    double ratio = 1.0;
    double offset = 0.0;
    int wndtype = 1;
    int colorType = 3;
};
