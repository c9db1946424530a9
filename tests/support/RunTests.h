#pragma once

namespace corvane::test {
// Runs every registered class, or only those named with "-class Name" (repeatable);
// the remaining arguments go to QTest. Returns the number of failed classes.
int RunRegisteredTests(int argc, char** argv);
}
