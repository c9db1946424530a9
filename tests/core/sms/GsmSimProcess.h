#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// corvane_gsmsim in a process of its own for the while the object lives: a
// simulated GSM modem on a pseudo-terminal, and the messages it took.
class GsmSimProcess
{
public:
    // Extra options of the simulator, e.g. "--pin" or "--refuse-send".
    explicit GsmSimProcess(const QStringList& options = {});
    ~GsmSimProcess();
    GsmSimProcess(const GsmSimProcess&) = delete;
    GsmSimProcess& operator=(const GsmSimProcess&) = delete;

    bool isValid() const { return !m_device.isEmpty(); }
    // The terminal the modem answers on.
    const QString& device() const { return m_device; }
    // One entry per message taken: "number<TAB>parts<TAB>text".
    QStringList messages() const;
    // Of a simulator started with "--hold-answer": the answers held so far go out.
    void releaseAnswers();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_device;
};
