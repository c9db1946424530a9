#pragma once

#include "host/acquisition/ParamPage.h"

#include "core/acquisition/AcquisitionIds.h"

// The four pages, one per frame family and template; the two family A pages
// differ only in what they show.

// 16-channel and evaporation stations (family B).
class CPrmAws16modbusDlg : public ParamPage
{
    Q_OBJECT
public:
    CPrmAws16modbusDlg(StationStore& stations, FrameStatus& status, StationComms& comms, QWidget* parent = nullptr)
        : ParamPage(stations, status, comms, ParamFrames::Family::B, AcquisitionIds::kDlgParamsAws16,
                    {.language = true, .alarm = false, .address = false, .reset = true, .rereadAll = true}, parent)
    {
    }
};

// Wind speed and direction sensor (family A).
class CPrmFsfxkardoDlg : public ParamPage
{
    Q_OBJECT
public:
    CPrmFsfxkardoDlg(StationStore& stations, FrameStatus& status, StationComms& comms, QWidget* parent = nullptr)
        : ParamPage(stations, status, comms, ParamFrames::Family::A, AcquisitionIds::kDlgParamsWind, {.alarm = true},
                    parent)
    {
    }
};

// Rain gauge and two-channel device (family A).
class CPrmAutoRainDlg : public ParamPage
{
    Q_OBJECT
public:
    CPrmAutoRainDlg(StationStore& stations, FrameStatus& status, StationComms& comms, QWidget* parent = nullptr)
        : ParamPage(stations, status, comms, ParamFrames::Family::A, AcquisitionIds::kDlgParamsRain, {}, parent)
    {
    }
};

// Handheld stations, portable station and soil sensor (family C).
class CPrmHandlerwsDlg : public ParamPage
{
    Q_OBJECT
public:
    CPrmHandlerwsDlg(StationStore& stations, FrameStatus& status, StationComms& comms, QWidget* parent = nullptr)
        : ParamPage(stations, status, comms, ParamFrames::Family::C, AcquisitionIds::kDlgParamsHandheld,
                    {.address = true}, parent)
    {
    }
};
