/*
 * Carries dispatch calls onto Qt's meta-object system. Invoke looks up a member by dispid in the
 * TypeInterface; properties are read or written through QMetaProperty by name, and methods are
 * matched by name and parameter count and called through QMetaMethod::invoke. ConvertArgument
 * turns each loosely typed QVariant into the exact Qt type named by the type library's type string
 * (BYTE, LONG, ULONG, DOUBLE, VARIANT_BOOL, BSTR and their list forms), and that type must equal
 * the method's parameter type. Every failure is reported as a dispatch HRESULT.
 */
#include "core/controls/DispatchInvoker.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QObject>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A number from a value: numbers, booleans and texts that hold a number.
bool ToNumber(const QVariant& value, double* out)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::UChar:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        *out = value.toDouble();
        return true;
    case QMetaType::QString: {
        bool ok = false;
        *out = value.toString().trimmed().toDouble(&ok);
        return ok;
    }
    default:
        return false;
    }
}

// An integer of [low, high] from a value; fractions round half to even as the
// home platform's conversions do.
HRESULT ToInteger(const QVariant& value, double low, double high, double* out)
{
    double number = 0;
    if (!ToNumber(value, &number))
        return ComResult::DISP_E_TYPEMISMATCH;
    // NaN is rejected before the range test because every comparison with NaN is false and it
    // would pass.
    if (std::isnan(number))
        return ComResult::DISP_E_OVERFLOW;
    // nearbyint uses the current rounding mode, by default to nearest with ties to even: 2.5 gives
    // 2 and 3.5 gives 4. For BYTE, 255.4 gives 255, while 255.6 gives 256 and overflows;
    // infinities overflow too.
    number = std::nearbyint(number);
    if (number < low || number > high)
        return ComResult::DISP_E_OVERFLOW;
    *out = number;
    return ComResult::S_OK;
}

// A list of numbers (DOUBLE*): a list, or one number as a list of one.
HRESULT ToNumberList(const QVariant& value, QVariant* out)
{
    double number = 0;
    QList<double> list;
    // A QList<double> is taken as it is, and a scalar becomes a list of one: 3 gives [3.0].
    if (value.metaType() == QMetaType::fromType<QList<double>>()) {
        list = value.value<QList<double>>();
    } else if (value.metaType().id() == QMetaType::QVariantList) {
        for (const QVariant& item : value.toList()) {
            // A single item that is not a number rejects the whole list.
            if (!ToNumber(item, &number))
                return ComResult::DISP_E_TYPEMISMATCH;
            list.append(number);
        }
    } else if (ToNumber(value, &number)) {
        list.append(number);
    } else {
        return ComResult::DISP_E_TYPEMISMATCH;
    }
    *out = QVariant::fromValue(list);
    return ComResult::S_OK;
}

// A list of texts (BSTR*): texts, or numbers taken as their text.
HRESULT ToTextList(const QVariant& value, QVariant* out)
{
    double number = 0;
    QStringList list;
    // A single QString becomes a one-element list.
    if (value.metaType().id() == QMetaType::QStringList || value.metaType().id() == QMetaType::QString) {
        list = value.toStringList();
    } else if (value.metaType().id() == QMetaType::QVariantList) {
        for (const QVariant& item : value.toList()) {
            // Number and boolean items keep their text form, so 2.5 becomes "2.5".
            if (item.metaType().id() != QMetaType::QString && !ToNumber(item, &number))
                return ComResult::DISP_E_TYPEMISMATCH;
            list.append(item.toString());
        }
    } else {
        return ComResult::DISP_E_TYPEMISMATCH;
    }
    *out = QVariant::fromValue(list);
    return ComResult::S_OK;
}

// A property read or written through its dispatch member.
HRESULT InvokeProperty(QObject* object, const TypeMember& member, int kind, const QVariantList& args,
                       QVariant* result)
{
    const QMetaObject* meta = object->metaObject();
    // The type library's member name must equal the Qt property name.
    const int index = meta->indexOfProperty(member.name.toLatin1().constData());
    if (index < 0)
        return ComResult::E_FAIL;
    QMetaProperty property = meta->property(index);
    // Put is tested before get, so a kind with both bits set writes.
    if (kind & DISPATCH_PROPERTYPUT) {
        if (args.size() != 1)
            return ComResult::DISP_E_BADPARAMCOUNT;
        QVariant value;
        const HRESULT hr = DispatchInvoker::ConvertArgument(args.first(), member.type, &value);
        if (hr != ComResult::S_OK)
            return hr;
        return property.write(object, value) ? ComResult::S_OK : ComResult::E_FAIL;
    }
    if (kind & DISPATCH_PROPERTYGET) {
        if (!args.isEmpty())
            return ComResult::DISP_E_BADPARAMCOUNT;
        // With a null result the property is not read at all.
        if (result)
            *result = property.read(object);
        return ComResult::S_OK;
    }
    // Reached when a property is called with only the method bit.
    return ComResult::DISP_E_MEMBERNOTFOUND;
}

// The object's method of the member's name and number of parameters.
QMetaMethod MethodOf(const QObject* object, const TypeMember& member)
{
    const QMetaObject* meta = object->metaObject();
    const QByteArray name = member.name.toLatin1();
    // The first match wins, counting inherited methods, so two overloads with the same parameter
    // count resolve to the earlier one in the meta-object.
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod candidate = meta->method(i);
        if (candidate.name() == name && candidate.parameterCount() == member.params.size())
            return candidate;
    }
    return {};
}

} // namespace

namespace DispatchInvoker {

HRESULT ConvertArgument(const QVariant& value, const QString& type, QVariant* out)
{
    double number = 0;
    HRESULT hr = ComResult::S_OK;
    // Type names are compared exactly and case-sensitively; *out is left untouched on any failure.
    if (type == u"BYTE") {
        if ((hr = ToInteger(value, 0, 255, &number)) == ComResult::S_OK)
            *out = QVariant::fromValue(static_cast<quint8>(number));
    } else if (type == u"LONG") {
        if ((hr = ToInteger(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), &number)) == ComResult::S_OK)
            *out = QVariant::fromValue(static_cast<qint32>(number));
    } else if (type == u"ULONG") {
        // The range is 0 to 4294967295, so -1 overflows instead of wrapping.
        if ((hr = ToInteger(value, 0, std::numeric_limits<quint32>::max(), &number)) == ComResult::S_OK)
            *out = QVariant::fromValue(static_cast<quint32>(number));
    } else if (type == u"DOUBLE") {
        // DOUBLE has no range check, and a NaN text passes.
        if (!ToNumber(value, &number))
            return ComResult::DISP_E_TYPEMISMATCH;
        *out = QVariant::fromValue(number);
    } else if (type == u"VARIANT_BOOL") {
        // Any nonzero number is true; the text "0" gives false, and "yes" is a type mismatch.
        if (!ToNumber(value, &number))
            return ComResult::DISP_E_TYPEMISMATCH;
        *out = QVariant::fromValue(number != 0);
    } else if (type == u"BSTR") {
        // A missing or null value becomes an empty string instead of a mismatch.
        if (!value.isValid() || value.isNull()) {
            *out = QVariant::fromValue(QString());
        } else if (value.metaType().id() == QMetaType::QString || ToNumber(value, &number)) {
            *out = QVariant::fromValue(value.toString());
        } else {
            return ComResult::DISP_E_TYPEMISMATCH;
        }
    } else if (type == u"DOUBLE*") {
        return ToNumberList(value, out);
    } else if (type == u"BSTR*") {
        return ToTextList(value, out);
    } else {
        // Any other type name, such as "SHORT", is a mismatch.
        return ComResult::DISP_E_TYPEMISMATCH;
    }
    // Only the integer branches can set hr to a failure here.
    return hr;
}

HRESULT GetIDOfName(const TypeInterface& itf, const QString& name, int* dispid)
{
    const TypeMember* member = itf.FindByName(name);
    if (!member)
        return ComResult::DISP_E_UNKNOWNNAME;
    *dispid = member->dispid;
    return ComResult::S_OK;
}

HRESULT Invoke(QObject* object, const TypeInterface& itf, int dispid, int kind,
               const QVariantList& args, QVariant* result)
{
    if (!object)
        return ComResult::E_POINTER;
    const TypeMember* member = itf.FindById(dispid);
    if (!member)
        return ComResult::DISP_E_MEMBERNOTFOUND;
    // Properties are handled before the method-bit check, which only applies to methods.
    if (member->kind == TypeMember::Property)
        return InvokeProperty(object, *member, kind, args, result);

    if (!(kind & DISPATCH_METHOD))
        return ComResult::DISP_E_MEMBERNOTFOUND;
    // The count must equal the type library's, and at most 10 are allowed, the number of argument
    // slots QMetaMethod::invoke takes.
    if (args.size() != member->params.size())
        return ComResult::DISP_E_BADPARAMCOUNT;
    constexpr int kMaxArgs = 10;
    if (args.size() > kMaxArgs)
        return ComResult::DISP_E_BADPARAMCOUNT;

    const QMetaMethod method = MethodOf(object, *member);
    if (!method.isValid())
        return ComResult::E_FAIL;

    // The converted values must outlive the call because each QGenericArgument only points into
    // its QVariant.
    QVariant converted[kMaxArgs];
    QGenericArgument generic[kMaxArgs];
    for (qsizetype i = 0; i < args.size(); ++i) {
        const int n = static_cast<int>(i);
        const HRESULT hr = ConvertArgument(args[i], member->params[i].type, &converted[n]);
        if (hr != ComResult::S_OK)
            return hr;
        // The match is exact: LONG gives qint32, which matches an int parameter, but a LONG
        // argument to a double parameter is rejected with E_FAIL.
        if (method.parameterMetaType(n) != converted[n].metaType())
            return ComResult::E_FAIL;
        // Slots past the argument count stay default-constructed, which invoke treats as absent.
        generic[n] = QGenericArgument(converted[n].metaType().name(), converted[n].constData());
    }

    QVariant returned;
    QGenericReturnArgument ret;
    // A return slot only for non-void methods; invoke writes into the buffer of a QVariant of the
    // return type.
    if (method.returnMetaType().isValid() && method.returnMetaType().id() != QMetaType::Void) {
        returned = QVariant(method.returnMetaType());
        ret = QGenericReturnArgument(method.returnMetaType().name(), returned.data());
    }
    // DirectConnection calls the method synchronously on the calling thread.
    const bool ok = method.invoke(object, Qt::DirectConnection, ret, generic[0], generic[1], generic[2],
                                  generic[3], generic[4], generic[5], generic[6], generic[7], generic[8],
                                  generic[9]);
    if (!ok)
        return ComResult::E_FAIL;
    // For a void method the result is an invalid QVariant.
    if (result)
        *result = returned;
    return ComResult::S_OK;
}

} // namespace DispatchInvoker
