#pragma once

#include "platform/net/IcmpEcho.h"

#include <atomic>

// Every echo request answered at once.
class AnsweringEcho : public IcmpEcho
{
public:
    bool open(int *) override { return m_open = true; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    int sendEcho(quint32 ipv4, const QByteArray &payload, int, Reply *reply) override
    {
        *reply = Reply();
        reply->status = Success;
        reply->address = ipv4;
        reply->roundTripMs = 1;
        reply->dataSize = payload.size();
        return 1;
    }

private:
    std::atomic<bool> m_open{false};
};
