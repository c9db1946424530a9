#pragma once

#include "reports/common/ReportApp.h"

// Osmera: shows and prints the monthly report table of the report database.
class COsmeraApp : public reports::ReportApp
{
public:
    explicit COsmeraApp(const ProgramFolder& folder);

protected:
    reports::ReportScrollView* CreateView() override;
};
