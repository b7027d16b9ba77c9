#pragma once

#include "usage/UsageUploadGate.h"

// A usage-upload gate that is never idle: recorded usage events stay in t_op_code, where
// a test can read them. Install with OpcodeManager::setUploadGate; remove with nullptr.
class HeldUsageUploads : public UsageUploadGate
{
public:
    int recordType() const override { return -1; }
    bool listUpdating() const override { return true; }
    bool uploadIdle() const override { return false; }
};
