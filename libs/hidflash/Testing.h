#pragma once

// What tests of the static build reach beside the exports.
namespace hidflash {

struct FirmwareContainer;

// Forgets the container table and the session state of earlier runs.
void resetForTesting();
// The container Start_ota_update would write, or null.
const FirmwareContainer *loadedContainerForTesting();

} // namespace hidflash
