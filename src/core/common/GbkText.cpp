#include "core/common/GbkText.h"

#include <iconv.h>

#include <cerrno>

namespace {

// Runs iconv over the input. An invalid or cut-off sequence is written as the
// replacement and skipped (one byte, or one whole UTF-8 character when the
// input is UTF-8), and the conversion goes on. Empty when iconv lacks the pair.
QByteArray Convert(const char* to, const char* from, QByteArray input, qsizetype outSize,
                   QByteArrayView replacement, bool utf8Input, bool* ok)
{
    iconv_t cd = iconv_open(to, from);
    *ok = cd != reinterpret_cast<iconv_t>(-1);
    if (!*ok)
        return {};
    QByteArray output;
    output.resize(outSize);
    char* in = input.data();
    size_t inLeft = static_cast<size_t>(input.size());
    char* out = output.data();
    size_t outLeft = static_cast<size_t>(output.size());
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1))
            break;
        if ((errno != EILSEQ && errno != EINVAL) || outLeft < static_cast<size_t>(replacement.size()))
            break;
        for (const char c : replacement)
            *out++ = c;
        outLeft -= static_cast<size_t>(replacement.size());
        do {
            ++in;
            --inLeft;
        } while (utf8Input && inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
    }
    iconv_close(cd);
    output.truncate(out - output.data());
    return output;
}

} // namespace

QString DecodeGbk(const QByteArray& bytes)
{
    bool ok = false;
    // At most three UTF-8 bytes for every input byte, also for replacements.
    const QByteArray utf8 = Convert("UTF-8", "GBK", bytes, bytes.size() * 3 + 4, "\xEF\xBF\xBD", false, &ok);
    return QString::fromUtf8(ok ? utf8 : bytes);
}

QByteArray EncodeGbk(const QString& text)
{
    bool ok = false;
    const QByteArray utf8 = text.toUtf8();
    // GBK never takes more bytes than UTF-8 for the same text; '?' stands for
    // a character it has no code for, as the code page writes it.
    const QByteArray gbk = Convert("GBK", "UTF-8", utf8, utf8.size() + 4, "?", true, &ok);
    return ok ? gbk : utf8;
}

bool EncodeGbkExact(const QString& text, QByteArray& out)
{
    out = EncodeGbk(text);
    // Every GBK code decodes to the character it was made from; the stand-in
    // for a character without one does not.
    return DecodeGbk(out) == text;
}
