#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What one station's marker carries: one entry per channel whose element is
// known, in channel order, as four parallel lists.
struct MarkerContent {
    QStringList codes;   // "%d"
    QStringList names;
    QStringList values;
    QStringList units;

    int Count() const { return int(codes.size()); }
};

namespace MarkerTexts {

// Name and unit of a channel's element; false when the element is not known
// (a catalogue element 101 … 499 or a user element of the station, 501 on).
using ElementFinder = std::function<bool(int code, QString& name, QString& unit)>;

// The entries of the first count channels (at most 16). With values, each
// value as "%g", or missedText for the missing value 32767; without values
// (a marker placed by hand) each value text is a single blank.
MarkerContent Build(const int codes[16], const double* values, int count, const ElementFinder& find,
                    const QString& missedText);

// "%04d-%02d-%02d %02d:%02d:%02d" of the PC's local time now.
QString NowText();

} // namespace MarkerTexts
