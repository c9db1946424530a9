#pragma once

#include "core/registry/StationRemoval.h"

#include <QString>

#include <atomic>
#include <optional>

// A station removal - the GUI thread's station delete, as the intake's writer
// carries it out - as an item of the writer's stream (IntakeWriter::HandOverRemoval).
// It comes after every reading handed over before it, and those carry the
// numbers before it: it is carried out only once they are all stored -
// stored, not merely spooled, since a spooled reading keeps its number while
// the stored rows move. What is handed over after it carries the numbers
// after it. Writer thread of the intake only.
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
    };

    void Take(const StationRemoval::Request& request) { m_request = request; }
    bool Pending() const { return m_request.has_value(); }

    // After a pass: runs the delete when nothing waits, leaves it for the next
    // pass while the spool is being stored, and refuses it when what waits
    // cannot be stored now. An outcome once it is decided.
    std::optional<StationRemoval::Outcome> Reached(const Waiting& waiting, const StationRemoval::Databases& databases,
                                                   const std::atomic<bool>* ending);

    // The end came first: the removal does not happen.
    void Drop() { m_request.reset(); }

private:
    std::optional<StationRemoval::Request> m_request;
};
