#pragma once

#include <QList>
#include <QStringList>

class QTreeWidget;

// A list in report view: columns with headings and widths, grid lines,
// whole-row selection, one row at a time, the selection kept visible without
// focus.
void MakeReportList(QTreeWidget* list, const QStringList& headings, const QList<int>& widths);
