#pragma once

#include "core/common/ProgramFolder.h"
#include "core/registry/StationRemovalRecord.h"
#include "core/storage/DbConnectionSettings.h"
#include "core/storage/DbSchema.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

class AnswerWatch;
class DbConnection;

// A station delete in the databases: the station's row of equ goes, every later
// station moves down by one, and with them every row keyed by station number -
// the data tables of the data database and of its web copy, equ of the web copy,
// the user elements of the station database and of the web copy, the water
// additions. The deleted station's own rows are deleted, or given number 0,
// which no station reads.
//
// It is done in every database or in none. Each database changes in one
// transaction, which also writes the delete's mark; none is committed before
// every one has taken its statements, so a refusal before the first commit
// changes nothing. Then the record of the delete is written (it survives an
// end and a kill), and the data database - the one a server may still refuse
// at the commit, or whose answer to it may be lost - commits first. Once it
// has, the delete is carried through in the others, now or, when one cannot
// take it yet, later (Carry) - in this run or the next, from the record, until
// every one has it. A data database whose answer to the commit was lost is
// asked for its mark once it answers again: present, and the delete goes on;
// absent, and nothing changed anywhere. The data tables' rows move in slices
// of bounded size, between which an end of the program is served (before the
// first commit nothing changes then), so that a delete over years of readings
// never holds up an end.
//
// It opens connections of its own on the thread that runs it, which is the
// intake's writer: a reading is always stored under the number its station has
// then, so the delete runs only once the writer has stored, under the old
// numbers, everything that waited (see IntakeWriter::HandOverRemoval), and a
// database that has yet to take it stores nothing meanwhile.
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
        QString id;                 // names its record and marks; made by Run when empty
    };

    // The databases a delete changes, and where its record is kept.
    struct Databases
    {
        DbConnectionSettings data;
        DbConnectionSettings webData;
        DbConnectionSettings station;
        DbConnectionSettings webElement;
        DbConnectionSettings water;
        QString record;
        // When given, the connections are guarded as the writer's own
        // (DbConnection::GuardAnswers): a silent server is given up.
        AnswerWatch* watch = nullptr;
        qint64 answerMs = 0;

        // The program folder's, with these data database and web copy.
        static Databases Of(const ProgramFolder& folder, const DbConnectionSettings& data,
                            const DbConnectionSettings& webData);
    };

    enum class Result {
        Removed,   // committed in the data database: the numbers after the delete hold. Done in every
                   // database when `unfinished` is empty; else those are still to take it (Carry)
        Refused,   // nothing changed: `database` and `error` say why, or `waiting` readings could not be stored first
        Ended,     // nothing changed: the program ended first
        Unknown    // the data database has not answered whether it committed (`database`, `error`): the
                   // delete is under way until it does (Carry)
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
        bool forOther = false;  // they wait for `database`, which is not in use
        QStringList unfinished;   // databases that have yet to take a delete Removed, described
        QList<OwnRows> own;     // the data database's, then the web copy's, as far as they are counted

        // Whether the numbers after the delete hold in every database.
        bool Finished() const { return result == Result::Removed && unfinished.isEmpty(); }
        // Whether the web copy has yet to take it: until then nothing is stored there.
        bool WebUnfinished(const Databases& databases) const;
    };

    // Runs the delete; `ending`, when given, ends it between two statements
    // (before the first commit: nothing changes).
    static Outcome Run(const Request& request, const Databases& databases, const std::atomic<bool>* ending = nullptr,
                       int sliceRows = kSliceRows);

    // Whether the database has the delete of that id; nothing when it cannot be asked.
    static std::optional<bool> Has(const DbConnectionSettings& settings, DbKind kind, const QString& id);

    // Goes on with a delete whose record is there: asks the data database
    // whether it committed when that is not known, and has the databases that
    // lack the delete take it. Unknown while the data database in use is
    // another than the record's, or it does not answer. `dataConn`, when
    // given, is the connection it asks the data database on: one the caller
    // keeps between attempts (guarded before its first use), so that a server
    // known to be silent is not waited for again at every attempt.
    static Outcome Carry(const StationRemovalRecord& record, const Databases& databases,
                         DbConnection* dataConn = nullptr, const std::atomic<bool>* ending = nullptr,
                         int sliceRows = kSliceRows);
};
