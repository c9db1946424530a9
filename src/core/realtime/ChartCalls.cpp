/*
 * Sends the real-time page's chart settings and points as dispatch calls: Put sets a property by
 * member id, and Method invokes one. Each public call chains them and turns the HRESULTs into one
 * bool.
 */
#include "core/realtime/ChartCalls.h"

namespace ChartCalls {

namespace {

bool Put(DispatchTarget& chart, int dispid, const QVariant& value)
{
    return ComResult::Succeeded(chart.Call(dispid, DISPATCH_PROPERTYPUT, {value}));
}

bool Method(DispatchTarget& chart, int dispid, const QVariantList& args = {})
{
    return ComResult::Succeeded(chart.Call(dispid, DISPATCH_METHOD, args));
}

} // namespace

bool InitialUpdate(DispatchTarget& chart)
{
    bool ok = Method(chart, kReset);
    // The call comes before `&& ok`, so every setting is still sent after one fails, and the
    // failure is kept.
    ok = Put(chart, kDecimals, 1) && ok;
    ok = Put(chart, kLabelLines, 2) && ok;
    for (const int flag : {kShowPoints, kAutoScale, kShowSecond})
        ok = Put(chart, flag, false) && ok;
    return Put(chart, kMaxPoints, kCurvePoints) && ok;
}

bool SetupChannel(DispatchTarget& chart, const QString& name, const QString& unit, int decimals,
                  double lower, double upper)
{
    bool ok = Put(chart, kTitle, name);
    ok = Put(chart, kUnit, unit) && ok;
    ok = Put(chart, kDecimals, decimals) && ok;
    // Bounds are set last, through SetBounds, after title, unit and decimals.
    return SetBounds(chart, lower, upper) && ok;
}

bool SetBounds(DispatchTarget& chart, double lower, double upper)
{
    const bool ok = Put(chart, kLowerBound, lower);
    return Put(chart, kUpperBound, upper) && ok;
}

bool LoadCurve(DispatchTarget& chart, const std::vector<double>& values, const QStringList& labels)
{
    const QList<double> list(values.begin(), values.end());
    // The count is the shorter of values and labels: e.g. 200 values and 198 labels pass 198,
    // although both whole lists are sent.
    const auto count = static_cast<quint32>(qMin<qsizetype>(list.size(), labels.size()));
    return Method(chart, kLoadPoints,
                  {QVariant::fromValue(list), QVariant::fromValue(list), QVariant::fromValue(labels), count});
}

bool AddPoint(DispatchTarget& chart, double value, const QString& label)
{
    // The second curve gets 0.0 for each added point.
    return Method(chart, kAddPoint, {value, 0.0, label});
}

bool Clear(DispatchTarget& chart)
{
    return Method(chart, kClearPoints);
}

} // namespace ChartCalls
