/*
 * Saves a picture as a BMP file and tells the operator the outcome through message boxes. Run
 * takes the path from the chooser it is given, using a proposed name built from the current time.
 * It converts the picture to 32-bit RGB, encodes it at the depth DisplayDepth reports, and saves
 * it. ChooseBmpPath is the default chooser.
 */
#include "host/analysis/PictureExport.h"

#include "core/analysis/BmpFile.h"
#include "core/analysis/TextFormat.h"
#include "core/analysis/AnalysisIds.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace PictureExport {

QString ChooseBmpPath(const QString& proposedName)
{
    QFileDialog dialog(nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(u"bmp"_s);
    dialog.setNameFilter(u"BMP Files (*.bmp)"_s);
    dialog.selectFile(proposedName);
    // A cancelled dialog returns a default QString, which is null, so Run ends without a message.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

int DisplayDepth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int depth = screen ? screen->depth() : 32;
    // The screen depth is rounded up to one of three BMP depths: 15 gives 16, 24 stays 24, and 30
    // gives 32. With no screen, 32 is used.
    return depth <= 16 ? 16 : depth <= 24 ? 24 : 32;
}

bool Run(const QImage& picture, unsigned successText, const PathChooser& choose)
{
    const QString path = choose(BmpFile::ProposedName(QDateTime::currentDateTime()));
    // A null path means the chooser was cancelled. An empty or blank name is reported in the
    // branch below.
    if (path.isNull())
        return false;
    if (path.trimmed().isEmpty()) {
        ShowMessage(LoadResString(AnalysisIds::kStrNoFileName), LoadResString(AnalysisIds::kStrPrompt), MB_OK);
        return false;
    }
    // Converting to RGB32 gives Encode four bytes per pixel whatever format the picture came in.
    // The row stride is passed as well.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QByteArray bytes = BmpFile::Encode(image.constBits(), image.width(), image.height(),
                                             image.bytesPerLine(), DisplayDepth());
    QString error;
    // An empty encoding also leads to the failure message; in that case the error text is still
    // empty.
    if (bytes.isEmpty() || !BmpFile::Save(path, bytes, &error)) {
        ShowMessage(FormatText(LoadResString(AnalysisIds::kStrPictureSaveFailed), {error}), LoadResString(AnalysisIds::kStrPrompt), MB_OK | MB_ICONWARNING);
        return false;
    }
    ShowMessage(LoadResString(successText), LoadResString(AnalysisIds::kStrPrompt), MB_OK);
    return true;
}

} // namespace PictureExport
