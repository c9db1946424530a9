#pragma once

class CStationRecord;

// A page of the tab view that follows the station list and lays itself out
// when the tab view is sized (the real-time, history and parameter pages).
class StationPage
{
public:
    virtual ~StationPage() = default;
    // A change of the station list or the selection (codes of ShellGlobals.h);
    // the record is valid only during the call.
    virtual void OnStationChanged(const CStationRecord& record, int code) = 0;
    // cx, cy: the page's width and its height below the tab row, in pixels.
    virtual void LayoutControls(int cx, int cy) = 0;
};
