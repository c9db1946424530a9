#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// What every harness checks with: a broken expectation stops the run with the
// input kept, as a crash does.
inline void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The input as bytes of its own, in an exactly sized block where the parser
// takes a view, so that a read past the end is a heap overflow the sanitizer sees.
inline QByteArray Bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}
