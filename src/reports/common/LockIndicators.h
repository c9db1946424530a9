#pragma once

#include <QString>

namespace reports {

// The lock keys whose state the status bar shows.
enum class LockKey { Caps, Num, Scroll };

// Whether the key's lock is on, as the keyboard's lights tell it
// (/sys/class/leds/<device>::capslock and friends, readable by every user).
// False when no keyboard light is found. The folder is for tests.
bool LockKeyOn(LockKey key, const QString& ledFolder = QStringLiteral("/sys/class/leds"));

} // namespace reports
