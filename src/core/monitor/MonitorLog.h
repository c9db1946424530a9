#pragma once

#include <QLoggingCategory>

// The intake's spool and history batches ("corvane.intake"), the alarm episodes
// file ("corvane.alarm") and the alarm SMS module ("corvane.sms"). Warnings show
// by default; QT_LOGGING_RULES="corvane.sms.debug=true" shows the debug lines too.
Q_DECLARE_LOGGING_CATEGORY(lcIntake)
Q_DECLARE_LOGGING_CATEGORY(lcAlarm)
Q_DECLARE_LOGGING_CATEGORY(lcSms)
