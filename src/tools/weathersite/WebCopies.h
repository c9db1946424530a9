#pragma once

#include "core/common/ProgramFolder.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <array>
#include <memory>

// One channel of a station that names an element.
struct SiteChannel
{
    int column = 1;      // 1 … 16: e1 … e16 of the data tables
    QString name;
    QString unit;
    int dots = 0;
};

struct SiteStation
{
    int FacIndex = 0;
    QString name;
    QString group;
    QList<SiteChannel> channels;
};

struct SiteRow
{
    QString time;        // "yyyy-MM-dd HH:mm:ss"
    QString storedTime;  // as the file holds it: where the next piece of a span goes on
    qint64 idm = 0;
    std::array<double, 16> values{};
};

// The web copies of the host's databases (Web/data/dat.db and ele.db of the
// program folder) seen by the site: opened read-only, so nothing a browser asks
// for can change them. The connections and their statements are kept; every
// query sees the host's newest committed rows. Element names come from the base
// catalogue of the program folder and the web element table. One object per thread.
class WebCopies
{
public:
    enum class Table { Current, History };

    // Upper bounds of what one page reads.
    static constexpr int kMaxStations = 1024;

    // names false: only ReadVersion is asked for, the element names are not loaded.
    explicit WebCopies(const ProgramFolder& folder, int language, bool names = true);
    ~WebCopies();
    WebCopies(const WebCopies&) = delete;
    WebCopies& operator=(const WebCopies&) = delete;

    // What a page shows can only have changed when this changed: the host's
    // commits to either copy, a copy or a catalogue file replaced.
    struct Version {
        qint64 dataCommits = -1;
        qint64 elementCommits = -1;
        QString files;
        bool operator==(const Version&) const = default;
    };

    // Opens both files read-only and loads the element names, when not open yet
    // or when a file was replaced since; else keeps what is open.
    // False with Error() when a file is missing or is no database.
    bool Open();
    const QString& Error() const { return m_error; }
    // After Open(): where the copies stand now.
    bool ReadVersion(Version& out);

    // Every station in number order, with the channels that name an element.
    bool Stations(QList<SiteStation>& out);
    // The station's newest real-time row; false when it has none.
    bool Newest(int FacIndex, SiteRow& out);
    // The station's rows of [from, to] in time order, at most limit of them.
    bool Rows(Table table, int FacIndex, const QDateTime& from, const QDateTime& to, int limit,
              QList<SiteRow>& out);
    // The next rows of a span read piece by piece: those after (afterTime, afterIdm)
    // in (time, idm) order up to toTime, at most limit of them. No read stays open
    // between pieces, so the host's writes and checkpoints never wait on a download.
    bool RowsAfter(Table table, int FacIndex, const QString& afterTime, qint64 afterIdm, const QString& toTime,
                   int limit, QList<SiteRow>& out);

private:
    struct Element {
        QString name;
        QString unit;
        int dots = 0;
    };

    bool OpenFile(QSqlDatabase& db, const QString& role, const QString& relative);
    bool Prepare(QSqlQuery& query, const QString& sql);
    bool ReadRows(QSqlQuery& query, const QList<QVariant>& values, int limit, QList<SiteRow>& out);
    void LoadBaseElements();
    QString CatalogueFile(int which) const;   // 0 the station kinds, 1 the elements
    QString FileStamps() const;
    void Close();
    bool Fail(const QString& text);

    const ProgramFolder m_folder;
    int m_language = 0;
    bool m_loadNames = true;
    QSqlDatabase m_data;
    QSqlDatabase m_elements;
    bool m_open = false;
    QString m_stamps;           // FileStamps() when opened
    // Kept prepared while the files stay open: index Table::Current, Table::History.
    std::unique_ptr<QSqlQuery> m_newest;
    std::array<std::unique_ptr<QSqlQuery>, 2> m_span;
    std::array<std::unique_ptr<QSqlQuery>, 2> m_after;
    QList<QString> m_names;   // connection names, removed on destruction
    QHash<int, Element> m_base;
    QString m_error;
};
