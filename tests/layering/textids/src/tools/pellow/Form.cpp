/*
 * Joins dialog text 3 of kSerialConfig with text 19 when running, and with text 18 otherwise.
 */
#include "tools/pellow/PellowTexts.h"

using namespace PellowTexts;

QString Form(bool running)
{
    QString title = Dialog(kSerialConfig, 3);
    return title + T(running ? 19 : 18);
}
