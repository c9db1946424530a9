#include "core/storage/ProgramDatabases.h"

#include "core/storage/DbConnection.h"

#include "core/common/AppDir.h"

#include <QFile>
#include <QList>
#include <QPair>

using namespace Qt::StringLiterals;

namespace {

const QList<QPair<QString, DbKind>>& Databases()
{
    static const QList<QPair<QString, DbKind>> list{
        {u"Data/Access/ele.db"_s, DbKind::Station},
        {u"Data/Access/dat.db"_s, DbKind::Data},
        {u"Data/Log/user.db"_s, DbKind::User},
        {u"Web/data/dat.db"_s, DbKind::WebData},
        {u"Web/data/ele.db"_s, DbKind::WebElement},
        {u"Tools/zfl/zfl.db"_s, DbKind::WaterAdditions},
        {u"Tools/baobiao/drm.db"_s, DbKind::MonthReport},
    };
    return list;
}

} // namespace

namespace ProgramDatabases {

QStringList Files()
{
    QStringList out;
    for (const auto& [file, kind] : Databases())
        out << file;
    return out;
}

bool Init(QString* errors, bool newFolder, std::vector<std::unique_ptr<DbConnection>>* kept)
{
    bool ok = true;
    for (const auto& [file, kind] : Databases()) {
        auto conn = std::make_unique<DbConnection>();
        const QString path = AppPath(file);
        if (kind == DbKind::Data && !newFolder && !QFile::exists(path))
            continue;
        if (!conn->Open(DbConnectionSettings::SqliteFile(path), u"program-databases", kind)) {
            ok = false;
            if (errors)
                *errors += path + u": "_s + conn->LastError() + u'\n';
        } else if (kept) {
            kept->push_back(std::move(conn));
        }
    }
    return ok;
}

} // namespace ProgramDatabases
