#pragma once

#include "host/controls/ControlSite.h"
#include "core/realtime/DispatchTarget.h"

#include <QHash>
#include <QLoggingCategory>
#include <QSet>

Q_DECLARE_LOGGING_CATEGORY(lcRealtimeControls)

// A display control in a window of the host, created by its class id through
// the class registry, with typed calls over its dispatch interface. A call
// that fails (no control, unknown member, unfit argument) is logged and
// reported by its result; it never throws. GUI-thread object.
class CControlWrapper : public ControlSite, public DispatchTarget
{
    Q_OBJECT

public:
    CControlWrapper(QString classId, QWidget* parent);

    // Creates the control; false (logged) when its class is not registered.
    bool Create(const ControlFactory& factory);
    const QString& ClassId() const { return m_classId; }

    HRESULT Call(int dispid, int kind, const QVariantList& args, QVariant* result = nullptr) override;
    bool Method(int dispid, const QVariantList& args = {}) { return ComResult::Succeeded(Call(dispid, DISPATCH_METHOD, args)); }
    bool Put(int dispid, const QVariant& value) { return ComResult::Succeeded(Call(dispid, DISPATCH_PROPERTYPUT, {value})); }
    // Calls that failed since the wrapper was made.
    int FailedCalls() const { return m_failed; }
    // The arguments of the last successful call of a member; empty when none.
    QVariantList LastCall(int dispid) const { return m_last.value(dispid); }
    // How often a member was called with success.
    int CallCount(int dispid) const { return m_counts.value(dispid); }

private:
    QString m_classId;
    int m_failed = 0;
    QHash<int, QVariantList> m_last;
    QHash<int, int> m_counts;
    QSet<int> m_logged;
};

// The digital read-out meter.
class CFerrow : public CControlWrapper
{
    Q_OBJECT
public:
    static const QString kClassId;
    explicit CFerrow(QWidget* parent = nullptr) : CControlWrapper(kClassId, parent) {}
    bool SetTile(const QString& text) { return Method(4, {text}); }
    bool SetUnit(const QString& text) { return Method(5, {text}); }
    bool SetPrecision(int n) { return Method(6, {n}); }
    bool SetValue(double value, const QString& text) { return Method(7, {value, text}); }
};

// The scale meter panel.
class CKeswyn : public CControlWrapper
{
    Q_OBJECT
public:
    static const QString kClassId;
    explicit CKeswyn(QWidget* parent = nullptr) : CControlWrapper(kClassId, parent) {}
    bool SetTile(const QString& text) { return Method(4, {text}); }
    bool SetUnit(const QString& text) { return Method(5, {text}); }
    bool SetPrecision(int n) { return Method(6, {n}); }
    bool SetRange(double min, double max) { return Method(7, {min, max}); }
    bool SetValue(double value, const QString& text) { return Method(8, {value, text}); }
    bool SetColorType(int n) { return Method(9, {n}); }
};

// The round wind meter: speed first, then direction, in every pair of arguments.
class CDunmarl : public CControlWrapper
{
    Q_OBJECT
public:
    static const QString kClassId;
    explicit CDunmarl(QWidget* parent = nullptr) : CControlWrapper(kClassId, parent) {}
    bool SetTile(const QString& speed, const QString& direction) { return Method(5, {speed, direction}); }
    bool SetUnit(const QString& speed, const QString& direction) { return Method(6, {speed, direction}); }
    bool SetPrecision(int speed, int direction) { return Method(7, {speed, direction}); }
    bool SetSpeedValue(double value, const QString& text) { return Method(8, {value, text}); }
    bool SetDirValue(double value, const QString& text) { return Method(9, {value, text}); }
};

// The wind rose chart; its users call its members by id.
class CVantrelctrl : public CControlWrapper
{
    Q_OBJECT
public:
    static const QString kClassId;
    explicit CVantrelctrl(QWidget* parent = nullptr) : CControlWrapper(kClassId, parent) {}
};

// The curve chart of the real-time page (its other calls: core/realtime/ChartCalls.h).
class CGrelmot : public CControlWrapper
{
    Q_OBJECT
public:
    static const QString kClassId;
    explicit CGrelmot(QWidget* parent = nullptr) : CControlWrapper(kClassId, parent) {}
    bool SetTitle(const QString& text) { return Put(2, text); }
    bool SetUnit(const QString& text) { return Put(3, text); }
    bool SetLowerBound(double value) { return Put(10, value); }
    bool SetUpperBound(double value) { return Put(11, value); }
};
