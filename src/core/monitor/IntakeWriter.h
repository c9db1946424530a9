#pragma once

#include "core/monitor/RealtimeXml.h"
#include "core/storage/DataRecord.h"
#include "core/storage/DbConnection.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

#include <memory>

// Stores the intake's real-time rows in the data database and its web copy and
// rebuilds the XML snapshot from them, on a thread of its own: each commit
// waits for the disk (synchronous=FULL), and that wait must not hold up the
// windows. The connections are opened, used and closed on that thread only.
//
// Rows handed over while the thread is still busy are stored together in its
// next pass, one transaction per database, so a slow disk lowers the rate of
// commits instead of lengthening a queue. Nothing handed over is dropped:
// Wait() and the destructor return only when all of it was stored or failed.
class IntakeWriter : public QObject
{
    Q_OBJECT

public:
    enum Target { Local = 0, Web = 1 };

    // What the snapshot needs, made on the GUI thread and then only read.
    struct XmlView
    {
        QList<RealtimeXml::StationInfo> stations;
        struct Element
        {
            bool found = false;
            QString name;
            QString unit;
        };
        QHash<quint64, Element> elements;   // by ElementKey
        RealtimeXml::Writer::Texts texts;

        static quint64 ElementKey(int code, int FacIndex);
    };

    // The outcome of one pass for one database.
    struct Result
    {
        Target target = Local;
        bool ok = true;
        bool connected = true;
        QString error;
    };

    explicit IntakeWriter(QObject* parent = nullptr);
    ~IntakeWriter() override;

    // Opens (or re-opens) the target's connection on the writer's thread and
    // waits for it; false with the database's text in `error`.
    bool Open(Target target, const DbConnectionSettings& settings, DbKind kind, QString* error);

    // Hands the rows over and returns at once with the hand-over's number
    // (counting up from 1). With a view and a path, the snapshot is rebuilt
    // after the rows were stored.
    quint64 Store(QList<DataRecord> rows, std::shared_ptr<const XmlView> xml, const QString& xmlPath);
    // Rebuilds the snapshot now and waits for it.
    bool WriteXml(std::shared_ptr<const XmlView> xml, const QString& xmlPath);
    // The next snapshot reads dCurrent again.
    void ForgetXmlRows();

    // Returns when everything handed over so far was stored.
    void Wait();

    // The outcomes collected since the last call, in order, and the number of
    // the last hand-over whose rows were stored (or failed).
    QList<Result> TakeResults(quint64* stored);

signals:
    // Emitted on the writer's thread after each pass.
    void passDone();

private:
    class Worker;

    QThread m_thread;
    Worker* m_worker = nullptr;   // lives on m_thread, deleted there
};
