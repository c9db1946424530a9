// A tree that brings processor intrinsics back: the layering check must fail.
#include <immintrin.h>

[[gnu::target("pclmul")]] unsigned Fold(unsigned x)
{
    return x;
}
