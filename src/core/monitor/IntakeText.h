#pragma once

#include "core/acquisition/OneData.h"

#include <QString>

// The texts a real-time record is stored and shown with.
namespace IntakeText {

// "yyyy-MM-dd HH:mm:ss" of the record's fields, as they stand.
QString RecordTimeText(const COneData& record);
// The value as it is stored: "32767" for no value, else with `decimals`
// digits after the point (locale-free).
QString StoredValueText(double value, int decimals);
// The number that text stands for.
double StoredValue(double value, int decimals);

} // namespace IntakeText
