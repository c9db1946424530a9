/*
 * Qt Test cases for the class registry file and for module registration. They cover reading keys
 * back without regard to case, deleting subtrees, re-reading after the file changes, what
 * RegisterModule writes and UnregisterModule removes, writing only on change, the failure paths,
 * and the registrar's once-only run. Each test works in its own QTemporaryDir, so no file carries
 * over between tests. Sample supplies the one module identity that the other tests copy and alter.
 */
#include "SyncCount.h"
#include "TestRegistry.h"

#include "core/common/FileStamp.h"
#include "core/common/IniFile.h"
#include "core/controls/ControlRegistrar.h"
#include "core/controls/ControlRegistration.h"
#include "core/controls/RegistryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The class registry file and what a module's registration writes into it.
class TestControlRegistry : public QObject
{
    Q_OBJECT

private slots:
    void fileKeepsKeysAndValues();
    void deleteTreeRemovesSubKeys();
    void readAgainAfterAnyWrite();
    void registerWritesTypeLibThenClasses();
    void writtenOnceAndOnlyWhenChanged();
    void moduleWithoutPage();
    void typeLibFailureWritesNoClass();
    void unregisterWithoutTypeLibFails();
    void registerControlsOnce();

private:
    static ModuleIdentity Sample();
};

// A type library with a dispatch interface and a non-dispatch event interface, a control class, a
// property page class and a ProgID. All the ids share their last four groups, which the other
// module in writtenOnceAndOnlyWhenChanged replaces. The last two returned strings are the class
// and page display names; the page name is read back as the page key's value.
ModuleIdentity TestControlRegistry::Sample()
{
    TypeLibrary lib;
    lib.module = u"Sample"_s;
    lib.name = u"SampleLib"_s;
    lib.uuid = QUuid::fromString(u"{11111111-2222-3333-4444-555555555555}"_s);
    lib.version = u"1.0"_s;
    lib.helpString = u"Sample ActiveX 控件模块"_s;
    lib.clsid = QUuid::fromString(u"{aaaaaaaa-2222-3333-4444-555555555555}"_s);
    lib.pageClsid = QUuid::fromString(u"{bbbbbbbb-2222-3333-4444-555555555555}"_s);
    lib.progId = u"SAMPLE.SampleCtrl.1"_s;
    lib.defaultInterface = u"_DSample"_s;
    lib.defaultSource = u"_DSampleEvents"_s;
    TypeInterface disp;
    disp.name = u"_DSample"_s;
    disp.uuid = QUuid::fromString(u"{cccccccc-2222-3333-4444-555555555555}"_s);
    // The event interface starts as a copy of the dispatch one, then gets its own name and id and
    // is marked non-dispatch.
    TypeInterface events = disp;
    events.name = u"_DSampleEvents"_s;
    events.uuid = QUuid::fromString(u"{dddddddd-2222-3333-4444-555555555555}"_s);
    events.dispatch = false;
    lib.interfaces = {disp, events};
    return {lib, u"/opt/corvane/bin/Sample.so"_s, u"Sample Control"_s, u"Sample Property Page"_s};
}

// A round trip through Save and Load: a default value (empty name) holding quotes and backslashes,
// a named value, and a key with no values.
void TestControlRegistry::fileKeepsKeysAndValues()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"classes.reg"_s);
    {
        RegistryFile reg(path);
        QVERIFY(reg.Load());
        reg.SetValue(u"CLSID\\{A}\\InprocServer32"_s, QString(), u"C:\\path with \"quotes\""_s);
        reg.SetValue(u"CLSID\\{A}\\InprocServer32"_s, u"ThreadingModel"_s, u"Apartment"_s);
        reg.CreateKey(u"CLSID\\{A}\\Control"_s);
        QVERIFY(reg.Save());
    }
    RegistryFile reg(path);
    QVERIFY(reg.Load());
    // Key paths and value names are both matched without regard to case.
    QCOMPARE(reg.Value(u"clsid\\{a}\\inprocserver32"_s), u"C:\\path with \"quotes\""_s);
    QCOMPARE(reg.Value(u"CLSID\\{A}\\InprocServer32"_s, u"threadingmodel"_s), u"Apartment"_s);
    QVERIFY(reg.KeyExists(u"CLSID\\{A}\\Control"_s));
    // A key made by CreateKey has no default value, yet exists; its parent keys exist without
    // being created.
    QVERIFY(!reg.HasValue(u"CLSID\\{A}\\Control"_s));
    QVERIFY(reg.KeyExists(u"CLSID"_s));
    // Sub-keys come back in their stored case and in alphabetical order, not the order they were
    // made.
    QCOMPARE(reg.SubKeys(u"CLSID\\{A}"_s), (QStringList{u"Control"_s, u"InprocServer32"_s}));
}

void TestControlRegistry::readAgainAfterAnyWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"classes.reg"_s);
    // Rewrites the file in place and truncates it to the new length. "one" and "two" have the same
    // length, so the size alone cannot show the change.
    const auto write = [&path](const QByteArray& text) {
        QFile file(path);
        return file.open(QIODevice::ReadWrite) && file.write(text) == text.size() && file.resize(text.size());
    };
    const auto value = [&path] {
        RegistryFile reg(path);
        return reg.Load() ? reg.Value(u"CLSID\\{A}"_s) : u"unreadable"_s;
    };
    // The same file written in place with as many bytes, then replaced, then gone.
    // What is read is kept only once the file's times are past a coarse clock's tick.
    QVERIFY(write("[CLSID\\{A}]\n@=\"one\"\n"));
    QCOMPARE(value(), u"one"_s);
    // Waits up to 5 seconds for the file's stamp to settle, then checks that repeated reads still
    // give the right value.
    QTRY_VERIFY_WITH_TIMEOUT(FileStamp::Of(path)->Settled(), 5000);
    QCOMPARE(value(), u"one"_s);
    QCOMPARE(value(), u"one"_s);
    // A same-size rewrite after the stamp has settled must still be read afresh.
    QVERIFY(write("[CLSID\\{A}]\n@=\"two\"\n"));
    QCOMPARE(value(), u"two"_s);
    // A Save through RegistryFile replaces the file; the next read must see the new value.
    RegistryFile changed(path);
    QVERIFY(changed.Load());
    changed.SetValue(u"CLSID\\{A}"_s, QString(), u"three"_s);
    QVERIFY(changed.Save());
    QCOMPARE(value(), u"three"_s);
    QVERIFY(QFile::remove(path));
    // A missing file loads successfully as an empty registry: the lambda returns an empty value,
    // not "unreadable".
    QCOMPARE(value(), QString());
}

void TestControlRegistry::deleteTreeRemovesSubKeys()
{
    // An empty path gives a registry held only in memory. DeleteTree matches without regard to
    // case and removes the key with all its sub-keys, but not the sibling {AB} whose name starts
    // the same way.
    RegistryFile reg(QString{});
    reg.SetValue(u"CLSID\\{A}\\MiscStatus\\1"_s, QString(), u"131473"_s);
    reg.SetValue(u"CLSID\\{AB}"_s, QString(), u"neighbour"_s);
    reg.DeleteTree(u"clsid\\{a}"_s);
    QVERIFY(!reg.KeyExists(u"CLSID\\{A}"_s));
    QVERIFY(!reg.KeyExists(u"CLSID\\{A}\\MiscStatus\\1"_s));
    QCOMPARE(reg.Value(u"CLSID\\{AB}"_s), u"neighbour"_s);
}

void TestControlRegistry::registerWritesTypeLibThenClasses()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"classes.reg"_s);
    const ModuleIdentity sample = Sample();
    // Registration writes the type library's version key with its help string, a key for each
    // interface, the ProgID's CLSID, the control's InprocServer32 path and the page class. Ids
    // given in lower case are stored upper case in braces.
    QCOMPARE(ControlRegistration::RegisterModule(path, sample), ComResult::S_OK);
    RegistryFile reg(path);
    QVERIFY(reg.Load());
    QCOMPARE(reg.Value(u"TypeLib\\{11111111-2222-3333-4444-555555555555}\\1.0"_s), u"Sample ActiveX 控件模块"_s);
    QCOMPARE(reg.Value(u"Interface\\{CCCCCCCC-2222-3333-4444-555555555555}"_s), u"_DSample"_s);
    QCOMPARE(reg.Value(u"SAMPLE.SampleCtrl.1\\CLSID"_s), u"{AAAAAAAA-2222-3333-4444-555555555555}"_s);
    QCOMPARE(reg.Value(u"CLSID\\{AAAAAAAA-2222-3333-4444-555555555555}\\InprocServer32"_s), sample.modulePath);
    QCOMPARE(reg.Value(u"CLSID\\{BBBBBBBB-2222-3333-4444-555555555555}"_s), u"Sample Property Page"_s);

    // Unregistering must remove every key the registration made. Load on the same object reads the
    // file again.
    QCOMPARE(ControlRegistration::UnregisterModule(path, sample), ComResult::S_OK);
    QVERIFY(reg.Load());
    QVERIFY(!reg.KeyExists(u"SAMPLE.SampleCtrl.1"_s));
    QVERIFY(!reg.KeyExists(u"CLSID\\{AAAAAAAA-2222-3333-4444-555555555555}"_s));
    QVERIFY(!reg.KeyExists(u"CLSID\\{BBBBBBBB-2222-3333-4444-555555555555}"_s));
    QVERIFY(!reg.KeyExists(u"TypeLib\\{11111111-2222-3333-4444-555555555555}"_s));
    QVERIFY(!reg.KeyExists(u"Interface\\{CCCCCCCC-2222-3333-4444-555555555555}"_s));
}

void TestControlRegistry::writtenOnceAndOnlyWhenChanged()
{
    // Each start registers the modules again: a registration that changes
    // nothing leaves the file alone, one that does writes it once.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"classes.reg"_s);
    // Each replacement of the file syncs the file and its folder, so two synced paths count as one
    // write. Take returns and clears the paths synced so far.
    const auto writes = [&dir] {
        // A replaced file syncs itself and its folder.
        return SyncCount::Within(SyncCount::Take(), dir.path()).size() / 2;
    };
    // Another module: nothing of it is the sample's.
    ModuleIdentity other = Sample();
    // Every id and the ProgID differ from the sample's; the other fields are the same.
    other.typeLib.uuid = QUuid::fromString(u"{11111111-2222-3333-4444-666666666666}"_s);
    other.typeLib.clsid = QUuid::fromString(u"{aaaaaaaa-2222-3333-4444-666666666666}"_s);
    other.typeLib.pageClsid = QUuid::fromString(u"{bbbbbbbb-2222-3333-4444-666666666666}"_s);
    other.typeLib.progId = u"OTHER.OtherCtrl.1"_s;
    other.typeLib.interfaces[0].uuid = QUuid::fromString(u"{cccccccc-2222-3333-4444-666666666666}"_s);
    other.typeLib.interfaces[1].uuid = QUuid::fromString(u"{dddddddd-2222-3333-4444-666666666666}"_s);
    // Clears any syncs left over from earlier work, so the first count covers only this
    // registration.
    SyncCount::Take();
    QCOMPARE(ControlRegistration::RegisterModule(path, Sample()), ComResult::S_OK);
    QCOMPARE(writes(), 1);
    const QByteArray first = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const std::optional<FileStamp> before = FileStamp::Of(path);
    QVERIFY(before);
    // Registering the same module again must neither write nor change the file's stamp.
    QCOMPARE(ControlRegistration::RegisterModule(path, Sample()), ComResult::S_OK);
    QCOMPARE(writes(), 0);
    QVERIFY(FileStamp::Of(path) == before);
    QCOMPARE(ControlRegistration::RegisterModule(path, other), ComResult::S_OK);
    QCOMPARE(writes(), 1);
    // Removing the other module must leave the file byte for byte as it was after the first
    // registration.
    QCOMPARE(ControlRegistration::UnregisterModule(path, other), ComResult::S_OK);
    QCOMPARE(writes(), 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), first);

    // A draft that a registrar puts in place afterwards waits for no sync.
    const QString draft = ControlRegistration::DraftPath(path);
    // The draft is a hidden file beside the registry. Registering into it must sync nothing at
    // all.
    QVERIFY(QFileInfo(draft).fileName().startsWith(u'.'));
    QCOMPARE(ControlRegistration::RegisterModule(draft, other), ComResult::S_OK);
    const QStringList synced = SyncCount::Take();
    QVERIFY2(synced.isEmpty(), qPrintable(synced.join(u' ')));
    RegistryFile drafted(draft);
    QVERIFY(drafted.Load());
    QCOMPARE(drafted.Value(u"OTHER.OtherCtrl.1\\CLSID"_s), u"{AAAAAAAA-2222-3333-4444-666666666666}"_s);
}

void TestControlRegistry::moduleWithoutPage()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"classes.reg"_s);
    ModuleIdentity sample = Sample();
    // A null page id registers no page class, so the control's class is the only key under CLSID.
    sample.typeLib.pageClsid = QUuid();
    QCOMPARE(ControlRegistration::RegisterModule(path, sample), ComResult::S_OK);
    RegistryFile reg(path);
    QVERIFY(reg.Load());
    QCOMPARE(reg.SubKeys(u"CLSID"_s), QStringList{u"{AAAAAAAA-2222-3333-4444-555555555555}"_s});
    QCOMPARE(ControlRegistration::UnregisterModule(path, sample), ComResult::S_OK);
    QVERIFY(reg.Load());
    QVERIFY(!reg.KeyExists(u"CLSID\\{AAAAAAAA-2222-3333-4444-555555555555}"_s));
}

void TestControlRegistry::typeLibFailureWritesNoClass()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"classes.reg"_s);
    ModuleIdentity broken = Sample();
    // Without the event interface, registration fails with SELFREG_E_TYPELIB and leaves the file
    // with no keys.
    broken.typeLib.interfaces.removeLast(); // no event interface: the library cannot be registered
    QCOMPARE(ControlRegistration::RegisterModule(path, broken), ComResult::SELFREG_E_TYPELIB);
    // A second try fails again; here the result is compared with a raw HRESULT value.
    QCOMPARE(ControlRegistration::RegisterModule(path, broken), static_cast<HRESULT>(0x80040200u));
    RegistryFile reg(path);
    QVERIFY(reg.Load());
    QVERIFY(reg.Keys().isEmpty());

    // A registry that cannot be written fails the same way, before any class.
    QVERIFY(QDir(dir.path()).mkdir(u"locked"_s));
    const QString locked = dir.filePath(u"locked/classes.reg"_s);
    QFile::setPermissions(dir.filePath(u"locked"_s), QFile::ReadOwner | QFile::ExeOwner);
    // If a file can still be created in the read-only folder, the permissions are not enforced for
    // this user and the test is skipped.
    if (QFile(locked).open(QIODevice::WriteOnly))
        QSKIP("running with rights that ignore folder permissions");
    QCOMPARE(ControlRegistration::RegisterModule(locked, Sample()), ComResult::SELFREG_E_TYPELIB);
    // Gives the folder its write permission back.
    QFile::setPermissions(dir.filePath(u"locked"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestControlRegistry::unregisterWithoutTypeLibFails()
{
    QTemporaryDir dir;
    // Unregistering from a registry file that does not exist fails with SELFREG_E_TYPELIB.
    QCOMPARE(ControlRegistration::UnregisterModule(dir.filePath(u"classes.reg"_s), Sample()),
             ComResult::SELFREG_E_TYPELIB);
}

void TestControlRegistry::registerControlsOnce()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(u"regocx.ini"_s);
    const QString registry = dir.filePath(u"classes.reg"_s);
    // The registrar lists six module paths under the folder, Vantrel first and Gmap last in its
    // own subfolder. None of them exists in the temporary folder.
    const QStringList missing = ControlRegistrar::DisplayControlModules(dir.path());
    QCOMPARE(missing.size(), 6);
    QVERIFY(missing.first().endsWith(u"/Vantrel.so"_s));
    QVERIFY(missing[3].endsWith(u"/Dunmarl.so"_s));
    QVERIFY(missing[4].endsWith(u"/Grelmot.so"_s));
    QVERIFY(missing.last().endsWith(u"/Gmap/Gmap.so"_s));

    // Modules that are not there: recorded as not done, so the next start tries again.
    QVERIFY(!ControlRegistrar::RegisterControlsOnce(ini, registry, missing));
    QCOMPARE(IniFile(ini).ReadString(u"OCX", u"reg"), u"0"_s);
    // Once recorded, nothing runs again.
    QVERIFY(IniFile(ini).WriteString(u"OCX", u"reg", u"1"_s));
    // With reg set to "1", the registrar reports success without running, so no registry file is
    // made.
    QVERIFY(ControlRegistrar::RegisterControlsOnce(ini, registry, missing));
    QVERIFY(!QFile::exists(registry));
    // A relative path is never loaded.
    QCOMPARE(ControlRegistrar::RunEntryPoint(u"Vantrel.so"_s, registry, false), ComResult::E_INVALIDARG);
}

CORVANE_TEST(TestControlRegistry)
#include "tst_controlregistry.moc"
