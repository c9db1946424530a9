/*
 * Checks how block devices described by lsblk JSON are parsed and judged. ParseLsblk flattens
 * disks and their partitions into one list of BlockDevice entries, and Find looks one up by device
 * path. CheckFormatTarget gives a verdict on whether a device may be formatted, RemovableVolumes
 * lists the mounted volumes offered for picking, and SameIdentity tells whether a device is still
 * the same medium. Every test uses the same machine description. Machine() parses it afresh on
 * each call, so a test may change its copy freely.
 */
#include "TestRegistry.h"

#include "core/acquisition/loggerdisk/RemovableVolumes.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A laptop: system disk with swap, a USB stick with two partitions (one
// mounted), a card reader slot (removable, whole-disk FAT), an external disk
// that holds /boot, a hot-plug SATA disk, a CD, a loop device, a write-
// protected card; as lsblk 2.38 writes it.
const char kMachine[] = R"({"blockdevices":[
 {"name":"nvme0n1","path":"/dev/nvme0n1","type":"disk","rm":false,"hotplug":false,"ro":false,"size":512110190592,"model":"Samsung SSD","serial":"S1","label":null,"fstype":null,"mountpoints":[null],
  "children":[
   {"name":"nvme0n1p1","path":"/dev/nvme0n1p1","type":"part","rm":false,"hotplug":false,"ro":false,"size":536870912,"model":null,"serial":null,"label":null,"fstype":"vfat","mountpoints":["/boot/efi"]},
   {"name":"nvme0n1p2","path":"/dev/nvme0n1p2","type":"part","rm":false,"hotplug":false,"ro":false,"size":500000000000,"model":null,"serial":null,"label":null,"fstype":"ext4","mountpoints":["/"]},
   {"name":"nvme0n1p3","path":"/dev/nvme0n1p3","type":"part","rm":false,"hotplug":false,"ro":false,"size":8000000000,"model":null,"serial":null,"label":null,"fstype":"swap","mountpoints":["[SWAP]"]}]},
 {"name":"sdb","path":"/dev/sdb","type":"disk","rm":true,"hotplug":true,"ro":false,"size":15728640000,"model":"DataTraveler 3.0 ","serial":"AB12","label":null,"fstype":null,"mountpoints":[null],
  "children":[
   {"name":"sdb1","path":"/dev/sdb1","type":"part","rm":true,"hotplug":true,"ro":false,"size":8000000000,"model":null,"serial":null,"label":"LOGGER","fstype":"vfat","mountpoints":["/media/op/LOGGER"]},
   {"name":"sdb2","path":"/dev/sdb2","type":"part","rm":true,"hotplug":true,"ro":false,"size":7000000000,"model":null,"serial":null,"label":null,"fstype":"vfat","mountpoints":[null]}]},
 {"name":"sdc","path":"/dev/sdc","type":"disk","rm":"1","hotplug":"1","ro":"0","size":"2002780160","model":"Card Reader","serial":"CR9","label":"","fstype":"vfat","mountpoints":["/media/op/0A1B-2C3D"]},
 {"name":"sdd","path":"/dev/sdd","type":"disk","rm":false,"hotplug":true,"ro":false,"size":1000204886016,"model":"Portable HDD","serial":"P7","label":null,"fstype":null,"mountpoints":[null],
  "children":[
   {"name":"sdd1","path":"/dev/sdd1","type":"part","rm":false,"hotplug":true,"ro":false,"size":1000000000,"model":null,"serial":null,"label":"BOOT","fstype":"ext4","mountpoints":["/boot"]},
   {"name":"sdd2","path":"/dev/sdd2","type":"part","rm":false,"hotplug":true,"ro":false,"size":900000000000,"model":null,"serial":null,"label":"DATA","fstype":"ext4","mountpoints":["/media/op/DATA"]}]},
 {"name":"sde","path":"/dev/sde","type":"disk","rm":false,"hotplug":true,"ro":false,"size":256060514304,"model":"SATA hot-swap","serial":"H3","label":null,"fstype":null,"mountpoints":[null],
  "children":[
   {"name":"sde1","path":"/dev/sde1","type":"part","rm":false,"hotplug":true,"ro":false,"size":256000000000,"model":null,"serial":null,"label":"BAY","fstype":"vfat","mountpoints":["/mnt/bay"]}]},
 {"name":"sr0","path":"/dev/sr0","type":"rom","rm":true,"hotplug":true,"ro":false,"size":700000000,"model":"DVD-RW","serial":"D1","label":"CD","fstype":"iso9660","mountpoints":["/media/op/CD"]},
 {"name":"loop0","path":"/dev/loop0","type":"loop","rm":false,"hotplug":false,"ro":false,"size":8388608,"model":null,"serial":null,"label":"IMG","fstype":"vfat","mountpoints":["/mnt/img"]},
 {"name":"sdf","path":"/dev/sdf","type":"disk","rm":true,"hotplug":true,"ro":true,"size":1000000000,"model":"Locked SD","serial":"L5","label":"RO","fstype":"vfat","mountpoints":["/media/op/RO"]}
]})";

QList<BlockDevice> Machine()
{
    // Each call returns a new list, so changes made by one test or step never reach the next.
    return BlockDevices::ParseLsblk(QByteArray(kMachine));
}

} // namespace

class TestRemovableVolumes : public QObject
{
    Q_OBJECT

private slots:
    void parses();
    void safetyRules_data();
    void safetyRules();
    void listsPickableVolumes();
    void identity();
};

void TestRemovableVolumes::parses()
{
    const QList<BlockDevice> devices = Machine();
    // Disks and partitions count alike: 4 for the system disk and its three parts, 3 for the
    // stick, 1 for the card, 3 for the external disk, 2 for the SATA disk, and 1 each for the CD,
    // the loop device and the locked card.
    QCOMPARE(devices.size(), 16);
    const BlockDevice* stick = BlockDevices::Find(devices, u"/dev/sdb1"_s);
    QVERIFY(stick);
    // A partition takes its disk name, model and serial from its parent disk but keeps its own
    // size.
    QCOMPARE(stick->disk, u"sdb"_s);
    QCOMPARE(stick->model, u"DataTraveler 3.0"_s); // trimmed, from the disk
    QCOMPARE(stick->serial, u"AB12"_s);
    QCOMPARE(stick->size, 8000000000LL);
    QCOMPARE(stick->mountpoints, QStringList{u"/media/op/LOGGER"_s});
    // Older lsblk: flags and sizes as texts.
    const BlockDevice* card = BlockDevices::Find(devices, u"/dev/sdc"_s);
    // Flags given as "1"/"0" and a size given as text parse the same as booleans and numbers.
    QVERIFY(card && card->removable && card->hotplug && !card->readOnly);
    QCOMPARE(card->size, 2002780160LL);
    // Input that is not JSON yields an empty list.
    QVERIFY(BlockDevices::ParseLsblk("not json").isEmpty());
}

void TestRemovableVolumes::safetyRules_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<FormatVerdict>("verdict");
    QTest::newRow("stick partition") << u"/dev/sdb1"_s << FormatVerdict::Allowed;
    // Being mounted is not required: the unmounted partition is still a valid target.
    QTest::newRow("unmounted stick partition") << u"/dev/sdb2"_s << FormatVerdict::Allowed;
    QTest::newRow("whole card") << u"/dev/sdc"_s << FormatVerdict::Allowed;
    // Hot-plug alone is enough, even with rm false.
    QTest::newRow("hot-plug SATA") << u"/dev/sde1"_s << FormatVerdict::Allowed;
    QTest::newRow("system root") << u"/dev/nvme0n1p2"_s << FormatVerdict::NotRemovable;
    QTest::newRow("system disk") << u"/dev/nvme0n1"_s << FormatVerdict::NotRemovable;
    // Every partition of a disk that holds /boot is refused, not only the /boot partition itself.
    QTest::newRow("USB disk holding /boot") << u"/dev/sdd2"_s << FormatVerdict::SystemDisk;
    QTest::newRow("its /boot itself") << u"/dev/sdd1"_s << FormatVerdict::SystemDisk;
    QTest::newRow("CD") << u"/dev/sr0"_s << FormatVerdict::NotAVolume;
    QTest::newRow("loop") << u"/dev/loop0"_s << FormatVerdict::NotAVolume;
    QTest::newRow("write-protected") << u"/dev/sdf"_s << FormatVerdict::ReadOnly;
    // A path absent from the list is reported as not found.
    QTest::newRow("gone") << u"/dev/sdz1"_s << FormatVerdict::NotFound;
}

void TestRemovableVolumes::safetyRules()
{
    QFETCH(QString, device);
    QFETCH(FormatVerdict, verdict);
    QCOMPARE(BlockDevices::CheckFormatTarget(Machine(), device), verdict);
}

void TestRemovableVolumes::listsPickableVolumes()
{
    QStringList roots;
    // Each entry is joined as device, root and label, so an empty label leaves a trailing space.
    const QList<RemovableVolume> volumes = BlockDevices::RemovableVolumes(Machine());
    for (const RemovableVolume& v : volumes)
        roots.append(v.device + u' ' + v.root + u' ' + v.label);
    // Mounted file systems on removable or hot-plug disks without system parts;
    // a write-protected card is listed (creating the files then fails and says why).
    QCOMPARE(roots, (QStringList{u"/dev/sdb1 /media/op/LOGGER LOGGER"_s, u"/dev/sdc /media/op/0A1B-2C3D "_s,
                                 u"/dev/sde1 /mnt/bay BAY"_s, u"/dev/sdf /media/op/RO RO"_s}));
    // The volume's model comes from its disk, trimmed of the trailing space.
    QCOMPARE(volumes[0].model, u"DataTraveler 3.0"_s);
}

void TestRemovableVolumes::identity()
{
    const QList<BlockDevice> before = Machine();
    QList<BlockDevice> after = Machine();
    const BlockDevice* a = BlockDevices::Find(before, u"/dev/sdb1"_s);
    // Two parses of the same description give the same identity.
    QVERIFY(BlockDevices::SameIdentity(*a, *BlockDevices::Find(after, u"/dev/sdb1"_s)));
    // Another stick in the same slot: same path, other medium.
    after[5].serial = u"ZZ99"_s;
    QVERIFY(!BlockDevices::SameIdentity(*a, *BlockDevices::Find(after, u"/dev/sdb1"_s)));
    after = Machine();
    // The list is reparsed so that only the label differs this time. A changed label alone also
    // breaks the identity.
    after[5].label = u"OTHER"_s;
    QVERIFY(!BlockDevices::SameIdentity(*a, after[5]));
}

CORVANE_TEST(TestRemovableVolumes)
#include "tst_removablevolumes.moc"
