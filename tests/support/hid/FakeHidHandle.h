#pragma once

#include <hidapi.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class FakeHidDevice;

// What a hid_device pointer of the fake hidapi points to. The bus keeps every handle until
// it is reset, so that a use after hid_close is reported instead of touching freed memory.
struct hid_device_
{
    std::shared_ptr<FakeHidDevice> device;
    bool nonblocking = false;
    bool closed = false;
    int readsActive = 0; // guarded by the device's mutex
    std::wstring error = L"Success";
    std::wstring serial;
    std::wstring manufacturer;
    std::wstring product;
    hid_device_info info{};
    std::string infoPath;
    std::map<unsigned char, std::vector<unsigned char>> featureReports;
};
