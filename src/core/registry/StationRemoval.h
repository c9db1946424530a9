#pragma once

#include "core/common/ProgramFolder.h"
#include "core/storage/DbConnectionSettings.h"

#include <QList>
#include <QString>

#include <atomic>

class AnswerWatch;

// A station delete in the databases: the station's row of equ goes, every later
// station moves down by one, and with them every row keyed by station number -
// the data tables of the data database and of its web copy, equ of the web copy,
// the user elements of the station database and of the web copy, the water
// additions. The deleted station's own rows are deleted, or given number 0,
// which no station reads.
//
// Each database changes in one transaction, and none is committed before every
// one has taken its statements: a refusal anywhere changes nothing. The data
// database, the one a server may still refuse at the commit, commits first. The
// data tables' rows move in slices of bounded size, between which an end of the
// program is served (nothing changes then either), so that a delete over years
// of readings never holds up an end.
//
// It opens connections of its own on the thread that runs it, which is the
// intake's writer: a reading is always stored under the number its station has
// then, so the delete runs only once the writer has stored, under the old
// numbers, everything that waited (see IntakeWriter::HandOverRemoval).
class StationRemoval
{
public:
    static constexpr int kSliceRows = 20000;

    struct Request
    {
        int FacIndex = 0;
        int count = 0;              // stations before the delete
        bool deleteOwnRows = false;
        QString name;               // the station's, for what the operator reads
    };

    // The databases a delete changes.
    struct Databases
    {
        DbConnectionSettings data;
        DbConnectionSettings webData;
        DbConnectionSettings station;
        DbConnectionSettings webElement;
        DbConnectionSettings water;
        // When given, the connections are guarded as the writer's own
        // (DbConnection::GuardAnswers): a silent server is given up.
        AnswerWatch* watch = nullptr;
        qint64 answerMs = 0;

        // The program folder's, with these data database and web copy.
        static Databases Of(const ProgramFolder& folder, const DbConnectionSettings& data,
                            const DbConnectionSettings& webData);
    };

    enum class Result {
        Removed,   // in every database
        Refused,   // nothing changed: `database` and `error` say why, or `waiting` readings could not be stored first
        Ended,     // nothing changed: the program ended first
        Partly     // a database could not commit after others had (`database`, `error`); stationGone tells
                   // whether the station database took it
    };

    // The deleted station's readings in one database: deleted, or moved to 0.
    struct OwnRows
    {
        QString database;
        qint64 rows = 0;
    };

    struct Outcome
    {
        Result result = Result::Refused;
        Request request;
        QString database;       // described, as the log names it
        QString error;          // the database's own text
        qint64 waiting = 0;     // readings under the old numbers that could not be stored first
        bool stationGone = false;
        QList<OwnRows> own;     // the data database's, then the web copy's
    };

    // Runs the delete; `ending`, when given, ends it between two statements.
    static Outcome Run(const Request& request, const Databases& databases, const std::atomic<bool>* ending = nullptr,
                       int sliceRows = kSliceRows);
};
