#pragma once

#include "core/acquisition/DeviceType.h"
#include "core/acquisition/OneData.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"

#include <QMetaType>
#include <QString>

#include <cmath>
#include <QList>

Q_DECLARE_METATYPE(ParseStatus)

// English texts while a test class runs; the language before it afterwards.
class EnglishTexts
{
public:
    EnglishTexts() : m_session(Session::WithLanguage(1)) {}

private:
    Session::Scope m_session;
};

// Empty when the sample's values start with `expected` (to 1e-9, relative) and,
// with restNoValue, every later channel holds the no-value mark; otherwise a
// description of the first difference.
inline QString ValueMismatch(const COneData& sample, const QList<double>& expected, bool restNoValue = true)
{
    int ch = 0;
    for (double want : expected) {
        const double got = sample.value[ch];
        if (std::fabs(got - want) > 1e-9 * std::max(1.0, std::fabs(want)))
            return QStringLiteral("channel %1: got %2, expected %3").arg(ch + 1).arg(got, 0, 'g', 17).arg(want, 0, 'g', 17);
        ++ch;
    }
    for (; restNoValue && ch < 16; ++ch) {
        if (sample.value[ch] != 32767.0)
            return QStringLiteral("channel %1: got %2, expected no value").arg(ch + 1).arg(sample.value[ch], 0, 'g', 17);
    }
    return QString();
}

#define CHECK_VALUES(sample, ...)                                                  \
    do {                                                                           \
        const QString mismatch_ = ValueMismatch((sample), __VA_ARGS__);            \
        QVERIFY2(mismatch_.isEmpty(), qPrintable(mismatch_));                      \
    } while (false)
