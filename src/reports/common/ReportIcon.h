#pragma once

#include <QIcon>
#include <QImage>

namespace reports {

// The report programs' icon: a printed sheet with a ruled table.
QImage ReportIconImage(int size);
QIcon ReportIcon();

} // namespace reports
