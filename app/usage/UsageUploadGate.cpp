/*
 * Gives the three answers that together pass the check in OpcodeManager::eventToDB.
 */
#include "usage/UsageUploadGate.h"

UsageUploadGate::~UsageUploadGate() = default;

int UsageUploadGate::recordType() const
{
    return -1;
}

bool UsageUploadGate::listUpdating() const
{
    return false;
}

bool UsageUploadGate::uploadIdle() const
{
    return true;
}
