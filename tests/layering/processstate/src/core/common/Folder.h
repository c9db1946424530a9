#pragma once

#include <QString>

// The program folder as a variable that every part reads behind the caller's back.
extern QString g_programFolder;
