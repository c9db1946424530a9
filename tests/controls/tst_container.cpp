/*
 * Hosts the four control modules through a registry file, the way a container would. initTestCase
 * registers each module into a temporary registry by calling the module's own entry point. Later
 * tests read the registry keys, compare each module's type library against its expected member
 * signatures, create controls by class id or ProgID through ControlFactory, and check the drawing
 * objects after driving them by dispatch id. They also cover property pages, modal dialogs, unload
 * counting, the corvane_regsvr tool and registration at first start. The tests share m_registry.
 * Qt Test runs private slots in declaration order, and unregisterRemovesKeys, declared last,
 * removes every registration. Identities() gives the identifiers expected for each module.
 */
#include "AsRoot.h"
#include "ControlsFixture.h"
#include "FullDisk.h"
#include "TempAppDir.h"
#include "TestRegistry.h"

#include "controls/dunmarl/DunmarlCtrl.h"
#include "controls/ferrow/FerrowCtrl.h"
#include "controls/keswyn/KeswynCtrl.h"
#include "controls/vantrel/VantrelCtrl.h"
#include "core/controls/ControlFactory.h"
#include "core/controls/ControlRegistrar.h"
#include "core/controls/ControlRegistration.h"
#include "core/controls/RegistryFile.h"

#include "core/common/IniFile.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QTabWidget>
#include <QPluginLoader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <sys/inotify.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Counts the files moved into a folder under a name: how a rewritten file
// takes its place.
class Replacements
{
public:
    // Non-blocking, so the read loop in Take ends once the queue is empty instead of waiting.
    // IN_MOVED_TO counts only renames into the folder, not writes to a file that is already there.
    explicit Replacements(const QString& folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO);
    }
    ~Replacements() { ::close(m_fd); }

    // Those of `name` since the last call.
    int Take(const QString& name)
    {
        // Aligned to inotify_event so that each event header read from the buffer is aligned.
        alignas(inotify_event) char buffer[4096];
        int count = 0;
        // Reads until read returns 0 or less, which on a non-blocking descriptor means nothing is
        // queued, so all events pending since the last call are counted.
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // An event with len 0 carries no name and is never counted.
                count += event->len > 0 && QFile::decodeName(event->name) == name ? 1 : 0;
                // Events have variable length: a fixed header followed by `len` bytes of name,
                // which already include any padding.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    // Owned by this object and closed by its destructor.
    int m_fd;
};

// Expected identifiers of one module. Class ids are written braced and in upper case because they
// are compared with GuidText output and registry values verbatim.
struct Identity {
    QString name;
    QString clsid;
    QString progId;
    QString pageClsid;
    QString pageProgId;
    QString libid;
    QString dispatch;
    QString events;
};

// Built once. The order matters: tests pick entries by index or position, with [0] and front() for
// Vantrel, [1] for Dunmarl, and [3] and back() for Ferrow.
const QList<Identity>& Identities()
{
    static const QList<Identity> ids = {
        {u"Vantrel"_s, u"{C8820A96-916A-4672-BFF2-A42F8D00FB8C}"_s, u"VANTREL.VantrelCtrl.1"_s,
         u"{AFA1CA43-94AC-4F38-87E3-3B9EEDD73B5A}"_s, u"VANTREL.VantrelPropPage.1"_s,
         u"{3614CC4D-E0B4-492F-A795-CF44C49D4E45}"_s, u"{46B796B0-F1EE-4EEF-9D58-F9B703E7718D}"_s,
         u"{E149A423-D70F-4849-A332-709C8380ABFD}"_s},
        {u"Dunmarl"_s, u"{279B6EB0-52AF-4021-8242-7F923BCC6DB2}"_s, u"DUNMARL.DunmarlCtrl.1"_s,
         u"{3AA3AEB1-5910-46DB-B5E3-71CC9AF4AE7C}"_s, u"DUNMARL.DunmarlPropPage.1"_s,
         u"{B2871A63-1964-4349-ABD5-5EFA2FF4EBC5}"_s, u"{3F55B154-6FD2-44DD-80CD-5791D35AE12A}"_s,
         u"{CC211DD9-5F3A-4FF3-AD21-EEAD1AB6829D}"_s},
        {u"Keswyn"_s, u"{B0FECE1B-3593-4B6F-B4B8-7BDF53F16637}"_s, u"KESWYN.KeswynCtrl.1"_s,
         u"{35116703-1A0A-4189-A5A6-489647EA800C}"_s, u"KESWYN.KeswynPropPage.1"_s,
         u"{1510804B-797D-4176-8162-8A7A2600393A}"_s, u"{6B061E3A-5C37-4F05-8DD5-F1073DF93C9A}"_s,
         u"{F4F2E595-335C-49CD-93E4-BE8BC71E5C3C}"_s},
        {u"Ferrow"_s, u"{7ED8DF1A-ABDC-4963-93CD-9F2692ACFBD1}"_s, u"FERROW.FerrowCtrl.1"_s,
         u"{F75DDAB8-E73E-48C3-AB22-5187AA45B64E}"_s, u"FERROW.FerrowPropPage.1"_s,
         u"{637FACC9-66A9-490E-8BAE-95B40D277FC8}"_s, u"{EFE79201-1F12-4F92-9CD8-2CEB28AED2F5}"_s,
         u"{F1530B3A-8FF5-4025-BC00-F494D1D2A9B0}"_s},
    };
    return ids;
}

// "dispid name(param:type,...)->result" of every member of a dispatch interface.
QStringList Signatures(const TypeInterface& itf)
{
    QStringList out;
    for (const TypeMember& m : itf.members) {
        QStringList params;
        for (const TypeParam& p : m.params)
            params << p.name + u':' + p.type;
        // For example, a property with id -518 named Caption of type BSTR yields "-518 property
        // Caption()->BSTR" followed by its quoted help string; methods have no "property " prefix,
        // and a member without parameters gives "()".
        out << QString::number(m.dispid) + u' ' + (m.kind == TypeMember::Property ? u"property "_s : QString())
                   + m.name + u'(' + params.join(u',') + u")->"_s + m.type + u" \""_s + m.helpString + u'"';
    }
    return out;
}

// The module object was built from the same sources as this test, so its
// object has this test's layout and its drawing object can be read directly.
template <typename Ctrl>
Ctrl& As(ControlInstance& instance)
{
    // The cast is not checked, so the caller must name the class that the instance was actually
    // created as.
    return *static_cast<Ctrl*>(instance.Object());
}

} // namespace

// The controls hosted the way any container hosts them: registered by their
// own entry points, created by class id or ProgID through the class registry,
// driven only by dispatch ids.
class TestContainer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void registrationKeys();
    void metadataMatchesTables_data();
    void metadataMatchesTables();
    void createByClsidAndProgId();
    void pageByItsClassId();
    void dunmarlDispatch();
    void keswynDispatch();
    void ferrowDispatch();
    void vantrelDispatch();
    void aboutBoxIsModal();
    void propertiesVerb();
    void canUnloadNow();
    void registrationTool();
    void registrationToolSaysWhyOnAFullDisk();
    void firstStartRegistersAll();
    void unregisterRemovesKeys();

private:
    std::unique_ptr<ControlInstance> Create(const QString& id);
    // Holds the shared registry file for the whole run.
    QTemporaryDir m_dir;
    QString m_registry;
};

// The last argument false registers and true unregisters, as unregisterRemovesKeys shows.
void TestContainer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_registry = m_dir.filePath(u"classes.reg"_s);
    for (const Identity& id : Identities())
        QCOMPARE(ControlRegistrar::RunEntryPoint(ControlModulePath(id.name), m_registry, false), ComResult::S_OK);
}

std::unique_ptr<ControlInstance> TestContainer::Create(const QString& id)
{
    // Preset to E_FAIL, so a failure is still reported even when the factory does not set hr.
    HRESULT hr = ComResult::E_FAIL;
    // A new factory on m_registry for each call. The instance is returned even when hr reports
    // failure, so callers check it themselves.
    auto instance = ControlFactory(m_registry).Create(id, &hr);
    if (hr != ComResult::S_OK)
        qWarning("Create(%s) failed: 0x%08x", qPrintable(id), static_cast<unsigned>(hr));
    return instance;
}

// Value with one argument reads a key's default value. Key paths are separated by backslashes and
// start at the root of the class registry.
void TestContainer::registrationKeys()
{
    RegistryFile reg(m_registry);
    QVERIFY(reg.Load());
    for (const Identity& id : Identities()) {
        const QString path = ControlModulePath(id.name);
        const QString key = u"CLSID\\"_s + id.clsid;
        const QString type = id.name + u" Control"_s;
        QCOMPARE(reg.Value(id.progId), type);
        QCOMPARE(reg.Value(id.progId + u"\\CLSID"_s), id.clsid);
        QCOMPARE(reg.Value(key), type);
        QCOMPARE(reg.Value(key + u"\\ProgID"_s), id.progId);
        QCOMPARE(reg.Value(key + u"\\InprocServer32"_s), path);
        QCOMPARE(reg.Value(key + u"\\InprocServer32"_s, u"ThreadingModel"_s), u"Apartment"_s);
        // The toolbox bitmap entry is the module path followed by ", 1".
        QCOMPARE(reg.Value(key + u"\\ToolboxBitmap32"_s), path + u", 1"_s);
        QCOMPARE(reg.Value(key + u"\\MiscStatus"_s), u"0"_s);
        QCOMPARE(reg.Value(key + u"\\MiscStatus\\1"_s), u"131473"_s);
        QVERIFY(reg.KeyExists(key + u"\\Control"_s));
        QVERIFY(!reg.KeyExists(key + u"\\Insertable"_s));
        QCOMPARE(reg.Value(key + u"\\TypeLib"_s), id.libid);
        QCOMPARE(reg.Value(key + u"\\Version"_s), u"1.0"_s);

        const QString page = u"CLSID\\"_s + id.pageClsid;
        // The page class is registered under its class id only: its server has no ThreadingModel,
        // and its ProgID from the metadata gets no key.
        QCOMPARE(reg.Value(page), id.name + u" Property Page"_s);
        QCOMPARE(reg.Value(page + u"\\InprocServer32"_s), path);
        QVERIFY(!reg.HasValue(page + u"\\InprocServer32"_s, u"ThreadingModel"_s));
        QVERIFY(!reg.KeyExists(id.pageProgId));

        // The default value of the version key is the library's help string, which
        // metadataMatchesTables checks against the module's metadata.
        QCOMPARE(reg.Value(u"TypeLib\\"_s + id.libid + u"\\1.0"_s), id.name + u" ActiveX 控件模块"_s);
        QCOMPARE(reg.Value(u"Interface\\"_s + id.dispatch), u"_D"_s + id.name);
        QCOMPARE(reg.Value(u"Interface\\"_s + id.events), u"_D"_s + id.name + u"Events"_s);
    }
}

// Signatures keeps the metadata's member order, so each expected list follows the declaration
// order. AboutBox comes last in every module. Keswyn and Ferrow share their first six members,
// meterHead, and differ after that.
void TestContainer::metadataMatchesTables_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QStringList>("members");
    const QString about = u"-552 AboutBox()->void \"方法AboutBox\""_s;
    QTest::newRow("Dunmarl") << u"Dunmarl"_s << QStringList{
        u"1 SetTitleFontColor(r:BYTE,g:BYTE,b:BYTE)->void \"方法SetTitleFontColor\""_s,
        u"2 SetPannelBkgColor(a:BYTE,r:BYTE,g:BYTE,b:BYTE)->void \"方法SetPannelBkgColor\""_s,
        u"3 SetTextColor(r:BYTE,g:BYTE,b:BYTE)->void \"方法SetTextColor\""_s,
        u"4 SetTextBkgColor(a:BYTE,r:BYTE,g:BYTE,b:BYTE)->void \"方法SetTextBkgColor\""_s,
        u"5 SetTile(strSpeed:BSTR,strDir:BSTR)->void \"方法SetTile\""_s,
        u"6 SetUnit(strSpeed:BSTR,strDir:BSTR)->void \"方法SetUnit\""_s,
        u"7 SetPrecision(SpeedVal:BYTE,DirVal:BYTE)->void \"方法SetPrecision\""_s,
        u"8 SetSpeedValue(fData:DOUBLE,strData:BSTR)->void \"方法SetSpeedValue\""_s,
        u"9 SetDirValue(fData:DOUBLE,strData:BSTR)->void \"方法SetDirValue\""_s, about};
    const QStringList meterHead = {
        u"1 SetTitleFontColor(r:BYTE,g:BYTE,b:BYTE)->void \"方法SetTitleFontColor\""_s,
        u"2 SetTitleBkgColor(a:BYTE,r:BYTE,g:BYTE,b:BYTE)->void \"方法SetTitleBkgColor\""_s,
        u"3 SetTextColor(r:BYTE,g:BYTE,b:BYTE)->void \"方法SetTextColor\""_s,
        u"4 SetTile(strTitle:BSTR)->void \"方法SetTile\""_s,
        u"5 SetUnit(strUnit:BSTR)->void \"方法SetUnit\""_s,
        u"6 SetPrecision(newVal:BYTE)->void \"方法SetPrecision\""_s};
    QTest::newRow("Keswyn") << u"Keswyn"_s << (meterHead + QStringList{
        u"7 SetRange(fMinVal:DOUBLE,fMaxVal:DOUBLE)->void \"方法SetRange\""_s,
        u"8 SetValue(fData:DOUBLE,strText:BSTR)->void \"方法SetValue\""_s,
        u"9 SetColorType(colorType:BYTE)->void \"方法SetColorType\""_s, about});
    QTest::newRow("Ferrow") << u"Ferrow"_s << (meterHead + QStringList{
        u"7 SetValue(fData:DOUBLE,strText:BSTR)->void \"方法SetValue\""_s, about});
    QTest::newRow("Vantrel") << u"Vantrel"_s << QStringList{
        u"1 property FillColor()->LONG \"属性 FillColor\""_s,
        u"2 property BigTitle()->BSTR \"属性 BigTitle\""_s,
        u"3 property SmallTitle()->BSTR \"属性 SmallTitle\""_s,
        u"4 property Unit()->BSTR \"属性 Unit\""_s,
        u"5 property Precision()->BYTE \"属性 Precision\""_s,
        u"6 property MinVal()->DOUBLE \"属性 MinVal\""_s,
        u"7 property MaxVal()->DOUBLE \"属性 MaxVal\""_s,
        u"8 property Trans()->BYTE \"属性 Trans\""_s,
        u"-518 property Caption()->BSTR \"属性 Caption\""_s,
        u"9 InitializeWave()->void \"方法InitializeWave\""_s,
        u"10 PlotChart(pfData:DOUBLE*,iSize:ULONG)->VARIANT_BOOL \"方法PlotChart\""_s,
        u"11 SetBottomValue(fValue:DOUBLE,strText:BSTR)->void \"方法SetBottomValue\""_s,
        u"12 ClearAllData()->void \"方法ClearAllData\""_s, about};
}

void TestContainer::metadataMatchesTables()
{
    QFETCH(QString, module);
    QFETCH(QStringList, members);
    // The library is read from the plugin's metadata, which QPluginLoader returns without loading
    // the module.
    const TypeLibrary lib = TypeLibrary::FromPluginMetaData(QPluginLoader(ControlModulePath(module)).metaData());
    // Dereferenced without a check: every data row must name a module that Identities() contains.
    const Identity id = *std::find_if(Identities().begin(), Identities().end(),
                                      [&](const Identity& i) { return i.name == module; });
    QVERIFY(lib.IsComplete());
    QCOMPARE(lib.name, module + u"Lib"_s);
    QCOMPARE(ControlRegistration::GuidText(lib.uuid), id.libid);
    QCOMPARE(lib.version, u"1.0"_s);
    QCOMPARE(lib.lcid, 1033);
    QCOMPARE(lib.helpString, module + u" ActiveX 控件模块"_s);
    QCOMPARE(lib.coclassName, module);
    QCOMPARE(lib.coclassHelpString, module + u" Control"_s);
    QCOMPARE(ControlRegistration::GuidText(lib.clsid), id.clsid);
    QCOMPARE(lib.progId, id.progId);
    QCOMPARE(ControlRegistration::GuidText(lib.pageClsid), id.pageClsid);
    QCOMPARE(lib.pageProgId, id.pageProgId);
    QCOMPARE(lib.DispatchInterface()->name, u"_D"_s + module);
    QCOMPARE(ControlRegistration::GuidText(lib.DispatchInterface()->uuid), id.dispatch);
    QCOMPARE(lib.DispatchInterface()->helpString, module + u" Control 的调度接口"_s);
    QCOMPARE(lib.EventInterface()->name, u"_D"_s + module + u"Events"_s);
    QCOMPARE(ControlRegistration::GuidText(lib.EventInterface()->uuid), id.events);
    QCOMPARE(lib.EventInterface()->helpString, module + u" Control 的事件接口"_s);
    QVERIFY(lib.EventInterface()->members.isEmpty());
    QCOMPARE(Signatures(*lib.DispatchInterface()), members);
    // Only Keswyn declares an enum. Its values are the ones SetColorType takes; keswynDispatch
    // passes 6.
    if (module == u"Keswyn") {
        QCOMPARE(lib.enums.size(), 1);
        QCOMPARE(lib.enums[0].name, u"colorType"_s);
        QStringList values;
        for (const TypeEnumValue& v : lib.enums[0].values)
            values << v.name + u'=' + QString::number(v.value);
        QCOMPARE(values, (QStringList{u"BLUE_TYPE=0"_s, u"BROWN_TYPE=1"_s, u"GRAY_TYPE=2"_s, u"GREEN_TYPE=3"_s,
                                      u"PURPLE_TYPE=4"_s, u"RED_TYPE=5"_s, u"RAIN_TYPE=6"_s}));
    }
}

void TestContainer::createByClsidAndProgId()
{
    for (const Identity& id : Identities()) {
        // The lower-case class id checks that lookup by class id ignores case.
        for (const QString& key : {id.clsid, id.progId, id.clsid.toLower()}) {
            auto instance = Create(key);
            QVERIFY2(instance, qPrintable(key));
            QCOMPARE(ControlRegistration::GuidText(instance->TypeLib().clsid), id.clsid);
            QCOMPARE(instance->Dispatch().name, u"_D"_s + id.name);
            // An unknown dispatch id and an unknown name give different errors.
            QCOMPARE(instance->Invoke(4242), ComResult::DISP_E_MEMBERNOTFOUND);
            QCOMPARE(instance->Invoke(u"NoSuchMember"_s), ComResult::DISP_E_UNKNOWNNAME);
            const QImage image = RenderControl(*instance->Control(), QSize(200, 200));
            // The rendering must differ from white at the corner or at the centre, so an unpainted
            // control does not pass.
            QVERIFY(image.pixel(0, 0) != qRgb(255, 255, 255) || image.pixel(100, 100) != qRgb(255, 255, 255));
        }
    }
    HRESULT hr = ComResult::S_OK;
    QVERIFY(!ControlFactory(m_registry).Create(u"{00000000-1111-2222-3333-444444444444}"_s, &hr));
    QCOMPARE(hr, ComResult::REGDB_E_CLASSNOTREG);
    QVERIFY(!ControlFactory(m_registry).Create(u"NOSUCH.Ctrl.1"_s, &hr));
    QCOMPARE(hr, ComResult::REGDB_E_CLASSNOTREG);
    // The page class is registered, but it is no control.
    QVERIFY(!ControlFactory(m_registry).Create(Identities()[0].pageClsid, &hr));
    QCOMPARE(hr, ComResult::E_NOINTERFACE);
}

void TestContainer::pageByItsClassId()
{
    // One factory is used for every page and for the unregistered class below.
    const ControlFactory factory(m_registry);
    for (const Identity& id : Identities()) {
        auto control = Create(id.clsid);
        QVERIFY(control);
        for (const QString& key : {id.pageClsid, id.pageClsid.toLower()}) {
            void* object = nullptr;
            // The caller receives a raw pointer and owns it; the unique_ptr deletes the page at
            // the end of each pass.
            QCOMPARE(factory.CreateObject(key, IID_IPropertyPage, &object), ComResult::S_OK);
            std::unique_ptr<IPropertyPage> page(static_cast<IPropertyPage*>(object));
            QVERIFY2(page, qPrintable(key));
            std::unique_ptr<QWidget> widget(page->CreatePage(nullptr));
            QVERIFY(widget);
            // The page is bound to a live control before Apply, which must then succeed.
            page->SetObject(control->Object());
            QVERIFY(page->Apply());
        }
    }
    // A class the module does not describe stays refused, even where the
    // registry names the module for it.
    RegistryFile reg(m_registry);
    QVERIFY(reg.Load());
    const QString stranger = u"{0F0F0F0F-1111-2222-3333-444444444444}"_s;
    // Writes a key that names the Vantrel module as the server of a class which that module does
    // not describe.
    reg.SetValue(u"CLSID\\"_s + stranger + u"\\InprocServer32"_s, QString(), ControlModulePath(u"Vantrel"_s));
    QVERIFY(reg.Save());
    void* object = nullptr;
    QCOMPARE(factory.CreateObject(stranger, IID_IPropertyPage, &object), ComResult::CLASS_E_CLASSNOTAVAILABLE);
    // On refusal the out pointer stays null.
    QVERIFY(!object);
    // Removed again so that later tests see the registry as initTestCase left it.
    reg.DeleteTree(u"CLSID\\"_s + stranger);
    QVERIFY(reg.Save());
}

void TestContainer::dunmarlDispatch()
{
    auto instance = Create(u"DUNMARL.DunmarlCtrl.1"_s);
    QVERIFY(instance);
    // Counts repaint requests: each successful member call must emit exactly one.
    QSignalSpy repaint(instance->Object(), SIGNAL(invalidated(bool)));
    const CRoundMeterStc& m = As<CDunmarlCtrl>(*instance).Meter();
    QCOMPARE(instance->Invoke(1, {255, 0, 16}), ComResult::S_OK);
    // r=255, g=0, b=16 packs as 0x1000FF, with the first argument in the lowest byte.
    QCOMPARE(m.m_titleFontColor, 0x1000FFu);
    QCOMPARE(instance->Invoke(2, {128, 1, 2, 3}), ComResult::S_OK);
    // With an alpha first, a=128, r=1, g=2, b=3 gives 0x80030201: the alpha goes into the top byte
    // and the colour is packed as above.
    QCOMPARE(m.m_pannelBkgColor, 0x80030201u);
    QCOMPARE(instance->Invoke(3, {u"10"_s, 20, 30.4}), ComResult::S_OK);
    // Text and fractions convert too: "10", 20 and 30.4 become 10, 20 and 30, giving 0x1E140A.
    QCOMPARE(m.m_textColor, 0x1E140Au);
    QCOMPARE(instance->Invoke(4, {255, 200, 200, 200}), ComResult::S_OK);
    QCOMPARE(m.m_textBkgColor, 0xFFC8C8C8u);
    // Members can also be called by name, which resolves to the same id.
    QCOMPARE(instance->Invoke(u"SetTile"_s, {u"风速"_s, u"风向"_s}), ComResult::S_OK);
    QCOMPARE(m.JoinedTitle(), u"风速/风向"_s);
    // An absent QVariant reaches the member as a null string.
    QCOMPARE(instance->Invoke(6, {u"km/h"_s, QVariant()}), ComResult::S_OK);
    QCOMPARE(m.m_speedUnit, u"km/h"_s);
    QCOMPARE(m.m_dirUnit, QString());
    QCOMPARE(instance->Invoke(7, {2, 1}), ComResult::S_OK);
    QCOMPARE(m.m_speedPrecision, quint8(2));
    QCOMPARE(m.m_dirPrecision, quint8(1));
    QCOMPARE(instance->Invoke(8, {u"3.4"_s, QString()}), ComResult::S_OK);
    QCOMPARE(m.m_speedValue, 3.4);
    QVERIFY(m.m_speedText.isEmpty());
    QCOMPARE(instance->Invoke(9, {225, u""_s}), ComResult::S_OK);
    QCOMPARE(m.m_dirValue, 225.0);
    // Nine accepted calls mean nine repaints. The overflowing and short calls below are refused
    // before the member runs, so the count stays at 9.
    QCOMPARE(repaint.size(), 9);
    QCOMPARE(instance->Invoke(7, {256, 1}), ComResult::DISP_E_OVERFLOW);
    QCOMPARE(instance->Invoke(8, {1.0}), ComResult::DISP_E_BADPARAMCOUNT);
    QCOMPARE(repaint.size(), 9);
}

void TestContainer::keswynDispatch()
{
    auto instance = Create(u"{B0FECE1B-3593-4B6F-B4B8-7BDF53F16637}"_s);
    QVERIFY(instance);
    QSignalSpy repaint(instance->Object(), SIGNAL(invalidated(bool)));
    const CScaleMeterStc& m = As<CKeswynCtrl>(*instance).Meter();
    QCOMPARE(instance->Invoke(1, {1, 2, 3}), ComResult::S_OK);
    QCOMPARE(m.m_titleFontColor, 0x030201u);
    QCOMPARE(instance->Invoke(2, {0, 255, 255, 255}), ComResult::S_OK);
    QCOMPARE(m.m_titleBkgColor, 0x00FFFFFFu);
    QCOMPARE(instance->Invoke(3, {255, 0, 0}), ComResult::S_OK);
    QCOMPARE(m.m_textColor, 0x0000FFu);
    QCOMPARE(instance->Invoke(4, {u"气温"_s}), ComResult::S_OK);
    QCOMPARE(m.m_title, u"气温"_s);
    QCOMPARE(instance->Invoke(5, {u"℃"_s}), ComResult::S_OK);
    QCOMPARE(m.m_unit, u"℃"_s);
    QCOMPARE(instance->Invoke(6, {2}), ComResult::S_OK);
    QCOMPARE(m.m_precision, quint8(2));
    // The range is stored as given, even when the minimum is above the maximum.
    QCOMPARE(instance->Invoke(7, {50, -50}), ComResult::S_OK);
    QCOMPARE(m.m_min, 50.0);
    QCOMPARE(m.m_max, -50.0);
    QCOMPARE(instance->Invoke(8, {21.5, u"--"_s}), ComResult::S_OK);
    QCOMPARE(m.m_value, 21.5);
    QCOMPARE(m.m_text, u"--"_s);
    QCOMPARE(instance->Invoke(9, {6}), ComResult::S_OK);
    QCOMPARE(m.m_colorType, quint8(6));
    QCOMPARE(repaint.size(), 9);
}

void TestContainer::ferrowDispatch()
{
    auto instance = Create(u"FERROW.FerrowCtrl.1"_s);
    QVERIFY(instance);
    QSignalSpy repaint(instance->Object(), SIGNAL(invalidated(bool)));
    const CEditMeterStc& m = As<CFerrowCtrl>(*instance).Meter();
    QCOMPARE(instance->Invoke(1, {0, 0, 255}), ComResult::S_OK);
    QCOMPARE(m.m_titleFontColor, 0xFF0000u);
    QCOMPARE(instance->Invoke(2, {255, 10, 20, 30}), ComResult::S_OK);
    QCOMPARE(m.m_titleBkgColor, 0xFF1E140Au);
    QCOMPARE(instance->Invoke(3, {0, 128, 0}), ComResult::S_OK);
    QCOMPARE(m.m_textColor, 0x008000u);
    QCOMPARE(instance->Invoke(4, {u"气压"_s}), ComResult::S_OK);
    QCOMPARE(instance->Invoke(5, {u"hPa"_s}), ComResult::S_OK);
    QCOMPARE(instance->Invoke(6, {1}), ComResult::S_OK);
    QCOMPARE(instance->Invoke(7, {1013.25, QVariant()}), ComResult::S_OK);
    // Precision 1 and the unit are applied when the value is formatted: 1013.25 shows as "1013.2
    // hPa".
    QCOMPARE(m.ValueText(), u"1013.2 hPa"_s);
    QCOMPARE(m.m_title, u"气压"_s);
    QCOMPARE(repaint.size(), 7);
    // Ferrow declares seven numbered members plus AboutBox, so id 8 does not exist.
    QCOMPARE(instance->Invoke(8, {1}), ComResult::DISP_E_MEMBERNOTFOUND);
}

void TestContainer::vantrelDispatch()
{
    auto instance = Create(u"VANTREL.VantrelCtrl.1"_s);
    QVERIFY(instance);
    CVantrelCtrl& ctrl = As<CVantrelCtrl>(*instance);
    QVariant value;
    QCOMPARE(instance->GetProperty(1, &value), ComResult::S_OK);
    // FillColor is declared LONG, so its default 0xB400FF00 comes back as a negative qint32.
    QCOMPARE(value.toInt(), static_cast<qint32>(0xB400FF00u));
    QCOMPARE(instance->GetProperty(-518, &value), ComResult::S_OK);
    QCOMPARE(value.toString(), u"玫瑰图"_s);
    QCOMPARE(instance->PutProperty(1, 0x0000FF), ComResult::S_OK);
    QCOMPARE(instance->PutProperty(2, u"风向频率玫瑰图"_s), ComResult::S_OK);
    QCOMPARE(instance->PutProperty(3, u"静风: "_s), ComResult::S_OK);
    QCOMPARE(instance->PutProperty(4, u"%"_s), ComResult::S_OK);
    QCOMPARE(instance->PutProperty(5, 2), ComResult::S_OK);
    QCOMPARE(instance->PutProperty(6, -1.5), ComResult::S_OK);
    QCOMPARE(instance->PutProperty(7, 30), ComResult::S_OK);
    QCOMPARE(instance->PutProperty(8, 200), ComResult::S_OK);
    // Trans is a BYTE, so 256 overflows and 200 stays.
    QCOMPARE(instance->PutProperty(8, 256), ComResult::DISP_E_OVERFLOW);
    QCOMPARE(instance->PutProperty(-518, u"Rose"_s), ComResult::S_OK);
    const CRoseChartStc& chart = ctrl.Chart();
    QCOMPARE(chart.m_fillColor, 0x0000FFu);
    QCOMPARE(chart.m_bigTitle, u"风向频率玫瑰图"_s);
    QCOMPARE(chart.m_smallTitle, u"静风: "_s);
    QCOMPARE(chart.m_unit, u"%"_s);
    QCOMPARE(chart.m_precision, quint8(2));
    QCOMPARE(chart.m_minVal, -1.5);
    QCOMPARE(chart.m_maxVal, 30.0);
    QCOMPARE(chart.m_trans, quint8(200));
    QCOMPARE(ctrl.Caption(), u"Rose"_s);

    // InitializeWave ends the demonstration mode and leaves the chart with no values.
    QCOMPARE(instance->Invoke(9), ComResult::S_OK);
    QVERIFY(!ctrl.InDemonstration());
    QVERIFY(chart.m_values.isEmpty());
    QVariant ok;
    // Four values with a size of 4 give 17 stored values. The first four are the inputs divided by
    // their largest value, 4, and the fifth is 0.
    QCOMPARE(instance->Invoke(10, {QVariantList{1, 2, 4, 2}, 4}, &ok), ComResult::S_OK);
    QCOMPARE(ok, QVariant(true));
    QCOMPARE(chart.m_values.size(), 17);
    QCOMPARE(chart.m_values.mid(0, 5), (QList<double>{0.25, 0.5, 1, 0.5, 0}));
    QCOMPARE(instance->Invoke(11, {10.4, u"无数据"_s}), ComResult::S_OK);
    QCOMPARE(chart.m_bottomValue, 10.4);
    QCOMPARE(chart.m_bottomText, u"无数据"_s);
    QCOMPARE(instance->Invoke(12), ComResult::S_OK);
    QVERIFY(chart.m_values.isEmpty());
    // iSize is a ULONG, so -1 is refused.
    QCOMPARE(instance->Invoke(10, {QVariantList{1, 2}, -1}), ComResult::DISP_E_OVERFLOW);
}

void TestContainer::aboutBoxIsModal()
{
    auto instance = Create(u"FERROW.FerrowCtrl.1"_s);
    QVERIFY(instance);
    QString caption;
    // The callback receives the box, keeps its title and presses Return to close it, which lets
    // Invoke return.
    OnNextModal(this, [&caption](QWidget* box) {
        caption = box->windowTitle();
        QTest::keyClick(box, Qt::Key_Return);
    });
    // The call returns only after the box has been handled.
    QCOMPARE(instance->Invoke(DISPID_ABOUTBOX), ComResult::S_OK);
    QVERIFY(caption.endsWith(u"Ferrow Control"_s));
}

void TestContainer::propertiesVerb()
{
    for (const QString& progId : {u"VANTREL.VantrelCtrl.1"_s, u"KESWYN.KeswynCtrl.1"_s}) {
        auto instance = Create(progId);
        QVERIFY(instance);
        QString tab;
        // The sheet is closed through its reject slot once the first tab's label is read.
        OnNextModal(this, [&tab](QWidget* sheet) {
            if (auto* tabs = sheet->findChild<QTabWidget*>())
                tab = tabs->tabText(0);
            QMetaObject::invokeMethod(sheet, "reject");
        });
        instance->Control()->DoPropertiesVerb(nullptr);
        // Either label is accepted for the first tab.
        QVERIFY2(tab == u"常规"_s || tab == u"General"_s, qPrintable(tab));
    }
}

void TestContainer::canUnloadNow()
{
    // Resolves the export from the same module that the factory loads, so it sees the factory's
    // instances.
    QLibrary module(ControlModulePath(u"Dunmarl"_s));
    auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(module.resolve("DllCanUnloadNow"));
    QVERIFY(canUnload);
    // S_OK only while no Dunmarl instance is alive; the instances from earlier tests are destroyed
    // when those tests end.
    QCOMPARE(canUnload(), ComResult::S_OK);
    {
        auto first = Create(u"DUNMARL.DunmarlCtrl.1"_s);
        auto second = Create(u"DUNMARL.DunmarlCtrl.1"_s);
        QVERIFY(first && second);
        // S_FALSE while any instance lives. Releasing one of two keeps it S_FALSE, and the other
        // still renders.
        QCOMPARE(canUnload(), ComResult::S_FALSE);
        first.reset();
        // The other instance still paints on its own.
        QVERIFY(!RenderControl(*second->Control(), QSize(200, 300)).isNull());
        QCOMPARE(canUnload(), ComResult::S_FALSE);
    }
    QCOMPARE(canUnload(), ComResult::S_OK);
}

void TestContainer::registrationTool()
{
    QTemporaryDir home;
    // The tool is looked up next to the test binary.
    const QString tool = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(u"corvane_regsvr"_s);
    auto run = [&](const QStringList& args, QString* output = nullptr) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // CORVANE_HOME points the tool at the temporary home, where it writes classes.reg.
        env.insert(u"CORVANE_HOME"_s, home.path());
        process.setProcessEnvironment(env);
        process.start(tool, args);
        process.waitForFinished(30000);
        if (output)
            *output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        return process.exitCode();
    };
    const QString registry = home.filePath(u"classes.reg"_s);
    QString output;
    QCOMPARE(run({ControlModulePath(u"Ferrow"_s)}, &output), 0);
    QVERIFY(output.contains(u"succeeded"_s));
    RegistryFile reg(registry);
    QVERIFY(reg.Load());
    QCOMPARE(reg.Value(u"FERROW.FerrowCtrl.1\\CLSID"_s), Identities()[3].clsid);
    QCOMPARE(run({u"-u"_s, u"-s"_s, ControlModulePath(u"Ferrow"_s)}, &output), 0);
    // -s silences the tool's report.
    QVERIFY(output.isEmpty());
    QVERIFY(reg.Load());
    QVERIFY(!reg.KeyExists(u"FERROW.FerrowCtrl.1"_s));
    // Not a module, and a module that is not registered.
    QCOMPARE(run({u"-s"_s, home.filePath(u"nothing.so"_s)}), 3);
    QCOMPARE(run({u"-u"_s, u"-s"_s, ControlModulePath(u"Ferrow"_s)}), 5);
}

// A registration that fails because the class registry cannot be written
// says why, as the system words it.
void TestContainer::registrationToolSaysWhyOnAFullDisk()
{
    // The whole test runs under CORVANE_AS_ROOT with 60000 passed to it.
    CORVANE_AS_ROOT(60000);
    // A program folder that is already filled, and its registry, on a full disk.
    TempAppDir filled;
    QVERIFY(filled.isValid());
    QMap<QString, QByteArray> files;
    // Copies every file of the filled program folder, hidden ones included, into a map from
    // relative path to contents.
    for (QDirIterator it(filled.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        files.insert(QDir(filled.path()).relativeFilePath(file.fileName()), file.readAll());
    }
    // Empty .kept files keep these folders present on the prepared disk.
    for (const QString& folder : {u"Data/Access"_s, u"Data/Log"_s, u"Web/data"_s, u"Tools/zfl"_s, u"Backup"_s})
        files.insert(folder + u"/.kept"_s, QByteArray());
    // A minimal registry with only a CLSID section.
    files.insert(u"classes.reg"_s, "; Corvane class registry\n\n[CLSID]\n");
    FullDisk disk;
    QString error;
    QVERIFY2(disk.Prepare(files, &error, 1 << 20), qPrintable(error));

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"CORVANE_HOME"_s, disk.Path());
    process.setProcessEnvironment(env);
    process.start(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(u"corvane_regsvr"_s),
                  {ControlModulePath(u"Ferrow"_s)});
    QVERIFY(process.waitForFinished(30000));
    const QString output = QString::fromUtf8(process.readAllStandardError());
    // The tool exits with 5 and names the cleaned registry path together with the system's text
    // for the error.
    QCOMPARE(process.exitCode(), 5);
    QVERIFY2(output.contains(u"The class registry "_s + QDir::cleanPath(disk.Path(u"classes.reg"_s))
                             + u" cannot be written: No space left on device"_s),
             qPrintable(output));
    // The refused write changed no existing file and left nothing behind.
    QCOMPARE(disk.ChangedFiles(), QStringList());
    QCOMPARE(disk.Leftovers(), QStringList());
}

void TestContainer::firstStartRegistersAll()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(u"regocx.ini"_s);
    const QString registry = dir.filePath(u"classes.reg"_s);
    const QStringList modules = ControlRegistrar::DisplayControlModules(QCoreApplication::applicationDirPath());
    // Starts watching before the first registration, so that registration's rename is counted.
    Replacements replaced(dir.path());
    QVERIFY(ControlRegistrar::RegisterControlsOnce(ini, registry, modules));
    // A completed registration stores "1" under reg in the OCX section.
    QCOMPARE(IniFile(ini).ReadString(u"OCX", u"reg"), u"1"_s);
    for (const Identity& id : Identities())
        QVERIFY(ControlFactory(registry).Create(id.progId));
    // Every module registered, in one write of the registry; and none when a
    // start registers them all again and nothing changes.
    QCOMPARE(replaced.Take(u"classes.reg"_s), 1);
    // Resetting the flag forces a full run; the registry's contents stay the same, so it is not
    // replaced.
    QVERIFY(IniFile(ini).WriteString(u"OCX", u"reg", u"0"_s));
    QVERIFY(ControlRegistrar::RegisterControlsOnce(ini, registry, modules));
    QCOMPARE(replaced.Take(u"classes.reg"_s), 0);
    // Only the two files remain, so no temporary file is left.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             QStringList({u"classes.reg"_s, u"regocx.ini"_s}));

    // A module that ships after the folder was registered is registered at the
    // next start, although regocx.ini already says done.
    const Identity& later = Identities().back();
    // Unregistering the last module (true) leaves it not creatable, while regocx.ini still says
    // done.
    QCOMPARE(ControlRegistrar::RunEntryPoint(ControlModulePath(later.name), registry, true), ComResult::S_OK);
    QVERIFY(!ControlFactory(registry).Create(later.progId));
    // The registry is consulted despite the flag, so the missing module is registered again and
    // the others stay creatable.
    QVERIFY(ControlRegistrar::RegisterControlsOnce(ini, registry, modules));
    QVERIFY(ControlFactory(registry).Create(later.progId));
    QVERIFY(ControlFactory(registry).Create(Identities().front().progId));
}

void TestContainer::unregisterRemovesKeys()
{
    // Unregisters every module from the shared registry, so no test may run after this one.
    for (const Identity& id : Identities())
        QCOMPARE(ControlRegistrar::RunEntryPoint(ControlModulePath(id.name), m_registry, true), ComResult::S_OK);
    RegistryFile reg(m_registry);
    QVERIFY(reg.Load());
    for (const Identity& id : Identities()) {
        QVERIFY(!reg.KeyExists(u"CLSID\\"_s + id.clsid));
        QVERIFY(!reg.KeyExists(u"CLSID\\"_s + id.pageClsid));
        QVERIFY(!reg.KeyExists(id.progId));
        QVERIFY(!reg.KeyExists(u"TypeLib\\"_s + id.libid));
    }
    HRESULT hr = ComResult::S_OK;
    // Once unregistered, the ProgID no longer leads to a class.
    QVERIFY(!ControlFactory(m_registry).Create(Identities()[1].progId, &hr));
    QCOMPARE(hr, ComResult::REGDB_E_CLASSNOTREG);
    // A second unregistration finds no type library.
    QCOMPARE(ControlRegistrar::RunEntryPoint(ControlModulePath(u"Ferrow"_s), m_registry, true),
             ComResult::SELFREG_E_TYPELIB);
}

CORVANE_TEST(TestContainer)
#include "tst_container.moc"
