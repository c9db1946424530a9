#pragma once

#include <QString>
#include <QStringList>

// Every fsync and fdatasync of this process (any thread) goes through the
// test's own definitions, which note the path synced and then sync as the
// system would. Linked into a test, it sees the program's own writers; a
// library loaded later (a module) keeps the system's.
namespace SyncCount {

// The paths synced since the last Take (files and folders alike), in order.
QStringList Take();

// Those of `paths` that lie in `folder` or are `folder` itself.
QStringList Within(const QStringList& paths, const QString& folder);

} // namespace SyncCount
