#pragma once

#include <QList>
#include <QString>

// What may be declared extern: a constant, a C interface and an explicit instantiation.
extern const QString kNoValue;
extern "C" {
int plugin_entry(void);
}
extern template class QList<int>;
