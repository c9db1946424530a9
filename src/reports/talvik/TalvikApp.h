#pragma once

#include "reports/common/ReportApp.h"

// Talvik: shows, edits and prints the cover of the monthly report.
class CTalvikApp : public reports::ReportApp
{
public:
    explicit CTalvikApp(const ProgramFolder& folder);

protected:
    reports::ReportScrollView* CreateView() override;
};
