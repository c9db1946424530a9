/*
 * Turns numbered resource strings and socket errors into the texts the work-mode channels show,
 * and posts those texts in a non-blocking information box.
 */
#include "core/acquisition/workmode/WorkModeText.h"

#include "core/common/CommonHelpers.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"

#include <cerrno>

using namespace Qt::StringLiterals;

QString WorkModeText(unsigned int id, const QString& detail)
{
    QString text = LoadResString(id);
    // Only the first "%s" is replaced; a text without one comes back unchanged and detail is
    // dropped.
    const qsizetype at = text.indexOf(u"%s"_s);
    if (at >= 0)
        text.replace(at, 2, detail);
    return text;
}

QString SocketErrorText(QAbstractSocket::SocketError error, const QString& qtText)
{
    // Each mapped Qt error becomes an errno code so the system's own wording is shown; an unmapped
    // error, or one whose system text is empty, falls back to qtText.
    int code = 0;
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: code = ECONNREFUSED; break;
    case QAbstractSocket::RemoteHostClosedError: code = ECONNRESET; break;
    case QAbstractSocket::SocketAccessError: code = EACCES; break;
    case QAbstractSocket::SocketResourceError: code = EMFILE; break;
    case QAbstractSocket::SocketTimeoutError: code = ETIMEDOUT; break;
    case QAbstractSocket::NetworkError: code = ENETUNREACH; break;
    case QAbstractSocket::AddressInUseError: code = EADDRINUSE; break;
    case QAbstractSocket::SocketAddressNotAvailableError: code = EADDRNOTAVAIL; break;
    case QAbstractSocket::UnsupportedSocketOperationError: code = EAFNOSUPPORT; break;
    default: break;
    }
    const QString text = code != 0 ? SystemErrorText(code) : QString();
    return text.isEmpty() ? qtText : text;
}

void PostWorkModeMessage(const QString& text)
{
    PostMessageBox(text, QString(), MB_OK | MB_ICONINFORMATION);
}

QString StoppedText()
{
    return SystemErrorText(ECANCELED);
}
