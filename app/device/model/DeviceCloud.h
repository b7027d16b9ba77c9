#pragma once

// Reports of the device link to the cloud that need no model state.
namespace DeviceCloud {

// Reports one earbud connection attempt: 1 connected, 0 failed or ended. Fire and forget.
void httpHeadsetConnect(int result);

} // namespace DeviceCloud
