#pragma once

#include "core/realtime/DispatchTarget.h"

#include <QString>
#include <QStringList>

#include <vector>

// The calls that the real-time page makes on its curve chart, by member id,
// in the order the page needs them. Each returns whether every call succeeded.
namespace ChartCalls {

enum Dispid : int {
    kTitle = 2,
    kUnit = 3,
    kAutoScale = 4,
    kShowPoints = 5,
    kShowSecond = 6,
    kMaxPoints = 8,
    kDecimals = 9,
    kLowerBound = 10,
    kUpperBound = 11,
    kLoadPoints = 14,
    kAddPoint = 15,
    kLabelLines = 16,
    kReset = 17,
    kClearPoints = 18,
};

constexpr int kCurvePoints = 200;

// Reset, one decimal, two-line labels, no auto scale, no markers, no second
// curve, 200 points.
bool InitialUpdate(DispatchTarget& chart);
// Title, unit, decimals and bounds of a newly chosen channel.
bool SetupChannel(DispatchTarget& chart, const QString& name, const QString& unit, int decimals,
                  double lower, double upper);
bool SetBounds(DispatchTarget& chart, double lower, double upper);
// The whole curve: values (the same list as both curves) with their labels.
bool LoadCurve(DispatchTarget& chart, const std::vector<double>& values, const QStringList& labels);
bool AddPoint(DispatchTarget& chart, double value, const QString& label);
bool Clear(DispatchTarget& chart);

} // namespace ChartCalls
