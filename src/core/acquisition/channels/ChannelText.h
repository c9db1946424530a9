#pragma once

#include <QString>

#include <initializer_list>

// A channel status text: string `id` with its %s and %d fields filled in order
// with `args` (numbers already written out), "%%" standing for '%'. Missing
// arguments leave their field empty.
QString ChannelText(unsigned int id, std::initializer_list<QString> args = {});
