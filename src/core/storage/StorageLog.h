#pragma once

#include <QLoggingCategory>

// Connection losses, reconnects, migrations and failed batches of every database
// connection ("corvane.storage"; QT_LOGGING_RULES="corvane.storage.debug=true"
// shows the debug lines too).
Q_DECLARE_LOGGING_CATEGORY(lcStorage)
