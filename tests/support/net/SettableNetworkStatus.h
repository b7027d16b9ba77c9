#pragma once

#include "platform/net/NetworkStatus.h"

#include <atomic>
#include <memory>

// The machine's connection as the test sets it: the shared flag, wired (LAN) when up.
class SettableNetworkStatus : public NetworkStatus
{
public:
    explicit SettableNetworkStatus(std::shared_ptr<std::atomic<bool>> connected = std::make_shared<std::atomic<bool>>(true))
        : m_connected(std::move(connected))
    {
    }
    bool connectedState(unsigned *flags) override
    {
        const bool up = *m_connected;
        *flags = up ? unsigned(Lan) : 0u;
        return up;
    }

private:
    std::shared_ptr<std::atomic<bool>> m_connected;
};
