#pragma once

#include <QImage>

// The round meter's dial, 200 x 200: a compass face with the 16 point names
// and ticks around the rim, 北 东 南 西 on an inner ring and a centre circle at
// (100, 100), where the needle starts; transparent outside the face. Drawn
// once per process and kept.
namespace DialPicture {

const QImage& Dial();

} // namespace DialPicture
