/*
 * Defines the storage category, with debug lines off by default.
 */
#include "core/storage/StorageLog.h"

Q_LOGGING_CATEGORY(lcStorage, "corvane.storage", QtInfoMsg)
