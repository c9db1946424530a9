#pragma once

#include <QList>
#include <QString>

// User-interface language of the run: 0 Chinese, any other value English.
// Chosen once at start-up from config.ini [Language] Type.
extern int g_nLanguage;

// Text of a numbered string in the current language. An id with no English text
// shows its Chinese text; an unknown id gives an empty text.
QString LoadResString(unsigned int id);

// The same, for an explicit language (0 Chinese, else English).
QString LoadResString(unsigned int id, int language);

// Ids that stand in more than one string table file (should be none).
QList<unsigned int> DuplicateResStringIds();
