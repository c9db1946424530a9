/*
 * Encodes a buffer of 32-bit RGB pixels as an uncompressed bitmap file, converting each pixel to
 * 16, 24 or 32 bits, and saves the bytes through AtomicFile as a shared new file.
 */
#include "core/analysis/BmpFile.h"

#include "core/common/AtomicFile.h"

using namespace Qt::StringLiterals;

namespace BmpFile {

namespace {

// Least significant byte first, the order the bitmap headers use; Put32 below does the same for
// four bytes.
void Put16(uchar* at, quint16 v)
{
    at[0] = uchar(v);
    at[1] = uchar(v >> 8);
}

void Put32(uchar* at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uchar(v >> (8 * i));
}

} // namespace

int RowSize(int width, int bitsPerPixel)
{
    // Bits are rounded up to a multiple of 32 and given in bytes: width 10 at 24 bits is 240 bits,
    // which rounds to 256 bits, so 32 bytes. The product is taken in 64 bits.
    return int((qint64(width) * bitsPerPixel + 31) / 32 * 4);
}

QByteArray Encode(const uchar* pixels, int width, int height, qsizetype stride, int bitsPerPixel)
{
    if (width <= 0 || height <= 0 || !pixels)
        return {};
    const int bpp = bitsPerPixel == 16 || bitsPerPixel == 32 ? bitsPerPixel : 24;
    const int rowSize = RowSize(width, bpp);
    const qint64 imageSize = qint64(rowSize) * height;
    // 54 header bytes (14 file, 40 info). The buffer is zero-filled, so row padding, compression
    // and the unused fourth byte of 32-bit pixels stay zero.
    QByteArray file(qsizetype(54 + imageSize), '\0');
    auto* out = reinterpret_cast<uchar*>(file.data());
    out[0] = 'B';
    out[1] = 'M';
    Put32(out + 2, quint32(54 + imageSize));
    Put32(out + 10, 54);
    Put32(out + 14, 40);
    Put32(out + 18, quint32(width));
    Put32(out + 22, quint32(height));
    Put16(out + 26, 1);
    Put16(out + 28, quint16(bpp));
    Put32(out + 34, quint32(imageSize));
    for (int y = 0; y < height; ++y) {
        // Bottom row first.
        const auto* src = reinterpret_cast<const quint32*>(pixels + stride * (height - 1 - y));
        uchar* row = out + 54 + qint64(rowSize) * y;
        for (int x = 0; x < width; ++x) {
            const quint32 p = src[x];
            const uchar r = uchar(p >> 16);
            const uchar g = uchar(p >> 8);
            const uchar b = uchar(p);
            if (bpp == 32) {
                row[4 * x] = b;
                row[4 * x + 1] = g;
                row[4 * x + 2] = r;
            } else if (bpp == 24) {
                row[3 * x] = b;
                row[3 * x + 1] = g;
                row[3 * x + 2] = r;
            } else {
                // Keeps the top five bits of each channel, red at bits 10 to 14: white 0xffffff
                // becomes 0x7fff.
                Put16(row + 2 * x, quint16(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)));
            }
        }
    }
    return file;
}

bool Save(const QString& path, const QByteArray& bytes, QString* error)
{
    return AtomicFile::Replace(path, bytes, error, AtomicFile::NewFile::Shared);
}

QString ProposedName(const QDateTime& now)
{
    // Two-digit fields with no separators, so names of one second per export sort by time.
    return now.toString(u"yyyyMMddHHmmss"_s) + u".bmp"_s;
}

} // namespace BmpFile
