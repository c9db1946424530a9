#pragma once

#include <QLoggingCategory>

// Reads of the stored samples that failed for the analysis dialogs
// ("corvane.analysis"); the dialogs show the operator the short form.
Q_DECLARE_LOGGING_CATEGORY(lcAnalysis)
