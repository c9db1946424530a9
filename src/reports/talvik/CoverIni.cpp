/*
 * Reads and writes the cover's values in the ini file, one key per item. Key(3) gives "txt3".
 */
#include "reports/talvik/CoverIni.h"

#include "reports/talvik/CoverPage.h"
#include "core/common/ProgramFolder.h"
#include "core/common/IniFile.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView kSection = u"FM";
// The profile functions' buffer of 1023 characters keeps at most 1022 of them.
constexpr qsizetype kMaxValue = 1022;

QString Key(int index)
{
    return u"txt"_s + QString::number(index);
}

} // namespace

namespace CoverIni {

QString Path(const ProgramFolder& folder)
{
    return folder.Path(u"Tools/baobiao/FengMian.ini");
}

void LoadItems(const QString& path, CoverPage& page)
{
    const IniFile ini(path);
    for (int i = 0; i < CoverPage::kItemCount; ++i) {
        const QString value = ini.ReadString(kSection, Key(i)).left(kMaxValue);
        // An empty value is taken as missing, so the item keeps its default.
        if (!value.isEmpty())
            page.Item(i).value = value;
    }
}

bool SaveItem(const QString& path, const QString& value, int index, QString* error)
{
    // Opened for GBK writing. The read-only flag is cleared only when the file exists; a missing
    // file is left to WriteString.
    IniFile ini(path, IniFile::Encoding::Gbk);
    if (QFileInfo::exists(path))
        ini.ClearReadOnly();
    return ini.WriteString(kSection, Key(index), value, error);
}

} // namespace CoverIni
