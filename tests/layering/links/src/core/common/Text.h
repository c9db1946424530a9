/*
 * Declares TextLength, the character count of a null-terminated string.
 */
#pragma once
int TextLength(const char* text);
