#pragma once

#include <QImage>
#include <QString>

#include <functional>

// Saving what a curve dialog shows as an uncompressed BMP in the display's
// depth: a name made of the current time is proposed, the operator chooses the
// path (an existing file is replaced only after asking), and the file is written
// in full before it replaces anything.
namespace PictureExport {

// Asks for the path: a null text when the operator cancels, an empty one when
// no name was given.
using PathChooser = std::function<QString(const QString& proposedName)>;

// The save-file dialog: extension bmp, the proposed name, confirmation before
// overwriting.
QString ChooseBmpPath(const QString& proposedName);

// 16, 24 or 32: the depth the file is written in.
int DisplayDepth();

// The export command: choose, write, tell. successText is the dialog's own
// "saved" string. A chooser that returns nothing ends quietly; true when saved.
bool Run(const QImage& picture, unsigned successText, const PathChooser& choose);

} // namespace PictureExport
