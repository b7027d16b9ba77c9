#pragma once

#include <functional>

// Where the frame layer learns the protocol family (2, 3 or 4) of the earbuds that are
// connected now; the pairing list is decoded by it. The device controller installs the
// source; without one the family is 0. Used on the GUI thread only.
class HeadsetFamilyProvider
{
public:
    using Source = std::function<int()>;

    // Installs the source; an empty function removes it.
    static void setSource(Source source);
    // The family that the source reports, or 0 without a source.
    static int family();

    HeadsetFamilyProvider() = delete;

private:
    static Source &source();
};
