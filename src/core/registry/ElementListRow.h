#pragma once

#include <QString>

// One row of a device type's channel element list, as the station's element
// page shows it.
struct ElementListRow
{
    QString label;        // "Channel 01" / "通道号01"
    QString name;         // column 1: element name
    QString range;        // column 2: "%g%s-%g%s"
    QString accuracy;     // column 3: "%s%s"
    QString compensation; // column 4: "%g" of the element's offset
    int code = 100;       // the row's item data
    bool dropDown = false;
};

struct CEleProInfo;

// Columns 1 … 4 of a row that shows the element under the name.
void SetElementTexts(ElementListRow& row, const CEleProInfo& element, const QString& name);
