#pragma once

#include <QString>
#include <QStringView>

class ProgramFolder;

// The station tree's colours and fonts, from Lang/treeClr.ini. Colours are
// COLORREF values: red in the low byte, then green, then blue.
struct TreeFontStyle
{
    QString FontName = QStringLiteral("Arial");
    int FontSize = 120;               // tenths of a point
    quint32 FontColor = 0;
    quint32 FontBkgColor = 0xFFFFFF;
};

struct TreeColors
{
    quint32 LineColor = 0;
    quint32 BkgColor = 0xFFFFFF;
    quint32 OnLineColor = 0x00FF00;
    quint32 OffLineColor = 0x646464;
    TreeFontStyle group;
    TreeFontStyle device;
    TreeFontStyle selection{QStringLiteral("Arial"), 120, 0xFFFFFF, 0xFF0000};

    // Reads the file; a missing file or key keeps the default of that value.
    void LoadColors(const QString& path);
    // <program folder>/Lang/treeClr.ini
    static QString DefaultPath(const ProgramFolder& folder);

    // "r,g,b": field i converted like the C library's atoi and ORed in shifted
    // left by 8 × i bits; a missing field adds nothing, nothing is clamped.
    static quint32 ParseColor(QStringView text);
    static quint8 Red(quint32 c) { return quint8(c & 0xFF); }
    static quint8 Green(quint32 c) { return quint8((c >> 8) & 0xFF); }
    static quint8 Blue(quint32 c) { return quint8((c >> 16) & 0xFF); }
};
