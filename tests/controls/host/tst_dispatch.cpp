/*
 * Tests DispatchInvoker, which calls a QObject's members by dispatch id. It converts each QVariant
 * argument to the type that a TypeInterface declares, reads and writes properties, and maps member
 * names to ids. FakeControl records each call it receives as one line of text in `calls`.
 * FakeInterface gives those members dispatch ids and type names. Each test builds a fresh
 * FakeControl, calls Invoke or GetIDOfName with that interface, and checks both the returned
 * HRESULT and what the control recorded.
 */
#include "TestRegistry.h"

#include "core/controls/DispatchInvoker.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A dispatch object with one member of every argument type the controls use.
class FakeControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(quint8 Trans MEMBER trans)
    Q_PROPERTY(QString Caption MEMBER caption)

public:
    // The recorded text is what the SetColor rows in invoke_data expect, so changing its format
    // changes every one of them.
    Q_INVOKABLE void SetColor(quint8 a, quint8 r) { calls << u"SetColor(%1,%2)"_s.arg(a).arg(r); }
    Q_INVOKABLE void SetValue(double value, const QString& text)
    {
        // The third field tells a null QString from an empty one, so a row can check that an
        // absent QVariant arrives as a null string.
        calls << u"SetValue(%1,'%2',%3)"_s.arg(value).arg(text).arg(text.isNull() ? u"null"_s : u"set"_s);
    }
    Q_INVOKABLE bool Plot(const QList<double>& data, quint32 size)
    {
        calls << u"Plot(%1 values,%2)"_s.arg(data.size()).arg(size);
        // True only for a size of 2, so results() can get a true and a false from the same member.
        return size == 2;
    }
    Q_INVOKABLE void SetWidth(qint32 width) { calls << u"SetWidth(%1)"_s.arg(width); }

    // Starts at 96 so that properties() can read a known value before any put; being a quint8, it
    // cannot hold 300.
    quint8 trans = 96;
    QString caption;
    // Each invocation that reaches a member appends one entry, and a rejected conversion appends
    // nothing; invoke() compares the whole list.
    QStringList calls;
};

// The type names of the parameters (BYTE, BSTR, DOUBLE*, ULONG, LONG) decide how each argument is
// converted and range-checked. The member names tie each id to a FakeControl member. "Missing" is
// declared here but FakeControl has no such member, which is why its row expects E_FAIL rather
// than DISP_E_MEMBERNOTFOUND.
TypeInterface FakeInterface()
{
    TypeInterface itf;
    itf.name = u"_DFake"_s;
    itf.members = {
        {1, u"SetColor"_s, TypeMember::Method, u"void"_s, {{u"a"_s, u"BYTE"_s}, {u"r"_s, u"BYTE"_s}}, {}},
        {2, u"SetValue"_s, TypeMember::Method, u"void"_s, {{u"fData"_s, u"DOUBLE"_s}, {u"strText"_s, u"BSTR"_s}}, {}},
        {3, u"Plot"_s, TypeMember::Method, u"VARIANT_BOOL"_s, {{u"pfData"_s, u"DOUBLE*"_s}, {u"iSize"_s, u"ULONG"_s}}, {}},
        {4, u"SetWidth"_s, TypeMember::Method, u"void"_s, {{u"w"_s, u"LONG"_s}}, {}},
        {5, u"Trans"_s, TypeMember::Property, u"BYTE"_s, {}, {}},
        {-518, u"Caption"_s, TypeMember::Property, u"BSTR"_s, {}, {}},
        {6, u"Missing"_s, TypeMember::Method, u"void"_s, {}, {}},
    };
    return itf;
}

} // namespace

// Calls by member id through the meta-object, with the arguments converted to
// the declared types.
class TestDispatch : public QObject
{
    Q_OBJECT

private slots:
    void invoke_data();
    void invoke();
    void results();
    void properties();
    void names();
};

// Columns are the dispatch id, the arguments, the expected HRESULT and the one call expected in
// `calls`; an empty call means the member must not run at all.
void TestDispatch::invoke_data()
{
    QTest::addColumn<int>("dispid");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<HRESULT>("expected");
    QTest::addColumn<QString>("call");

    QTest::newRow("bytes") << 1 << QVariantList{255, 0} << ComResult::S_OK << u"SetColor(255,0)"_s;
    // Leading blanks in numeric text are accepted, and true converts to 1.
    QTest::newRow("byte from text") << 1 << QVariantList{u" 12"_s, true} << ComResult::S_OK << u"SetColor(12,1)"_s;
    // 2.5 becomes 2 and 3.5 becomes 4: halves go to the even neighbour.
    QTest::newRow("byte rounds half to even") << 1 << QVariantList{2.5, 3.5} << ComResult::S_OK << u"SetColor(2,4)"_s;
    // A BYTE takes 0 to 255 only; values out of that range, and NaN, are refused before the member
    // runs.
    QTest::newRow("byte 256 overflows") << 1 << QVariantList{256, 0} << ComResult::DISP_E_OVERFLOW << QString();
    QTest::newRow("byte -1 overflows") << 1 << QVariantList{0, -1} << ComResult::DISP_E_OVERFLOW << QString();
    QTest::newRow("byte NaN overflows") << 1 << QVariantList{qQNaN(), 0} << ComResult::DISP_E_OVERFLOW << QString();
    QTest::newRow("byte from word") << 1 << QVariantList{u"red"_s, 0} << ComResult::DISP_E_TYPEMISMATCH << QString();
    // The argument count must equal the declared parameter count exactly, in either direction.
    QTest::newRow("too few") << 1 << QVariantList{1} << ComResult::DISP_E_BADPARAMCOUNT << QString();
    QTest::newRow("too many") << 1 << QVariantList{1, 2, 3} << ComResult::DISP_E_BADPARAMCOUNT << QString();
    QTest::newRow("double and text") << 2 << QVariantList{3, u"x"_s} << ComResult::S_OK << u"SetValue(3,'x',set)"_s;
    QTest::newRow("null text is empty") << 2 << QVariantList{1.5, QVariant()} << ComResult::S_OK << u"SetValue(1.5,'',null)"_s;
    // Conversion runs both ways: the text "2.25" becomes a double, and the number 7 becomes the
    // text "7".
    QTest::newRow("number as text") << 2 << QVariantList{u"2.25"_s, 7} << ComResult::S_OK << u"SetValue(2.25,'7',set)"_s;
    QTest::newRow("double from word") << 2 << QVariantList{u"abc"_s, u""_s} << ComResult::DISP_E_TYPEMISMATCH << QString();
    QTest::newRow("list of doubles") << 3 << QVariantList{QVariant::fromValue(QList<double>{1, 2, 3}), 3u}
                                     << ComResult::S_OK << u"Plot(3 values,3)"_s;
    // A DOUBLE* parameter accepts a QVariantList whose items each convert to double, or a single
    // double read as a list of one.
    QTest::newRow("variant list") << 3 << QVariantList{QVariantList{1, u"2"_s}, 2} << ComResult::S_OK << u"Plot(2 values,2)"_s;
    QTest::newRow("one double") << 3 << QVariantList{4.0, 1} << ComResult::S_OK << u"Plot(1 values,1)"_s;
    QTest::newRow("list with a word") << 3 << QVariantList{QVariantList{1, u"x"_s}, 2} << ComResult::DISP_E_TYPEMISMATCH << QString();
    // A ULONG is unsigned, so -1 overflows.
    QTest::newRow("negative size") << 3 << QVariantList{QVariantList{1}, -1} << ComResult::DISP_E_OVERFLOW << QString();
    // -2147483648 is the smallest LONG and passes, while 2147483648 is one past the largest and
    // overflows.
    QTest::newRow("long") << 4 << QVariantList{-2147483648.0} << ComResult::S_OK << u"SetWidth(-2147483648)"_s;
    QTest::newRow("long overflows") << 4 << QVariantList{2147483648.0} << ComResult::DISP_E_OVERFLOW << QString();
    // An id that the interface does not declare gives DISP_E_MEMBERNOTFOUND.
    QTest::newRow("unknown id") << 99 << QVariantList{} << ComResult::DISP_E_MEMBERNOTFOUND << QString();
    QTest::newRow("declared but absent") << 6 << QVariantList{} << ComResult::E_FAIL << QString();
}

// A new control for each row keeps `calls` down to this row's call.
void TestDispatch::invoke()
{
    QFETCH(int, dispid);
    QFETCH(QVariantList, args);
    QFETCH(HRESULT, expected);
    QFETCH(QString, call);
    FakeControl control;
    QCOMPARE(DispatchInvoker::Invoke(&control, FakeInterface(), dispid, DISPATCH_METHOD, args), expected);
    QCOMPARE(control.calls, call.isEmpty() ? QStringList() : QStringList{call});
}

// With a result pointer, Plot's bool comes back as a QVariant. The second call passes two values
// with a size of 1 and still succeeds, so the size is not checked against the list's length.
void TestDispatch::results()
{
    FakeControl control;
    QVariant result;
    QCOMPARE(DispatchInvoker::Invoke(&control, FakeInterface(), 3, DISPATCH_METHOD, {QVariantList{1, 2}, 2}, &result),
             ComResult::S_OK);
    QCOMPARE(result, QVariant(true));
    QCOMPARE(DispatchInvoker::Invoke(&control, FakeInterface(), 3, DISPATCH_METHOD, {QVariantList{1, 2}, 1}, &result),
             ComResult::S_OK);
    QCOMPARE(result, QVariant(false));
}

// Trans is read (96), put to 200, then put to 300, which overflows and leaves 200 in place.
// Caption shows that non-ASCII text passes through a BSTR property unchanged.
void TestDispatch::properties()
{
    FakeControl control;
    const TypeInterface itf = FakeInterface();
    QVariant value;
    QCOMPARE(DispatchInvoker::Invoke(&control, itf, 5, DISPATCH_PROPERTYGET, {}, &value), ComResult::S_OK);
    QCOMPARE(value.toInt(), 96);
    QCOMPARE(DispatchInvoker::Invoke(&control, itf, 5, DISPATCH_PROPERTYPUT, {200}), ComResult::S_OK);
    QCOMPARE(control.trans, quint8(200));
    QCOMPARE(DispatchInvoker::Invoke(&control, itf, 5, DISPATCH_PROPERTYPUT, {300}), ComResult::DISP_E_OVERFLOW);
    QCOMPARE(control.trans, quint8(200));
    QCOMPARE(DispatchInvoker::Invoke(&control, itf, -518, DISPATCH_PROPERTYPUT, {u"玫瑰图"_s}), ComResult::S_OK);
    QCOMPARE(control.caption, u"玫瑰图"_s);
    // A property is no method, and a method no property.
    QCOMPARE(DispatchInvoker::Invoke(&control, itf, 5, DISPATCH_METHOD, {}), ComResult::DISP_E_MEMBERNOTFOUND);
    // The member kind must match the dispatch flag, so a method read as a property is not found.
    QCOMPARE(DispatchInvoker::Invoke(&control, itf, 1, DISPATCH_PROPERTYGET, {}), ComResult::DISP_E_MEMBERNOTFOUND);
}

// Name lookup ignores case ("setvalue" gives 2, "caption" gives -518), and an undeclared name
// gives DISP_E_UNKNOWNNAME.
void TestDispatch::names()
{
    int dispid = 0;
    QCOMPARE(DispatchInvoker::GetIDOfName(FakeInterface(), u"setvalue"_s, &dispid), ComResult::S_OK);
    QCOMPARE(dispid, 2);
    QCOMPARE(DispatchInvoker::GetIDOfName(FakeInterface(), u"caption"_s, &dispid), ComResult::S_OK);
    QCOMPARE(dispid, -518);
    QCOMPARE(DispatchInvoker::GetIDOfName(FakeInterface(), u"SetTitle"_s, &dispid), ComResult::DISP_E_UNKNOWNNAME);
}

CORVANE_TEST(TestDispatch)
#include "tst_dispatch.moc"
