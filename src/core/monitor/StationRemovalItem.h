#pragma once

#include "core/registry/StationRemoval.h"
#include "core/registry/StationRemovalRecord.h"
#include "core/storage/DbConnection.h"

#include <QDeadlineTimer>
#include <QString>

#include <atomic>
#include <optional>

// A station removal - the GUI thread's station delete, as the intake's writer
// carries it out - as an item of the writer's stream (IntakeWriter::HandOverRemoval).
// It comes after every reading handed over before it, and those carry the
// numbers before it: it is carried out only once they are all stored -
// stored, not merely spooled, since a spooled reading keeps its number while
// the stored rows move. What is handed over after it carries the numbers
// after it.
//
// Once the delete has begun to commit it is finished in every database or in
// none (StationRemoval): while the data database has not said whether it
// committed, or another database has yet to take it, the item carries it on
// at every try until it is settled - in this run, or from its record in the
// next (Resume). Meanwhile the web copy stores nothing (HoldsWeb): its rows
// must take the delete before the readings after it. Writer thread of the
// intake only.
class StationRemovalItem
{
public:
    // What waits after a pass, over every database the writer stores in.
    struct Waiting
    {
        qint64 rows = 0;          // readings not stored yet, in a spool or in memory
        bool replaying = false;   // the pass stopped at its slice with more to store
        bool unusable = false;    // a database is closed for a while (a restore), or none is named
        QString database;         // the first that could not store, and its text
        QString error;
        bool forOther = false;    // `database` is not in use: readings the spool keeps for it
    };

    // How long a carried delete waits between two tries.
    static constexpr int kRetryMs = 2000;

    void Take(const StationRemoval::Request& request) { m_request = request; }
    // A delete the last run did not settle, as its record says.
    void Resume(const StationRemovalRecord& record);
    // A delete asked for and not decided yet, or decided and not finished
    // everywhere.
    bool Pending() const { return m_request.has_value() || m_record.has_value(); }
    // A delete whose outcome is not settled everywhere: tried again (Reached)
    // until it is.
    bool Carried() const { return m_record.has_value(); }
    // Whether the web copy must store nothing now: it has yet to take a
    // delete, or the data database has not said whether it took it.
    bool HoldsWeb() const { return m_record.has_value() && !m_webDone; }

    // After a pass: runs a delete asked for when nothing waits, leaves it for
    // the next pass while the spool is being stored, and refuses it when what
    // waits cannot be stored now; carries on one not settled, at most every
    // kRetryMs. An outcome when it is decided or changed: the first of a
    // delete (Removed, Refused, Ended or Unknown), then each change of a
    // carried one, the last of which is Removed and Finished, or Refused.
    std::optional<StationRemoval::Outcome> Reached(const Waiting& waiting, const StationRemoval::Databases& databases,
                                                   const std::atomic<bool>* ending);

    // The end came first: a delete not begun does not happen; one begun is
    // left to its record, for the next start.
    void Drop();

private:
    std::optional<StationRemoval::Outcome> Carry(const StationRemoval::Databases& databases,
                                                 const std::atomic<bool>* ending);
    // Keeps what a carried delete needs after an outcome of its, and says
    // whether the operator should hear of it.
    bool Follow(const StationRemoval::Outcome& out, const StationRemoval::Databases& databases);

    std::optional<StationRemoval::Request> m_request;
    std::optional<StationRemovalRecord> m_record;   // begun, not settled everywhere
    bool m_webDone = false;
    std::optional<StationRemoval::Outcome> m_last;   // of the delete carried
    QDeadlineTimer m_nextTry;
    // Asks the data database whether it committed; kept between tries, so
    // that a server known to be silent is not waited for at each.
    DbConnection m_data;
    bool m_dataGuarded = false;
};
