#pragma once

#include "platform/net/IcmpEcho.h"

#include <cerrno>

// The echo socket as the system refuses it to a user outside net.ipv4.ping_group_range
// without CAP_NET_RAW, whoever runs the test: every open fails with EPERM.
class RefusedEcho : public IcmpEcho
{
public:
    bool open(int *error) override
    {
        *error = EPERM;
        return false;
    }
};
