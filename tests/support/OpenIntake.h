#pragma once

#include "core/monitor/RealtimeIntake.h"

// Names the intake's data database and web copy, as the program does at its
// start, and waits until the writer has tried both (a failure is shown as a
// message box then); true when both opened.
inline bool OpenIntake(RealtimeIntake& intake, const DbConnectionSettings& data, const DbConnectionSettings& web)
{
    intake.SetDBConn(data);
    intake.SetWebDBConn(web);
    intake.WaitForWriter();
    return intake.Opened(IntakeWriter::Local) && intake.Opened(IntakeWriter::Web);
}
