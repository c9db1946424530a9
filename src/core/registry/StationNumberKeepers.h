#pragma once

#include <optional>
#include <vector>

// Whatever keeps something by station number in memory or in a file (alarm
// episodes and acknowledgements, pop-ups, waiting and sent alarm messages)
// must follow its station through a delete exactly as the stored rows do:
// the deleted station's entries end, the later stations' numbers move down by
// one. Each such keeper registers here; the frame tells the one registry at
// the single moment its station list moves (MainFrameState::StationRemoved),
// so a keeper added later cannot be forgotten by the delete. GUI thread.
class StationNumberKeeper
{
public:
    virtual ~StationNumberKeeper() = default;
    // Station FacIndex is gone: its entries end, the numbers above it move down.
    virtual void StationDeleted(int FacIndex) = 0;
};

class StationNumberKeepers
{
public:
    // The number station `FacIndex` has once station `deleted` is gone; none
    // for the deleted station itself.
    static std::optional<int> Follow(int FacIndex, int deleted)
    {
        if (FacIndex == deleted)
            return std::nullopt;
        return FacIndex > deleted ? FacIndex - 1 : FacIndex;
    }

    StationNumberKeepers() = default;
    StationNumberKeepers(const StationNumberKeepers&) = delete;
    StationNumberKeepers& operator=(const StationNumberKeepers&) = delete;

    // The keeper is told of every delete from now on, until it unregisters
    // (which it must before it goes). Registering twice counts once.
    void Register(StationNumberKeeper& keeper);
    void Unregister(StationNumberKeeper& keeper);
    int Count() const { return int(m_keepers.size()); }

    // Tells every keeper, in the order they registered.
    void StationDeleted(int FacIndex);

    // Registered for as long as it lives: a keeper that holds one of these as
    // a member cannot outlive its registration.
    class Registration
    {
    public:
        Registration(StationNumberKeepers& keepers, StationNumberKeeper& keeper);
        ~Registration();
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        StationNumberKeepers& m_keepers;
        StationNumberKeeper& m_keeper;
    };

private:
    std::vector<StationNumberKeeper*> m_keepers;
};
