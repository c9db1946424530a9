#pragma once

#include <QString>

// Wind force (0 ... 18) of a speed in m/s: the highest class whose lower bound
// the speed reaches. Below 0.3, negative or not a number: 0.
int BeaufortForce(double speed);

// The compass point of a direction as 0 (N) … 15 (NNW), by the rule below; the
// list's names and the wind rose's sectors both come from it.
int CompassSector(double direction);

// One of the 16 compass point names of a direction in degrees. Each sector runs
// from just above the previous sector's upper bound up to and including its own
// (N: 0 ... 11.25 and above 348.75 ... 360). Outside 0 ... 360 or not a number: "N".
QString CompassPoint(double direction);
