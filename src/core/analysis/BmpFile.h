#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Uncompressed Windows bitmap files of a picture: the 14-byte file header, the
// 40-byte info header, no colour table, rows bottom-up, each padded to four
// bytes. 32 bits per pixel are blue, green, red and an unused byte, 24 bits blue,
// green, red, 16 bits five bits each of red, green and blue.
namespace BmpFile {

// Bytes of a row of the file.
int RowSize(int width, int bitsPerPixel);

// The whole file. pixels are the picture's rows top-down, each pixel a 32-bit
// 0xffRRGGBB word in the machine's order (the memory layout of a 32-bit RGB
// image), stride the bytes between rows. bitsPerPixel 16, 24 or 32 (any other
// depth is written as 24). Empty when the size is not positive.
QByteArray Encode(const uchar* pixels, int width, int height, qsizetype stride, int bitsPerPixel);

// Writes the file through a temporary file in the same folder that replaces the
// target only once it was written in full; false with error (the target stays
// as it was).
bool Save(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The name an export proposes: the local time as yyyyMMddHHmmss.bmp.
QString ProposedName(const QDateTime& now);

} // namespace BmpFile
