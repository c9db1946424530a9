#pragma once

#include <QImage>

// The round meter's dial, 200 x 200: a compass face with the 16 point names
// and ticks around the rim, the four cardinal points in the running language
// on an inner ring and a centre circle at (100, 100), where the needle starts;
// transparent outside the face. Drawn once per process and language and kept.
namespace DialPicture {

const QImage& Dial();

} // namespace DialPicture
