#pragma once

#include "core/registry/StationLookup.h"

#include <QList>

#include <functional>
#include <initializer_list>
#include <map>

// A station list and element catalogue set up by a test. Stations are given
// by their decode scaling directly; status texts are recorded.
class FakeStationLookup : public StationLookup
{
public:
    struct StatusText
    {
        int FacIndex;
        QString text;
    };

    // Channels carrying these codes (the rest 100), ratio 1, offset 0, no
    // decimals; parent codes: 101 … 499 themselves, everything else 100.
    static StationScaling Scaling(std::initializer_list<int> codes = {});

    StationScaling& AddStation(int FacIndex, const StationScaling& scaling = Scaling());
    void RemoveStation(int FacIndex);
    void AddBaseElement(const CEleProInfo& element);
    void AddUserElement(const CUserDefEle& element);

    QList<StatusText> statusTexts;
    // Also called with every status text, when set.
    std::function<void(const QString&, int)> onStatusText;

    bool GetDeviceByIndex(int FacIndex, CStationRecord& out) const override;
    bool FindBaseElement(int code, CEleProInfo& out) const override;
    bool FindUserElement(int code, int FacIndex, CUserDefEle& out) const override;
    void GetElementScale(int code, int FacIndex, double& ratio, double& offset) const override;
    void MapChannelCodesToBase(const int codes[16], int out[16], int FacIndex) const override;
    void GetChannelDecimals(const int codes[16], int out[16], int FacIndex) const override;
    void SetStationStatusText(const QString& text, int FacIndex) override;
    const StationScaling* GetStationScaling(int FacIndex) const override;

private:
    // The first channel of the station that carries the code, or -1.
    int ChannelOf(int code, int FacIndex) const;

    // An ordered map: the references AddStation hands out stay valid, and a
    // look-up is as cheap as the program's own scaling cache.
    std::map<int, StationScaling> m_stations;
    QList<CEleProInfo> m_base;
    QList<CUserDefEle> m_user;
};
