/*
 * Declares Twice, the function that doubles an integer, for other files.
 */
#pragma once
int Twice(int n);
