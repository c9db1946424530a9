#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <array>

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
    std::array<double, 16> values{};
};

// The web copies of the host's databases (Web/data/dat.db and ele.db of the
// program folder) seen by the site: opened read-only, so nothing a browser asks
// for can change them, and re-read on every query, so the host's newest rows show.
// Element names come from the base catalogue of the program folder and the web
// element table. One object per thread.
class WebCopies
{
public:
    enum class Table { Current, History };

    // Upper bounds of what one page reads.
    static constexpr int kMaxStations = 1024;

    explicit WebCopies(QString programFolder, int language);
    ~WebCopies();
    WebCopies(const WebCopies&) = delete;
    WebCopies& operator=(const WebCopies&) = delete;

    // Opens both files read-only (again, when open) and loads the element names.
    // False with Error() when a file is missing or is no database.
    bool Open();
    const QString& Error() const { return m_error; }

    // Every station in number order, with the channels that name an element.
    bool Stations(QList<SiteStation>& out);
    // The station's newest real-time row; false when it has none.
    bool Newest(int FacIndex, SiteRow& out);
    // The station's rows of [from, to] in time order, at most limit of them.
    bool Rows(Table table, int FacIndex, const QDateTime& from, const QDateTime& to, int limit,
              QList<SiteRow>& out);

private:
    struct Element {
        QString name;
        QString unit;
        int dots = 0;
    };

    bool OpenFile(QSqlDatabase& db, const QString& role, const QString& relative);
    bool ReadRows(const QString& sql, const QList<QVariant>& values, int limit, QList<SiteRow>& out);
    void LoadBaseElements();
    bool Fail(const QString& text);

    QString m_folder;
    int m_language = 0;
    QSqlDatabase m_data;
    QSqlDatabase m_elements;
    QList<QString> m_names;   // connection names, removed on destruction
    QHash<int, Element> m_base;
    QString m_error;
};
