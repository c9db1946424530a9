#pragma once

#include "core/common/ProgramFolder.h"
#include "core/shell/HostIds.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <optional>

class CLogFile;

// The start-up picture shown while the data database is test-opened on a
// worker thread; it closes itself when the test is done (a failure has been
// reported and config.ini switched back to the local database by then).
class CDlgStart : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = HostIds::kDlgStart;

    // The start's database test of the folder (TestDataDbConnection, after
    // the rewrite of a data file of the earlier form), reporting to log.
    CDlgStart(const ProgramFolder& folder, CLogFile& log, QWidget* parent = nullptr);
    // Another test in its place (tests).
    explicit CDlgStart(std::function<bool()> test, QWidget* parent = nullptr);
    ~CDlgStart() override;

    const QImage& Picture() const { return m_picture; }
    bool TestRunning() const { return m_running; }
    // The rows done of rows of a data file rewrite, shown under the picture;
    // empty while none runs.
    const QString& ProgressText() const { return m_progressText; }

    // Callable from the test's thread: the figures reach the splash queued.
    void ReportProgress(qint64 done, qint64 total);

    // Escape does not end the splash while the test runs.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void StartTest();

    void ShowProgress(qint64 done, qint64 total);

    std::function<bool()> m_test;
    std::optional<ProgramFolder> m_folder;   // with the start's own test
    bool m_rewriteDue = false;
    QString m_progressText;
    QImage m_picture;
    bool m_started = false;
    bool m_running = false;
    class Worker;
    Worker* m_worker = nullptr;
};
