/*
 * Defines the analysis logging category, with info messages and more severe ones enabled by
 * default.
 */
#include "core/analysis/AnalysisLog.h"

Q_LOGGING_CATEGORY(lcAnalysis, "corvane.analysis", QtInfoMsg)
