#pragma once

#include "platform/net/IcmpEcho.h"

#include <atomic>
#include <memory>

// Every echo request answered at once while the shared flag is up; else each times out at
// once.
class AnsweringEcho : public IcmpEcho
{
public:
    explicit AnsweringEcho(std::shared_ptr<std::atomic<bool>> answering = std::make_shared<std::atomic<bool>>(true))
        : m_answering(std::move(answering))
    {
    }
    bool open(int *) override { return m_open = true; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    int sendEcho(quint32 ipv4, const QByteArray &payload, int, Reply *reply) override
    {
        *reply = Reply();
        if (!*m_answering)
            return 0;
        reply->status = Success;
        reply->address = ipv4;
        reply->roundTripMs = 1;
        reply->dataSize = payload.size();
        return 1;
    }

private:
    std::shared_ptr<std::atomic<bool>> m_answering;
    std::atomic<bool> m_open{false};
};
