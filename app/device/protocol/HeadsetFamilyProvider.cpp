/*
 * Keeps one installed function in a static that lives as long as the program and calls it anew on
 * every query.
 */
#include "HeadsetFamilyProvider.h"

#include <utility>

void HeadsetFamilyProvider::setSource(Source source)
{
    HeadsetFamilyProvider::source() = std::move(source);
}

int HeadsetFamilyProvider::family()
{
    const Source &current = source();
    return current ? current() : 0;
}

HeadsetFamilyProvider::Source &HeadsetFamilyProvider::source()
{
    static Source installed;
    return installed;
}
