#pragma once

#include <QAbstractSocket>
#include <QString>

// A numbered text of the work-mode channels with its "%s" replaced by detail.
QString WorkModeText(unsigned int id, const QString& detail = QString());

// The system's text for a socket error; Qt's own text where the error has no
// system counterpart (a host name that does not resolve).
QString SocketErrorText(QAbstractSocket::SocketError error, const QString& qtText);

// Why a wait ended when the operator stopped the mode (the system's text for a
// cancelled operation).
QString StoppedText();

// Shows a work-mode message box (standard prompt caption, information icon)
// without blocking the event loop.
void PostWorkModeMessage(const QString& text);
