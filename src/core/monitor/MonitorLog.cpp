/*
 * Defines the three monitor logging categories, each enabled from info level upward by default.
 */
#include "core/monitor/MonitorLog.h"

Q_LOGGING_CATEGORY(lcIntake, "corvane.intake", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAlarm, "corvane.alarm", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSms, "corvane.sms", QtInfoMsg)
