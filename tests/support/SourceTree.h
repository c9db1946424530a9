#pragma once

#include <QString>

// The project's source tree, for tests that read its files (the res/
// tables, the sources).
QString SourceRoot();
