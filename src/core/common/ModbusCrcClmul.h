#pragma once

#include <cstdint>
#include <cstring>

#include <immintrin.h>

// CRC-16/MODBUS of a short frame by carry-less multiplication: two multiplies
// (a Barrett reduction) where the table method makes a look-up per byte. The
// short real-time replies carry 7 or 8 bytes before their CRC, and with the
// tables their check was a fifth of their decode.
//
// The bytes are read as one little-endian word, so bit b stands for x^(63-b)
// (the reflected order of the wire), and moved up so the frame ends at the
// top: leading zero bytes do not change a CRC that starts from zero, and the
// start value 0xFFFF is the first two bytes inverted. The remainder of that
// polynomial times x^16 modulo x^16 + x^15 + x^2 + 1 is the CRC.
//
// Only for code compiled for PCLMUL and SSE4.1, with 2 ≤ length ≤ 8; it reads
// eight bytes at data, of which those past length do not count.
[[gnu::target("pclmul,sse4.1")]] inline std::uint16_t ModbusCrc16Clmul(const char* data, int length)
{
    // floor(x^80 / P) less its x^64 term, and P less its x^16 term placed so
    // the remainder lands in bits 111 … 126 of the product, both reflected.
    constexpr long long kQuotient = static_cast<long long>(0xF87FF5FFE7FFDFFFull);
    constexpr long long kPolynomial = static_cast<long long>(0xA001000000000000ull);
    std::uint64_t word;
    std::memcpy(&word, data, sizeof word);
    const int shift = 64 - 8 * length;
    word = (word << shift) ^ (std::uint64_t{0xFFFF} << shift);
    // The quotient: the word (the x^64 term) plus the upper half of the word
    // times the rest, one bit up for the reflected product.
    const __m128i product = _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(word)),
                                                 _mm_cvtsi64_si128(kQuotient), 0x00);
    const std::uint64_t quotient = word ^ (static_cast<std::uint64_t>(_mm_cvtsi128_si64(product)) << 1);
    const __m128i remainder = _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(quotient)),
                                                   _mm_cvtsi64_si128(kPolynomial), 0x00);
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(_mm_extract_epi64(remainder, 1)) >> 47);
}

// Whether ModbusCrc16Clmul may run on this processor.
inline bool SupportsModbusCrc16Clmul()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}
