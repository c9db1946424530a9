#pragma once

#include "core/storage/DbConnectionSettings.h"

#include <QStringList>

// The rows of dCurrent in time order as "idfac|time|e1|e2|e3", read through a
// connection of its own; one line saying why when they cannot be read.
QStringList CurrentRows(const DbConnectionSettings& settings);
