#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

// The pictures of the shell, drawn rather than shipped: the program icon (a
// weather mast with cups and vane), the start-up picture and the banner of the
// Chinese login dialog.
namespace ShellPictures {

QIcon AppIcon();
QImage AppIconImage(int size);
// 357 × 236 pixels with the text across it.
QImage SplashPicture(const QString& text);
QImage LoginBanner(int width, int height, const QString& text);

} // namespace ShellPictures
