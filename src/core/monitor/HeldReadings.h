#pragma once

#include "core/common/ProgramFolder.h"
#include "core/monitor/HistoryStore.h"
#include "core/monitor/IntakeWriter.h"

#include <QList>
#include <QString>

#include <optional>

// The readings the intake held back for a station delete whose outcome was
// not settled when the program ended (the data database had not answered
// whether it committed): they carry the numbers before the delete, and only
// the settled delete can say which numbers they are to be stored under. They
// are kept here, whole or not at all, for the next start, which settles the
// delete first; the file names the delete it waits for.
struct HeldReadings
{
    QString deleteId;
    QList<IntakeWriter::Reading> rows;
    QList<HistoryBatch> batches;

    qint64 Count() const;

    static QString Path(const ProgramFolder& folder);
    // False, the file as it was and the reason in `error`, when it cannot be written.
    bool Save(const QString& path, QString* error) const;
    // What the file holds for the delete `deleteId`; nothing when there is no
    // such file, it is another delete's, or it cannot be read (`error` says why).
    static std::optional<HeldReadings> Load(const QString& path, const QString& deleteId, QString* error);
    static void Remove(const QString& path);
};
