#pragma once

#include <QImage>

// The scale meter's fourteen pictures: per colour type 0-6 a tube (31 x 218,
// the rain gauge 47 x 218) with marks 20 pixels apart from 6 below its top,
// and a fill column (5 x 207, the rain gauge 19 x 207) whose top row sits at
// the fill's top. Drawn once per process and kept.
namespace TubePictures {

const QImage& Tube(int colorType);
const QImage& Fill(int colorType);

} // namespace TubePictures
